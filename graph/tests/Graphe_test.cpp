/*
 * Tests Tgraphe on a recording canvas that keeps the texts, lines, rectangles and fills it is
 * given. The fixture names the axes, points the graph at the recorder, and before each paint
 * resets the recorder and sets cadre. Its helpers take the horizontal labels from the row below
 * zoneTrace and the vertical ones from the left margin, so cases compare label lists directly. The
 * cases cover text sizes by height, layout, axis graduation and labels, degenerate and extreme
 * bounds, curve gaps and range clipping, point markers, and the signed point at 0 nm.
 */
#include "graph/Graphe.h"
#include "app/Labutil.h"
#include "graph/TexteMesurial.h"
#include "graph/tests/CanvasEnregistreur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Textes = std::vector<std::string>;
// Axes, grid and titles are expected in grey and curve segments in blue, so Traits can separate
// them by pen style and colour.
const QColor Gris(128, 128, 128);
const QColor Bleu(0, 0, 255);

// A graph named as the main window names it, drawn on a recording canvas.
class GrapheFixture : public ::testing::Test {
 protected:
  GrapheFixture() {
    graphe->mondeX.nom = std::string(1, CodeLambda);
    graphe->mondeX.unite = "nm";
    graphe->mondeY.nom = "A";
    graphe->canvas = &canvas;
  }
  void Dessine(int largeur, int hauteur) {
    // The recorder is replaced rather than reused, so each check sees only the calls of this
    // paint.
    canvas = CanvasEnregistreur();
    graphe->cadre = {0, 0, largeur, hauteur};
    graphe->Dessine();
  }
  Textes EtiquettesX() const {
    Textes r;
    // Horizontal labels sit one margin below the plot; the x title shares that row and is left out
    // by its text.
    const int y = graphe->zoneTrace.bottom + graphe->marge;
    for (const auto& t : canvas.textes)
      if (t.y == y && t.texte != Titre(graphe->mondeX)) r.push_back(t.texte);
    return r;
  }
  Textes EtiquettesY() const {
    Textes r;
    for (const auto& t : canvas.textes)
      if (t.x == graphe->cadre.left + graphe->marge && t.y != graphe->cadre.top) r.push_back(t.texte);
    return r;
  }
  static std::string Titre(const Tmonde& m) {
    // The name, then the unit in parentheses when there is one, to match the title text the graph
    // draws.
    return m.unite.empty() ? m.nom.Texte() : m.nom.Texte() + "(" + m.unite.Texte() + ")";
  }

  // Held on the heap: the three arrays of 1025 doubles alone take about 24 KB.
  std::unique_ptr<Tgraphe> graphe = std::make_unique<Tgraphe>();
  CanvasEnregistreur canvas;
};

// A new graph has no trace mode, X bounds 0..255, a Y slope of 1, ungraduated axes and every slot
// at +0, which SlotOccupe reads as empty.
TEST_F(GrapheFixture, NouveauGrapheVide) {
  Tgraphe g;
  EXPECT_EQ(g.modeTrace, mtRien);
  EXPECT_EQ(g.mondeX.mini, 0);
  EXPECT_EQ(g.mondeX.maxi, 255);
  EXPECT_EQ(g.mondeY.pente, 1);
  EXPECT_FALSE(g.mondeX.gradue);
  for (int i = 0; i < NbSlots; ++i) ASSERT_TRUE(g.pointX[i] == 0 && g.pointY[i] == 0 && g.spectre[i] == 0);
  EXPECT_EQ(g.premier, 0);
  EXPECT_EQ(g.dernier, 0);
  EXPECT_EQ(g.valeurParam, 0);
  EXPECT_TRUE(g.commentaire.empty());
}

struct CasTailles {
  int hauteur;
  int hauteurLigne, marge, largeurCar, demiMarque;
};

class TaillesTest : public GrapheFixture, public ::testing::WithParamInterface<CasTailles> {};

