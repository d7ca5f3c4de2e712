// Calibration at one wavelength: standards of known concentration, the line
// A = k·c (+ b) through them, and the concentration of unknowns from their
// absorbance. Widget-free; messages are French, UTF-8.
#pragma once

#include <optional>
#include <span>
#include <string>

// Readings averaged for one standard or unknown unless the user says.
inline constexpr int kLecturesParMesureDefaut = 3;

// The flag of an unknown whose absorbance lies outside the standards' range.
inline constexpr char kHorsGamme[] = "hors de la gamme étalonnée";

struct TMoyenneLectures {
  double moyenne = 0;
  double ecartType = 0;  // sample standard deviation (n − 1); 0 for one reading
  int lectures = 0;
};

// Mean and spread of the readings; empty without any.
std::optional<TMoyenneLectures> MoyenneLectures(std::span<const double> lectures);

struct TEtalon {
  double concentration = 0;  // in the calibration's unit
  double absorbance = 0;     // mean of the readings
  double ecartType = 0;      // their spread
  int lectures = 1;          // N >= 1
};

enum class TModeleDroite {
  ParOrigine,    // A = k·c (Beer–Lambert), the default
  AvecOrdonnee,  // A = k·c + b, ordinary least squares
};

struct TDroiteEtalonnage {
  bool ok = false;
  std::string erreur;
  TModeleDroite modele = TModeleDroite::ParOrigine;
  double pente = 0;     // k, absorbance per unit of concentration
  double ordonnee = 0;  // b; 0 through the origin
  // R² = 1 − RSS / Σ(A − Ā)², for both models: through the origin too it
  // measures the fit against the mean absorbance, so the two models compare
  // (and a line forced through the origin far from the points may give less
  // than 0). 1 when every standard has the same absorbance and the line
  // passes through all of them.
  double r2 = 0;
  double absorbanceMini = 0;  // the standards' range
  double absorbanceMaxi = 0;
  int etalons = 0;
};

// Refused below two distinct concentrations or with a zero slope.
TDroiteEtalonnage AjusteDroite(std::span<const TEtalon> etalons, TModeleDroite modele = TModeleDroite::ParOrigine);

struct TConcentration {
  double concentration = 0;  // (A − b) / k
  bool horsGamme = false;    // A outside [absorbanceMini, absorbanceMaxi]
};

// Needs a line that was accepted (ok).
TConcentration ConcentrationInconnue(const TDroiteEtalonnage& droite, double absorbance);
