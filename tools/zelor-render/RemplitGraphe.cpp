/*
 * Checks the spectrum, scans its range once for the absorbance extent, then fills the graph either
 * with point slots or with a copy of the whole table. It then sets the bounds, with the caller's
 * ceiling or the extent plus headroom as the top.
 */
#include "tools/zelor-render/RemplitGraphe.h"

#include "app/Labutil.h"
#include "graph/Tracable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

constexpr double MargeHaute = 0.1;  // headroom above the highest absorbance

// The top of the absorbance axis: the headroom shrinks rather than overflow.
double Sommet(double bas, double haut) {
  // E.g. bas 0 and haut 2 give 2.2; with bas -max and haut max the difference itself overflows,
  // the sum is infinite and the double maximum is returned instead.
  const double sommet = haut + MargeHaute * (haut - bas);
  return std::isfinite(sommet) ? sommet : std::numeric_limits<double>::max();
}

}  // namespace

bool RemplitGraphe(const TFichierSpectre& s, bool enPoints, double plafond, Tgraphe& graphe,
                   std::string& erreur) {
  if (s.Vide()) {
    erreur = "le spectre est vide";
    return false;
  }
  const std::span<const double> valeurs(s.spectre.data() + s.premier,
                                        static_cast<size_t>(s.dernier - s.premier + 1));
  if (!Tracable(valeurs, erreur)) return false;
  // Starting at 0 keeps the axis from 0 unless some value is lower.
  double bas = 0;
  double haut = -std::numeric_limits<double>::max();
  int slot = 0;
  for (int w = s.premier; w <= s.dernier; ++w) {
    const double a = s.spectre[w];
    if (ValeurManquante(a)) continue;
    bas = std::min(bas, a);
    haut = std::max(haut, a);
    // slot counts only kept values while w stays the abscissa, so a missing value leaves no empty
    // slot between markers.
    if (enPoints) graphe.PlacePoint(slot++, w, a);
  }
  if (enPoints) {
    graphe.modeTrace = mtPoints;
  } else {
    graphe.spectre = s.spectre;
    graphe.premier = static_cast<std::uint16_t>(s.premier);
    graphe.dernier = static_cast<std::uint16_t>(s.dernier);
    graphe.modeTrace = mtCourbe;
  }
  const double sommet = plafond != ValeurIndefinie ? plafond : Sommet(bas, haut);
  graphe.SetBornes(s.premier, bas, s.dernier, sommet);
  return true;
}
