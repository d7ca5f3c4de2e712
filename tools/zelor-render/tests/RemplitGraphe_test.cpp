/*
 * Checks RemplitGraphe directly. Parameterised cases compare the mode, the X start and the
 * absorbance bounds, then draw on a recording canvas and count what was traced. Two more tests
 * check the point slots and the refusals.
 */
#include "tools/zelor-render/RemplitGraphe.h"
#include "app/Labutil.h"
#include "graph/tests/CanvasEnregistreur.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

const double Max = std::numeric_limits<double>::max();
const QColor Bleu(0, 0, 255);

// Builds a spectrum whose range is exactly the given values; e.g. premier 400 with four values
// gives dernier 403.
TFichierSpectre Spectre(int premier, const std::vector<double>& valeurs) {
  TFichierSpectre s;
  s.premier = premier;
  s.dernier = premier + static_cast<int>(valeurs.size()) - 1;
  for (size_t i = 0; i < valeurs.size(); ++i) s.spectre[premier + i] = valeurs[i];
  return s;
}

struct CasRemplit {
  const char* nom;
  int premier;
  std::vector<double> valeurs;
  bool enPoints;
  double plafond;
  double mini, maxi;  // of the absorbance axis
  size_t traces;      // curve segments or point markers drawn
};

class RemplitGrapheTest : public ::testing::TestWithParam<CasRemplit> {};

TEST_P(RemplitGrapheTest, BornesEtTrace) {
  const auto& c = GetParam();
  auto graphe = std::make_unique<Tgraphe>();
  std::string erreur;
  ASSERT_TRUE(RemplitGraphe(Spectre(c.premier, c.valeurs), c.enPoints, c.plafond, *graphe, erreur)) << erreur;
  EXPECT_EQ(graphe->modeTrace, c.enPoints ? mtPoints : mtCourbe);
  EXPECT_EQ(graphe->mondeX.mini, c.premier);
  EXPECT_DOUBLE_EQ(graphe->mondeY.mini, c.mini);
  EXPECT_DOUBLE_EQ(graphe->mondeY.maxi, c.maxi);
  CanvasEnregistreur canvas;
  graphe->canvas = &canvas;
  graphe->cadre = {0, 0, 1000, 600};
  graphe->Dessine();
  // In curve mode the count is the solid blue segments, one fewer than the values (four values
  // give 3). In points mode it is the rectangles drawn as markers.
  EXPECT_EQ(c.enPoints ? canvas.rectangles.size() : canvas.Traits(StylePlume::Plein, Bleu).size(), c.traces);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, RemplitGrapheTest,
    ::testing::Values(CasRemplit{"courbe", 400, {0, 1, 2, 1.5}, false, ValeurIndefinie, 0, 2.2, 3},
                      CasRemplit{"plafond", 400, {0.5, 1, 2}, false, 3, 0, 3, 2},
                      CasRemplit{"negatives", 400, {-1, 1}, false, ValeurIndefinie, -1, 1.2, 1},
                      // A missing value is skipped: no marker for it.
                      CasRemplit{
                          "points", 500, {0.3, ValeurIndefinie, 0.1}, true, ValeurIndefinie, 0, 0.33, 2},
                      CasRemplit{"pointAZero", 0, {0.5, 0.25}, true, ValeurIndefinie, 0, 0.55, 2},
                      // Ten percent above 1.7E308 is beyond the double range: the axis stops at its top.
                      CasRemplit{"sommetDuDouble", 400, {1.7e308, 1e308}, false, ValeurIndefinie, 0, Max, 1},
                      CasRemplit{"toutLeDouble", 400, {-Max, Max}, false, ValeurIndefinie, -Max, Max, 1}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST(RemplitGraphe, PointsAuNanometre) {
  auto graphe = std::make_unique<Tgraphe>();
  std::string erreur;
  ASSERT_TRUE(RemplitGraphe(Spectre(500, {0.3, ValeurIndefinie, 0.1}), true, 3, *graphe, erreur));
  EXPECT_EQ(graphe->pointX[0], 500);
  EXPECT_EQ(graphe->pointY[0], 0.3);
  EXPECT_EQ(graphe->pointX[1], 502);
  EXPECT_EQ(graphe->pointY[1], 0.1);
  // Only two values were kept, so slot 2 stays at 0, while the X range still spans the gap from
  // 500 to 502.
  EXPECT_EQ(graphe->pointX[2], 0);
  EXPECT_EQ(graphe->mondeX.mini, 500);
  EXPECT_EQ(graphe->mondeX.maxi, 502);
}

TEST(RemplitGraphe, RefuseCeQuiNePeutEtreTrace) {
  auto graphe = std::make_unique<Tgraphe>();
  std::string erreur;
  // A default TFichierSpectre is the empty case; an all-missing range passes the emptiness test
  // but fails Tracable.
  EXPECT_FALSE(RemplitGraphe(TFichierSpectre{}, false, ValeurIndefinie, *graphe, erreur));
  EXPECT_EQ(erreur, "le spectre est vide");
  EXPECT_FALSE(RemplitGraphe(Spectre(400, {ValeurIndefinie, ValeurIndefinie}), false, ValeurIndefinie,
                             *graphe, erreur));
  EXPECT_EQ(erreur, "aucune valeur à tracer : toutes manquent ou sont infinies");
  // A refused spectrum leaves the graph's mode unset.
  EXPECT_EQ(graphe->modeTrace, mtRien);
}

}  // namespace
