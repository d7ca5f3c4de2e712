// A calibration session at one wavelength, without widgets: the blank in use,
// the standards and unknowns with what was measured of them, and the series
// of readings that measures one of them (move to the wavelength, N readings
// one after the other through TLectureLambda, their mean).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "measure/Cinetique.h"
#include "measure/Etalonnage.h"
#include "measure/LectureLambda.h"

struct TLigneEtalon {
  std::optional<double> concentration;     // empty until the user types one
  std::optional<TMoyenneLectures> mesure;  // absorbance minus the blank
  int manquantes = 0;                      // readings of the last measure left out
};

struct TLigneInconnu {
  std::string nom;  // UTF-8
  std::optional<TMoyenneLectures> mesure;
  int manquantes = 0;
};

// What a measure is for.
enum class TCibleMesure { Zero, Etalon, Inconnu };

// The end of a series: what it measured, or why nothing.
struct TFinSerie {
  TCibleMesure cible = TCibleMesure::Etalon;
  int ligne = 0;
  bool ok = false;           // at least one reading
  int manquantes = 0;        // readings left out
  std::string pourquoi;      // the last missing reading's reason
  bool interrompue = false;  // a request could not go out (the line failed)
};

class TSuiviEtalonnage {
 public:
  explicit TSuiviEtalonnage(TPilote& pilote);

  // Call at each activation of the dialog.
  void FormActivate(const TReglages& reglages);

  int Lambda() const { return lambda_; }
  // A new wavelength drops the "Zéro" reading and every absorbance measured
  // at the old one (standards and unknowns).
  void FixeLambda(int lambda);
  bool AbsorbancesMesurees() const;

  // The baseline's value at a wavelength, when it covers it.
  std::function<std::optional<double>(int lambda)> LigneDeBase;
  // The "Zéro" reading when there is one, else the baseline, else none.
  TBlancLambda Blanc() const;
  // Forgets the "Zéro" reading (an opened calibration's blank is unknown).
  void OublieZero() { zero_.reset(); }

  std::vector<TLigneEtalon> etalons;
  std::vector<TLigneInconnu> inconnus;

  // The standards that have a concentration and an absorbance.
  std::vector<TEtalon> EtalonsMesures() const;
  TDroiteEtalonnage Droite(TModeleDroite modele) const { return AjusteDroite(EtalonsMesures(), modele); }

  // Starts `n` readings for the target; false (nothing sent) while a series
  // runs or for a row that does not exist.
  bool Mesure(TCibleMesure cible, int ligne, int n);
  bool Libre() const { return !serie_.has_value(); }
  // Stops the series; nothing of it is kept.
  void Annule();

  void DonneeRecue(THandle handle) { lecture_.DonneeRecue(handle); }
  void DelaiDepasse() { lecture_.DelaiDepasse(); }

  // Arm (true) or stop (false) the reply limit of kDelaiReponseLectureMs.
  std::function<void(bool)> Attente;
  // After each reading of a series: readings done, of how many.
  std::function<void(int faites, int total)> SurProgres;
  // The series ended; its result is already in place when `ok`.
  std::function<void(const TFinSerie&)> SurFin;

 private:
  struct TSerie {
    TCibleMesure cible;
    int ligne;
    int total;
    std::vector<double> lues;
    int manquantes = 0;
    std::string pourquoi;
  };
  void Lue(std::optional<double> brute, const std::string& pourquoi);
  void LitSuivante();
  // Ends the series when its request did not go out.
  void VerifieEnvoi();
  void Termine();
  bool LigneExiste(TCibleMesure cible, int ligne) const;

  TPilote& pilote_;
  TLectureLambda lecture_;
  int lambda_ = 0;
  std::optional<double> zero_;
  std::optional<TSerie> serie_;
};
