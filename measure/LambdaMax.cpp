/*
 * Searches a spectrum indexed by nanometre for its highest real absorbance and formats the result
 * for the panels.
 */
#include "measure/LambdaMax.h"

#include <algorithm>
#include <cmath>

#include "measure/Affichage.h"
#include "app/Labutil.h"

std::optional<TLambdaMax> LambdaMax(std::span<const double> spectre, int premier, int dernier) {
  if (premier > dernier) std::swap(premier, dernier);
  premier = std::max(premier, 0);
  // Bounds are clipped to the table, so only the overlap is searched; an empty spectrum gives
  // dernier = -1 and an empty result.
  dernier = std::min(dernier, static_cast<int>(spectre.size()) - 1);
  std::optional<TLambdaMax> max;
  for (int lambda = premier; lambda <= dernier; ++lambda) {
    const double a = spectre[static_cast<std::size_t>(lambda)];
    if (a == ValeurIndefinie || !std::isfinite(a)) continue;
    if (!max || a > max->absorbance) max = TLambdaMax{lambda, a};
  }
  return max;
}

std::string TexteLambdaMax(const TLambdaMax& max, int precision) {
  // TexteLambda gives "λ=512 nm": the maximum's name goes between.
  std::string texte = TexteLambda(max.lambda);
  // Inserting at index 1 relies on λ being a single byte in the 8-bit text.
  texte.insert(1, "max");
  return texte + " (" + TexteAbs(max.absorbance, precision) + ")";
}
