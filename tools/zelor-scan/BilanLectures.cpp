/*
 * Counts the readings and the missing ones, then takes the mean of the values present and, from
 * two values on, their sample standard deviation.
 */
#include "tools/zelor-scan/BilanLectures.h"

#include <cmath>

TBilanLectures BilanLectures(const std::vector<std::optional<double>>& lectures) {
  TBilanLectures bilan;
  bilan.nombre = static_cast<int>(lectures.size());
  std::vector<double> valeurs;
  for (const std::optional<double>& l : lectures)
    if (l) valeurs.push_back(*l);
  bilan.manquantes = bilan.nombre - static_cast<int>(valeurs.size());
  if (valeurs.empty()) return bilan;
  double somme = 0;
  for (const double v : valeurs) somme += v;
  const double moyenne = somme / static_cast<double>(valeurs.size());
  bilan.moyenne = moyenne;
  if (valeurs.size() < 2) return bilan;
  double carres = 0;
  for (const double v : valeurs) carres += (v - moyenne) * (v - moyenne);
  // Divides by n−1: the values 1 and 3 give a mean of 2, a sum of squares of 2, and a deviation of
  // √2.
  bilan.ecartType = std::sqrt(carres / static_cast<double>(valeurs.size() - 1));
  return bilan;
}
