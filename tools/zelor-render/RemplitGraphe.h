// Puts a read spectrum into the graph, as the scan leaves it: either the
// curve, or one marker per nanometre.
#pragma once

#include "export/FichierSpectre.h"
#include "graph/Graphe.h"

#include <string>

// Curve: the spectrum's table as it is. Points: a point slot for each
// nanometre that has a value. Sets the bounds to the data (absorbance from 0
// or below, with a tenth of headroom that stays within the double range, or
// up to `plafond` when it is given) and the mode. Returns false with a French
// message when the spectrum has nothing that can be drawn.
bool RemplitGraphe(const TFichierSpectre& s, bool enPoints, double plafond, Tgraphe& graphe,
                   std::string& erreur);
