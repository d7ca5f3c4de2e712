// A finished spectrum for drawing tests: one Gaussian band on a low
// background from 350 to 750 nm, axes named as the window names them.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "graph/Graphe.h"
#include "graph/TexteMesurial.h"

inline std::unique_ptr<Tgraphe> SpectreGaussien() {
  auto graphe = std::make_unique<Tgraphe>();
  graphe->mondeX.nom = std::string(1, CodeLambda);
  graphe->mondeX.unite = "nm";
  graphe->mondeY.nom = "A";
  graphe->SetBornes(300, 0, 800, 1);
  graphe->premier = 350;
  graphe->dernier = 750;
  for (int w = 350; w <= 750; ++w) graphe->spectre[w] = 0.1 + 0.8 * std::exp(-std::pow((w - 550) / 60.0, 2));
  graphe->modeTrace = mtCourbe;
  return graphe;
}
