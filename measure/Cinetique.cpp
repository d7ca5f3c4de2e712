/*
 * Turns instrument replies into kinetics readings. BlancDeLigneDeBase and LectureDeReponse reduce
 * a baseline entry or a reply to an optional number, and TCinetique subtracts its current blank
 * from each raw value as it is appended, timing every reading from the first one.
 */
#include "measure/Cinetique.h"

#include <algorithm>
#include <cmath>

#include "measure/Tables.h"

std::optional<double> BlancDeLigneDeBase(std::span<const double> blanc, int debut, int fin, int lambda) {
  // Bounds may come in either order; swapping lets a baseline recorded downwards still cover
  // lambda.
  if (debut > fin) std::swap(debut, fin);
  if (lambda < debut || lambda > fin || lambda < 0 || lambda >= static_cast<int>(blanc.size())) return std::nullopt;
  const double v = blanc[static_cast<std::size_t>(lambda)];
  // A sentinel or non-finite entry gives no blank, so FixeBlancLigneDeBase returns false and keeps
  // the previous one.
  if (v == ValeurIndefinie || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> LectureDeReponse(const TPilote& pilote, const std::string& reponse) {
  double valeur = ValeurIndefinie;
  if (reponse.empty() || !pilote.DecodeMesure(reponse, valeur)) return std::nullopt;
  if (valeur == ValeurIndefinie || !std::isfinite(valeur)) return std::nullopt;
  return valeur;
}

bool TCinetique::FixeBlancLigneDeBase(std::span<const double> blanc, int debut, int fin) {
  const std::optional<double> v = BlancDeLigneDeBase(blanc, debut, fin, lambda_);
  if (!v) return false;
  blanc_ = {TSourceBlanc::LigneDeBase, *v};
  return true;
}

void TCinetique::FixeBlancZero(double valeur) {
  blanc_ = {TSourceBlanc::LectureZero, valeur};
}

void TCinetique::AjouteLecture(double instant, std::optional<double> brute) {
  // The first reading fixes the origin, so its t is 0; after Efface the next reading starts a new
  // origin.
  if (lectures_.empty()) origine_ = instant;
  TLectureCinetique l;
  l.t = instant - origine_;
  // A missing reading stays empty instead of becoming minus the blank, and the blank applied is
  // the one in force now.
  if (brute) l.absorbance = *brute - blanc_.valeur;
  lectures_.push_back(l);
}

int TCinetique::NbValides() const {
  return static_cast<int>(
      std::count_if(lectures_.begin(), lectures_.end(), [](const TLectureCinetique& l) { return l.absorbance.has_value(); }));
}
