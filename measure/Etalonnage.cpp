/*
 * Averages repeated readings and fits a calibration line by least squares, either through the
 * origin or with an intercept, then inverts that line to give the concentration of an unknown.
 * AjusteDroite fills a TDroiteEtalonnage whose ok flag and erreur text must be checked before
 * ConcentrationInconnue uses its slope.
 */
#include "measure/Etalonnage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

std::optional<TMoyenneLectures> MoyenneLectures(std::span<const double> lectures) {
  if (lectures.empty()) return std::nullopt;
  TMoyenneLectures m;
  m.lectures = static_cast<int>(lectures.size());
  double somme = 0;
  for (double v : lectures) somme += v;
  m.moyenne = somme / m.lectures;
  if (m.lectures > 1) {
    double carres = 0;
    for (double v : lectures) carres += (v - m.moyenne) * (v - m.moyenne);
    // Divides by n − 1: readings 1, 2, 3 give mean 2, squared deviations summing to 2, and spread
    // sqrt(2 / 2) = 1.
    m.ecartType = std::sqrt(carres / (m.lectures - 1));
  }
  return m;
}

namespace {

TDroiteEtalonnage Refus(TDroiteEtalonnage d, std::string pourquoi) {
  d.ok = false;
  d.erreur = std::move(pourquoi);
  return d;
}

}  // namespace

TDroiteEtalonnage AjusteDroite(std::span<const TEtalon> etalons, TModeleDroite modele) {
  TDroiteEtalonnage d;
  d.modele = modele;
  d.etalons = static_cast<int>(etalons.size());
  std::set<double> concentrations;
  for (const TEtalon& e : etalons) concentrations.insert(e.concentration);
  // Distinct values are counted through a set: three standards all at 0.5 give one concentration
  // and no line.
  if (concentrations.size() < 2) {
    return Refus(d, "Il faut des étalons à au moins deux concentrations différentes.");
  }
  const double n = static_cast<double>(etalons.size());
  double sc = 0, sa = 0;
  for (const TEtalon& e : etalons) {
    sc += e.concentration;
    sa += e.absorbance;
  }
  const double cMoyen = sc / n, aMoyen = sa / n;
  if (modele == TModeleDroite::ParOrigine) {
    double sca = 0, scc = 0;
    for (const TEtalon& e : etalons) {
      sca += e.concentration * e.absorbance;
      scc += e.concentration * e.concentration;
    }
    // Through the origin k = Σca / Σc²; standards (1, 0.2) and (2, 0.4) give 1.0 / 5 = 0.2, and
    // ordonnee stays 0.
    d.pente = sca / scc;
  } else {
    double sxy = 0, sxx = 0;
    for (const TEtalon& e : etalons) {
      sxy += (e.concentration - cMoyen) * (e.absorbance - aMoyen);
      sxx += (e.concentration - cMoyen) * (e.concentration - cMoyen);
    }
    // With at least two distinct concentrations sxx is above 0, so this division is defined.
    d.pente = sxy / sxx;
    d.ordonnee = aMoyen - d.pente * cMoyen;
  }
  // A zero slope would divide by zero in ConcentrationInconnue; a non-finite slope or intercept is
  // refused as well.
  if (d.pente == 0 || !std::isfinite(d.pente) || !std::isfinite(d.ordonnee)) {
    return Refus(d, "La pente de la droite d'étalonnage est nulle : elle ne donne aucune concentration.");
  }
  double rss = 0, sst = 0;
  for (const TEtalon& e : etalons) {
    const double r = e.absorbance - (d.pente * e.concentration + d.ordonnee);
    rss += r * r;
    sst += (e.absorbance - aMoyen) * (e.absorbance - aMoyen);
  }
  d.r2 = sst > 0 ? 1 - rss / sst : (rss == 0 ? 1 : 0);
  // The range is taken over absorbances, not concentrations, because an unknown is judged by its
  // absorbance.
  const auto [mini, maxi] = std::minmax_element(etalons.begin(), etalons.end(),
                                                [](const TEtalon& a, const TEtalon& b) { return a.absorbance < b.absorbance; });
  d.absorbanceMini = mini->absorbance;
  d.absorbanceMaxi = maxi->absorbance;
  d.ok = true;
  return d;
}

TConcentration ConcentrationInconnue(const TDroiteEtalonnage& droite, double absorbance) {
  TConcentration c;
  c.concentration = (absorbance - droite.ordonnee) / droite.pente;
  // Only flagged: the concentration is still computed by extending the line.
  c.horsGamme = absorbance < droite.absorbanceMini || absorbance > droite.absorbanceMaxi;
  return c;
}
