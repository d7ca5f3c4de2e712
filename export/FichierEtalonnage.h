// Calibration files ("Enregistrer l'étalonnage" / "Ouvrir un étalonnage"):
// the standards, the line through them, its wavelength and the unit of
// concentration, as CSV ("," between fields, "." as decimal point, UTF-8),
// so that the same curve serves another day. "#" lines carry the facts, then
// a header line and one line a standard:
//   # Étalonnage Zelor
//   # LAMBDA_NM=520
//   # UNITE_CONCENTRATION=mg/L
//   # DROITE=ORIGINE            (or ORDONNEE: with an intercept)
//   # PENTE=0.2
//   # ORDONNEE=0
//   # R2=0.999
//   concentration,absorbance,ecart_type,lectures
//   1,0.2,0.001,3
// The standards are what counts: on reading, the line is computed again from
// them, and a file whose PENTE or ORDONNEE says otherwise is refused.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "measure/Etalonnage.h"

inline constexpr char kPremiereLigneEtalonnage[] = "# Étalonnage Zelor";
inline constexpr char kEnteteColonnesEtalonnage[] = "concentration,absorbance,ecart_type,lectures";
// A calibration file holds at most this many standards.
inline constexpr int kEtalonsMax = 1000;
// Wavelengths a calibration file may name, in nm.
inline constexpr int kLambdaMaxEtalonnage = 10000;

struct TFichierEtalonnage {
  int lambda = 0;   // nm
  QString unite;    // of concentration, as the user typed it
  TModeleDroite modele = TModeleDroite::ParOrigine;
  std::vector<TEtalon> etalons;
};

// What reading gives: the calibration and its line, or why not (French, with
// the line of the file at fault).
struct TLectureEtalonnage {
  std::optional<TFichierEtalonnage> etalonnage;
  TDroiteEtalonnage droite;
  QString erreur;
};

// The whole file, lines ending in CR LF. Numbers are written in their
// shortest exact form, so a calibration read back is the same to the bit.
QByteArray EcritEtalonnage(const TFichierEtalonnage& e);

// Written whole through a temporary file, or not at all; a calibration whose
// line is refused is not written (`erreur` says why, French).
bool EnregistreEtalonnage(const QString& chemin, const TFichierEtalonnage& e, QString& erreur);

// UTF-8 (Latin-1 when not valid UTF-8), any line ends; binary texts refused.
TLectureEtalonnage LitEtalonnage(const QByteArray& contenu);
// At most kTailleMaxFichierSpectre bytes.
TLectureEtalonnage OuvreEtalonnage(const QString& chemin);