TEST_P(TaillesTest, TexteEtMarqueSelonLaHauteur) {
  const auto& c = GetParam();
  Dessine(800, c.hauteur);
  EXPECT_EQ(graphe->hauteurLigne, c.hauteurLigne);
  EXPECT_EQ(graphe->marge, c.marge);
  EXPECT_EQ(graphe->largeurCar, c.largeurCar);
  EXPECT_EQ(graphe->demiMarque, c.demiMarque);
  // The font is requested with the line height itself, so the recorded font height equals
  // hauteurLigne.
  EXPECT_EQ(canvas.police, NomPoliceMesurial);
  EXPECT_EQ(canvas.hauteurPolice, c.hauteurLigne);
}

// The cadre height picks the sizes: text is 13 pixels at 447 and below (even for 40 or a negative
// height), 16 from 448 to 512 and 20 at 608 and 1200. The marker half-size is 1 up to 511, 2 at
// 512 and 608, and 4 at 1200.
INSTANTIATE_TEST_SUITE_P(Cas, TaillesTest,
                         ::testing::Values(CasTailles{447, 13, 4, 8, 1}, CasTailles{448, 16, 5, 10, 1},
                                           CasTailles{511, 16, 5, 10, 1}, CasTailles{512, 16, 5, 10, 2},
                                           CasTailles{608, 20, 6, 13, 2}, CasTailles{40, 13, 4, 8, 1},
                                           CasTailles{-30, 13, 4, 8, 1}, CasTailles{1200, 20, 6, 13, 4}));

struct CasAxes {
  const char* nom;
  double xmin, xmax, ymin, ymax;
  int largeur, hauteur;
  bool denseX, denseY;
  Textes etiquettesX, etiquettesY;
};

class AxesTest : public GrapheFixture, public ::testing::WithParamInterface<CasAxes> {};

TEST_P(AxesTest, GraduationsEtiquetees) {
  const auto& c = GetParam();
  // SetBornes takes both minima and then both maxima, unlike the xmin, xmax, ymin, ymax order of
  // the case.
  graphe->SetBornes(c.xmin, c.ymin, c.xmax, c.ymax);
  Dessine(c.largeur, c.hauteur);
  // Density is set during layout, so it is checked after the paint, together with the labels that
  // each step produced.
  EXPECT_EQ(graphe->mondeX.dense, c.denseX);
  EXPECT_EQ(graphe->mondeY.dense, c.denseY);
  EXPECT_EQ(EtiquettesX(), c.etiquettesX);
  EXPECT_EQ(EtiquettesY(), c.etiquettesY);
}

