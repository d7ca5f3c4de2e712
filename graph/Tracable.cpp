/*
 * Accepts a set of readings when at least one value is finite and not ValeurIndefinie. Otherwise
 * it writes the French reason, which tells an empty set apart from one in which every value is
 * unusable.
 */
#include "graph/Tracable.h"

#include "app/Labutil.h"

#include <algorithm>
#include <cmath>

bool Tracable(std::span<const double> valeurs, std::string& pourquoi) {
  const bool uneFinie = std::any_of(valeurs.begin(), valeurs.end(),
                                    [](double v) { return std::isfinite(v) && v != ValeurIndefinie; });
  if (uneFinie) return true;
  pourquoi = valeurs.empty() ? "aucune valeur à tracer"
                             : "aucune valeur à tracer : toutes manquent ou sont infinies";
  return false;
}