// In "large", the X span of 675 gives d = 6.75 at e = 2. With dense graduation (limit 10), the
// factors 0.1, 0.2 and 0.5 give 67.5, 33.75 and 13.5, and factor 1 gives 6.75, so the step is 100
// and the first graduation is ceil(3.25) × 100 = 400. In "etroit" the sparse limit of 5 moves on
// to factor 2, so the step is 200.
INSTANTIATE_TEST_SUITE_P(
    Cas, AxesTest,
    ::testing::Values(
        // The graduation at maxi (1000 nm, 3 A) and the one on the axis line (0 A) are not drawn.
        CasAxes{"large",
                325,
                1000,
                0,
                3,
                1000,
                600,
                true,
                true,
                {"400", "500", "600", "700", "800", "900"},
                {"0.5", "1", "1.5", "2", "2.5"}},
        CasAxes{"etroit", 325, 1000, 0, 3, 300, 150, false, false, {"400", "600", "800"}, {"1", "2"}},
        // Single-precision steps leave a tiny remainder near zero; it reads 0 and the
        // count goes on from exactly 0.
        CasAxes{"zeroVertical",
                325,
                1000,
                -0.25,
                0.5,
                1000,
                600,
                true,
                true,
                {"400", "500", "600", "700", "800", "900"},
                {"-0.2", "-0.1", "0", "0.1", "0.2", "0.3", "0.4"}},
        CasAxes{"zeroHorizontal",
                -0.3,
                1.2,
                0,
                3,
                1000,
                600,
                true,
                true,
                {"-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1"},
                {"0.5", "1", "1.5", "2", "2.5"}},
        CasAxes{"negatif",
                -900,
                -100,
                -3,
                -1,
                1000,
                600,
                true,
                true,
                {"-800", "-700", "-600", "-500", "-400", "-300", "-200"},
                {"-2.5", "-2", "-1.5"}},
        CasAxes{"minuscule",
                0,
                1e-6,
                0,
                1.9e-5,
                1000,
                600,
                true,
                true,
                {"2E-7", "4E-7", "6E-7", "8E-7"},
                {"2E-6", "4E-6", "6E-6", "8E-6", "1E-5", "1.2E-5", "1.4E-5", "1.6E-5", "1.8E-5"}},
        CasAxes{"immense",
                0,
                5e12,
                0,
                3e4,
                1000,
                600,
                true,
                true,
                {"1E12", "2E12", "3E12", "4E12"},
                {"5E3", "1E4", "1.5E4", "2E4", "2.5E4"}}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(GrapheFixture, TitresDesAxes) {
  graphe->SetBornes(325, 0, 1000, 3);
  Dessine(1000, 600);
  // The x title is right-aligned: its five characters at largeurCar each end at the cadre's right
  // edge, 1000.
  const int largeurTitreX = 5 * graphe->largeurCar;
  bool titreX = false;
  bool titreY = false;
  for (const auto& t : canvas.textes) {
    if (t.texte == "\x88(nm)")
      titreX = t.x == 1000 - largeurTitreX && t.y == graphe->zoneTrace.bottom + graphe->marge;
    // An empty unit: the name alone.
    if (t.texte == "A") titreY = t.x == graphe->marge && t.y == 0;
  }
  EXPECT_TRUE(titreX);
  EXPECT_TRUE(titreY);
  // The last text colour set is grey, and the only fill is the white background over the whole
  // cadre.
  EXPECT_EQ(canvas.couleurTexte, Gris);
  ASSERT_EQ(canvas.remplis.size(), 1U);
  EXPECT_EQ(canvas.remplis[0], graphe->cadre);
  EXPECT_EQ(canvas.brosse, QColor(255, 255, 255));
}

TEST_F(GrapheFixture, EtiquetteProcheDuTitreOmiseMaisGrilleTracee) {
  graphe->mondeX.unite = "nanometres";
  graphe->SetBornes(0, 0, 1000, 3);
  Dessine(400, 300);
  // 13-pixel text: the plot runs from 36 to 396 and the 13-character title
  // starts at 400 - 13 * 8 = 296, which the label of 800 (at 324) would reach.
  EXPECT_EQ(EtiquettesX(), (Textes{"200", "400", "600"}));
  std::vector<int> grille;
  for (const auto& t : canvas.Traits(StylePlume::Pointille, Gris))
    if (t.x1 == t.x2 && t.y1 == graphe->zoneTrace.top && t.y2 == graphe->zoneTrace.bottom)
      grille.push_back(t.x1);
  // Grid lines stay at every graduation, 200 to 800 nm, 72 pixels apart (0.36 pixel per nm from
  // 36), including the one whose label was left out.
  EXPECT_EQ(grille, (std::vector<int>{108, 180, 252, 324}));
}

TEST_F(GrapheFixture, SansPlaceSeulesLesLignesDuZeroPleines) {
  graphe->SetBornes(-10, -1, 10, 1);
  Dessine(100, 60);
  // A 100 by 60 cadre leaves no room to graduate either axis, so there is no text. Only two solid
  // grey zero lines are drawn, the vertical one first.
  EXPECT_FALSE(graphe->mondeX.gradue);
  EXPECT_FALSE(graphe->mondeY.gradue);
  EXPECT_TRUE(canvas.textes.empty());
  const Rect& z = graphe->zoneTrace;
  // Expected pixels come from Ecran, so the check follows the mappings set by this paint rather
  // than fixed numbers.
  const int px0 = graphe->mondeX.Ecran(0);
  const int py0 = graphe->mondeY.Ecran(0);
  ASSERT_EQ(canvas.traits.size(), 2U);
  EXPECT_EQ(canvas.Traits(StylePlume::Plein, Gris).size(), 2U);
  EXPECT_EQ(canvas.traits[0].x1, px0);
  EXPECT_EQ(canvas.traits[0].y1, z.bottom);
  EXPECT_EQ(canvas.traits[0].y2, z.top);
  EXPECT_EQ(canvas.traits[1].y1, py0);
  EXPECT_EQ(canvas.traits[1].x1, z.left);
  EXPECT_EQ(canvas.traits[1].x2, z.right);
}

TEST_F(GrapheFixture, MiseEnPageDuCadre) {
  graphe->cadre = {10, 20, 1010, 620};
  canvas = CanvasEnregistreur();
  graphe->Dessine();
  // 16-pixel text: margin 5, character 10; room left for the vertical labels,
  // above for its title, below for the horizontal labels.
  EXPECT_EQ(graphe->zoneTrace, (Rect{10 + 5 + 40, 20 + 5 + 16, 1010 - 5, 620 - 5 - 16}));
  // Cale places the bounds exactly on the plot's edges, with the vertical axis reversed: mini at
  // the bottom, maxi at the top.
  EXPECT_EQ(graphe->mondeX.Ecran(graphe->mondeX.mini), graphe->zoneTrace.left);
  EXPECT_EQ(graphe->mondeX.Ecran(graphe->mondeX.maxi), graphe->zoneTrace.right);
  EXPECT_EQ(graphe->mondeY.Ecran(graphe->mondeY.mini), graphe->zoneTrace.bottom);
  EXPECT_EQ(graphe->mondeY.Ecran(graphe->mondeY.maxi), graphe->zoneTrace.top);
}

struct CasDegenere {
  const char* nom;
  double xmin, xmax, ymin, ymax;
};

class BornesDegenereesTest : public GrapheFixture, public ::testing::WithParamInterface<CasDegenere> {};

// Whatever the bounds, the paint must leave increasing bounds, at most 40 texts, no ? label and
// every dotted grid line inside the plot.
TEST_P(BornesDegenereesTest, DessinSainEtFini) {
  const auto& c = GetParam();
  graphe->mondeX.mini = c.xmin;  // written directly, as the owner may
  graphe->mondeX.maxi = c.xmax;
  // Passing the fields back through SetBornes repairs them: a field that is not a usable number is
  // also its own previous value, so it falls back to the default, as AssainitBornes would do.
  graphe->SetBornes(graphe->mondeX.mini, c.ymin, graphe->mondeX.maxi, c.ymax);
  graphe->modeTrace = mtCourbe;
  graphe->premier = 0;
  // dernier 1024 runs the curve over the whole spectre array, which is all zeros here.
  graphe->dernier = 1024;
  Dessine(1000, 600);
  EXPECT_LT(graphe->mondeX.mini, graphe->mondeX.maxi);
  EXPECT_LT(graphe->mondeY.mini, graphe->mondeY.maxi);
  EXPECT_LE(canvas.textes.size(), 40U);
  for (const auto& t : canvas.textes) EXPECT_EQ(t.texte.find('?'), std::string::npos) << t.texte;
  const Rect& z = graphe->zoneTrace;
  for (const auto& t : canvas.Traits(StylePlume::Pointille, Gris)) {
    EXPECT_TRUE(t.x1 >= z.left && t.x1 <= z.right && t.y1 >= z.top && t.y1 <= z.bottom);
  }
}

const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// "egales" shows the widening: 500..500 has no span and becomes 499.5..500.5, and 2..2 becomes
// 1.5..2.5. "inversees" is swapped. "infime" spans less than 1e-290, so it is also widened to one
// unit around its centre.
INSTANTIATE_TEST_SUITE_P(Cas, BornesDegenereesTest,
                         ::testing::Values(CasDegenere{"egales", 500, 500, 2, 2},
                                           CasDegenere{"indefinies", ValeurIndefinie, 1000, 0,
                                                       ValeurIndefinie},
                                           CasDegenere{"nonNombres", Nan, Inf, -Inf, Nan},
                                           CasDegenere{"inversees", 1000, 200, 0, -1},
                                           // Steps of 20 past 1E9.
                                           CasDegenere{"pasNoye", 1e9, 1e9 + 100, 0, 3},
                                           CasDegenere{"horsSimplePrecision", -1e300, 1e300, 0, 3},
                                           CasDegenere{"infime", 0, 1e-320, 0, 3}),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST_F(GrapheFixture, EcranXYTrouSurValeurInvalide) {
  graphe->SetBornes(0, 0, 100, 3);
  graphe->cadre = {0, 0, 1000, 600};
  // MiseEnPage sets the mappings without drawing, which is all EcranXY needs.
  graphe->MiseEnPage();
  int px = 0;
  int py = 0;
  graphe->EcranXY(50, 1.5, px, py);
  EXPECT_EQ(px, graphe->mondeX.Ecran(50));
  EXPECT_EQ(py, graphe->mondeY.Ecran(1.5));
  // Each pair has one bad coordinate, and both outputs become -1 whichever one fails. 1e30 and
  // -1e300 are finite but map far beyond the pixel limit, so PixelDe refuses them.
  const std::pair<double, double> invalides[] = {
      {ValeurIndefinie, 1}, {50, ValeurIndefinie}, {Nan, 1}, {50, Inf}, {1e30, 1}, {50, -1e300}};
  for (const auto& [x, y] : invalides) {
    graphe->EcranXY(x, y, px, py);
    EXPECT_EQ(px, -1) << x << ' ' << y;
    EXPECT_EQ(py, -1) << x << ' ' << y;
  }
}

TEST_F(GrapheFixture, CourbeCoupeeParValeurIndefinie) {
  graphe->SetBornes(400, 0, 500, 1);
  graphe->premier = 410;
  graphe->dernier = 490;
  for (int w = 410; w <= 490; ++w) graphe->spectre[w] = 0.5;
  graphe->spectre[450] = ValeurIndefinie;
  graphe->spectre[451] = Nan;
  graphe->modeTrace = mtCourbe;
  Dessine(1000, 600);
  const auto bleus = canvas.Traits(StylePlume::Plein, Bleu);
  // Two adjacent missing values split 410..490 into two pieces. The recorder counts one lift per
  // piece, and no blue segment may cross from 449 to 452.
  EXPECT_EQ(canvas.levers, 2);
  // 410..449 and 452..490: one segment fewer than points in each piece.
  EXPECT_EQ(bleus.size(), 39U + 38U);
  const int x449 = graphe->mondeX.Ecran(449);
  const int x452 = graphe->mondeX.Ecran(452);
  for (const auto& t : bleus) EXPECT_FALSE(t.x1 < x452 && t.x2 > x449) << t.x1 << "-" << t.x2;
}

struct CasPlage {
  int premier, dernier;
  size_t segments;
};

class PlageCourbeTest : public GrapheFixture, public ::testing::WithParamInterface<CasPlage> {};

TEST_P(PlageCourbeTest, BorneeAuxTableaux) {
  graphe->SetBornes(0, 0, 1024, 1);
  graphe->premier = static_cast<std::uint16_t>(GetParam().premier);
  graphe->dernier = static_cast<std::uint16_t>(GetParam().dernier);
  graphe->spectre.fill(0.5);
  graphe->modeTrace = mtCourbe;
  Dessine(1000, 600);
  EXPECT_EQ(canvas.Traits(StylePlume::Plein, Bleu).size(), GetParam().segments);
}

// The range fields are 16-bit, so 65535 tests clipping to the last slot: 1000..65535 draws the 24
// segments of 1000..1024. A start at 1024 or beyond, an end before the start, or a single point
// draws nothing.
INSTANTIATE_TEST_SUITE_P(Cas, PlageCourbeTest,
                         ::testing::Values(CasPlage{0, 1024, 1024}, CasPlage{1000, 65535, 24},
                                           CasPlage{1024, 65535, 0}, CasPlage{2000, 3000, 0},
                                           CasPlage{600, 500, 0}, CasPlage{0, 0, 0}));

TEST_F(GrapheFixture, MarquesDesPointsMesures) {
  graphe->SetBornes(400, 0, 600, 1);
  graphe->PlacePoint(0, 450, 0.5);
  graphe->PlacePoint(1, 500, ValeurIndefinie);  // cannot be placed: left out
  graphe->PlacePoint(1024, 550, 0.25);
  graphe->modeTrace = mtPoints;
  Dessine(1000, 600);
  // Slot 1 has no usable absorbance and gets no marker; slot 1024, the last, is drawn. A marker
  // spans demiMarque on each side of its pixel.
  ASSERT_EQ(canvas.rectangles.size(), 2U);
  const int dm = graphe->demiMarque;
  const int px = graphe->mondeX.Ecran(450);
  const int py = graphe->mondeY.Ecran(0.5);
  EXPECT_EQ(canvas.rectangles[0], (Rect{px - dm, py - dm, px + dm, py + dm}));
  EXPECT_EQ(canvas.rectangles[1].left, graphe->mondeX.Ecran(550) - dm);
}

TEST_F(GrapheFixture, DessinePointRefuseLesSlotsHorsTableau) {
  graphe->SetBornes(400, 0, 600, 1);
  Dessine(1000, 600);
  graphe->PlacePoint(5, 500, 0.5);
  graphe->PlacePoint(6, 900, 0.5);  // right of the cadre
  EXPECT_FALSE(graphe->PlacePoint(1025, 500, 0.5));
  EXPECT_FALSE(graphe->PlacePoint(-1, 500, 0.5));
  EXPECT_FALSE(graphe->PlaceSpectre(1025, 0.5));
  EXPECT_TRUE(graphe->PlaceSpectre(1024, 0.5));
  canvas.rectangles.clear();
  // Slots outside 0..1024, including values a 16-bit index can hold, draw nothing, and slot 6 at
  // 900 nm lies right of the cadre.
  for (int slot : {-1, 1025, 65535, 70000, 6}) graphe->DessinePoint(slot);
  EXPECT_TRUE(canvas.rectangles.empty());
  graphe->DessinePoint(5);
  ASSERT_EQ(canvas.rectangles.size(), 1U);
  Rect zone;
  ASSERT_TRUE(graphe->RectMarque(5, zone));
  // RectMarque must report exactly the rectangle that DessinePoint drew, so a window can refresh
  // just that spot.
  EXPECT_EQ(canvas.rectangles[0], zone);
  // Without a canvas, both calls must return without drawing.
  graphe->canvas = nullptr;
  graphe->DessinePoint(5);
  graphe->Dessine();
}

// Values far from an absorbance's usual range: every graduation labelled,
// neighbours told apart, and the curve drawn.
struct CasExtreme {
  const char* nom;
  double xmin, xmax, ymin, ymax;
  Textes etiquettesX, etiquettesY;
};

class ValeursExtremesTest : public GrapheFixture, public ::testing::WithParamInterface<CasExtreme> {};

TEST_P(ValeursExtremesTest, GraduationsDistinctesEtCourbe) {
  const auto& c = GetParam();
  graphe->SetBornes(c.xmin, c.ymin, c.xmax, c.ymax);
  const Tmonde& y = graphe->mondeY;
  // The quarter is taken as maxi/4 - mini/4, so it stays finite when the bounds span the whole
  // double range, as in toutLeDouble.
  const double quart = y.maxi / 4 - y.mini / 4;
  // With equal bounds the axis becomes 499.5..500.5, which spectre indices 0 and 1 cannot reach,
  // so that case uses two markers at 500 nm instead of a curve.
  if (c.xmin == c.xmax) {
    graphe->PlacePoint(0, c.xmin, y.mini + quart);
    graphe->PlacePoint(1, c.xmin, y.maxi - quart);
    graphe->modeTrace = mtPoints;
  } else {
    // One segment across the plot, from a quarter to three quarters up.
    graphe->premier = 0;
    graphe->dernier = 1;
    graphe->spectre[0] = y.mini + quart;
    graphe->spectre[1] = y.maxi - quart;
    graphe->modeTrace = mtCourbe;
  }
  Dessine(1000, 600);
  EXPECT_EQ(EtiquettesX(), c.etiquettesX);
  EXPECT_EQ(EtiquettesY(), c.etiquettesY);
  EXPECT_EQ(canvas.Traits(StylePlume::Plein, Bleu).size(), c.xmin == c.xmax ? 0U : 1U);
  EXPECT_EQ(canvas.rectangles.size(), c.xmin == c.xmax ? 2U : 0U);
}

const double Max = std::numeric_limits<double>::max();

// In moinsUnMillion the span is 0.002, so e = -3 and d = 2. The dense factors give 20, 10 and then
// 4, so the step is 0.0005 and the labels need more than three digits to differ.
INSTANTIATE_TEST_SUITE_P(
    Cas, ValeursExtremesTest,
    ::testing::Values(
        CasExtreme{
            "dixPuissance40", 0, 1, 0, 1e40, {"0.2", "0.4", "0.6", "0.8"}, {"2E39", "4E39", "6E39", "8E39"}},
        CasExtreme{
            "plusMoins1E300", 0, 1, -1e300, 1e300, {"0.2", "0.4", "0.6", "0.8"}, {"-5E299", "0", "5E299"}},
        // Bounds further apart than the largest double.
        CasExtreme{"toutLeDouble",
                   0,
                   1,
                   -Max,
                   Max,
                   {"0.2", "0.4", "0.6", "0.8"},
                   {"-1.5E308", "-1E308", "-5E307", "0", "5E307", "1E308", "1.5E308"}},
        // A step far below the values' third digit.
        CasExtreme{"moinsUnMillion",
                   0,
                   1,
                   -1000000.001,
                   -999999.999,
                   {"0.2", "0.4", "0.6", "0.8"},
                   {"-1000000.0005", "-1000000", "-999999.9995"}},
        // Two points at one wavelength: the axis is widened around it.
        CasExtreme{"uneLongueurOnde",
                   500,
                   500,
                   0,
                   1,
                   {"499.6", "499.8", "500", "500.2", "500.4"},
                   {"0.2", "0.4", "0.6", "0.8"}}),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(GrapheFixture, PointAZeroNanometre) {
  graphe->SetBornes(-10, 0, 100, 1);
  // Placing a point at 0 nm stores PointAZeroNm, so slot 0 counts as occupied.
  ASSERT_TRUE(graphe->PlacePoint(0, 0, 0.5));
  ASSERT_TRUE(graphe->PlacePoint(1, 50, 0.5));
  // A slot cleared the way the scan clears them stays empty.
  graphe->pointX[2] = 0;
  graphe->pointY[2] = 0.7;
  graphe->modeTrace = mtPoints;
  Dessine(1000, 600);
  // Slot 2 was set to +0 directly, so it stays empty despite its absorbance. Only slots 0 and 1
  // get markers, and slot 0's x still compares equal to 0.
  ASSERT_EQ(canvas.rectangles.size(), 2U);
  const int dm = graphe->demiMarque;
  EXPECT_EQ(canvas.rectangles[0].left, graphe->mondeX.Ecran(0) - dm);
  EXPECT_EQ(canvas.rectangles[0].top, graphe->mondeY.Ecran(0.5) - dm);
  EXPECT_EQ(graphe->pointX[0], 0);
}

TEST(TexteMesurial, LambdaEtLatin1) {
  // Texts are byte strings that VersUnicode converts; these checks fix how it maps the special
  // byte used in the title and Latin-1 letters.
  EXPECT_EQ(VersUnicode("\x88(nm)"), QString::fromUtf8("\u03bb(nm)"));
  EXPECT_EQ(VersUnicode("\xe9t\xe9"), QString::fromUtf8("\u00e9t\u00e9"));
}

TEST(ChaineCourte, CoupeALaCapacite) {
  Tmonde m;
  m.nom = "Absorbance";
  // Assigning to a ChaineCourte cuts the text at its capacity: eight characters for nom, twenty
  // for unite.
  EXPECT_EQ(m.nom.Vue(), "Absorban");
  m.unite = std::string(30, 'u');
  EXPECT_EQ(m.unite.size(), 20U);
}

}  // namespace
