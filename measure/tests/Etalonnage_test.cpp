/*
 * Tests the calibration functions: averaging repeated readings with their sample deviation,
 * fitting absorbance against concentration either through the origin or with an intercept,
 * refusing degenerate standards, and turning an unknown's absorbance back into a concentration
 * with an out-of-range flag. The table-driven tests wrap each case in SCOPED_TRACE, so a failure
 * names its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/Etalonnage.h"

namespace {

TEST(Etalonnage, MoyenneEtDispersionDesLectures) {
  // An empty set of readings gives no result at all, not a zero mean.
  EXPECT_FALSE(MoyenneLectures({}));
  const std::vector<double> une{0.4};
  const auto m1 = MoyenneLectures(une);
  ASSERT_TRUE(m1);
  EXPECT_DOUBLE_EQ(m1->moyenne, 0.4);
  // A single reading has no spread to measure, so its deviation is exactly 0.
  EXPECT_EQ(m1->ecartType, 0);
  const std::vector<double> trois{0.1, 0.2, 0.3};
  const auto m3 = MoyenneLectures(trois);
  ASSERT_TRUE(m3);
  EXPECT_DOUBLE_EQ(m3->moyenne, 0.2);
  EXPECT_NEAR(m3->ecartType, 0.1, 1e-12);  // sample deviation, n − 1
  EXPECT_EQ(m3->lectures, 3);
  EXPECT_EQ(kLecturesParMesureDefaut, 3);
}

TEST(Etalonnage, Droites) {
  struct Cas {
    const char* nom;
    std::vector<TEtalon> etalons;
    TModeleDroite modele;
    double pente, ordonnee, r2;
  };
  // These points lie exactly on A = 0.2c, so both models must find slope 0.2, intercept 0 and R²
  // 1.
  const std::vector<TEtalon> beer{{1, 0.2}, {2, 0.4}, {4, 0.8}, {5, 1.0}};
  // These points lie exactly on A = 0.2c + 0.05, so only the intercept model fits them perfectly.
  const std::vector<TEtalon> decale{{1, 0.25}, {2, 0.45}, {3, 0.65}, {4, 0.85}};
  // Repeated concentrations: Σca = 3.2, Σc² = 32, k = 0.1; RSS = 0.0008,
  // Σ(A − Ā)² = 0.0328.
  const std::vector<TEtalon> bruite{{1, 0.1}, {2, 0.2}, {3, 0.3}, {3, 0.32}, {3, 0.28}};
  const std::vector<Cas> cas = {
      {"beerOrigine", beer, TModeleDroite::ParOrigine, 0.2, 0, 1},
      {"beerOrdonnee", beer, TModeleDroite::AvecOrdonnee, 0.2, 0, 1},
      {"decaleOrdonnee", decale, TModeleDroite::AvecOrdonnee, 0.2, 0.05, 1},
      // Forced through the origin: k = Σca/Σc² = 6.5/30; RSS = 1/600 against
      // Σ(A − Ā)² = 0.2, so R² drops below 1.
      {"decaleOrigine", decale, TModeleDroite::ParOrigine, 6.5 / 30, 0, 1 - 1.0 / 120},
      {"repetes", bruite, TModeleDroite::ParOrigine, 0.1, 0, 1 - 0.0008 / 0.0328},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TDroiteEtalonnage d = AjusteDroite(c.etalons, c.modele);
    ASSERT_TRUE(d.ok) << d.erreur;
    EXPECT_NEAR(d.pente, c.pente, 1e-12);
    EXPECT_NEAR(d.ordonnee, c.ordonnee, 1e-12);
    EXPECT_NEAR(d.r2, c.r2, 1e-9);
    // Repeated concentrations still count one standard each, so the "repetes" case reports 5.
    EXPECT_EQ(d.etalons, static_cast<int>(c.etalons.size()));
  }
}

TEST(Etalonnage, DroitesRefusees) {
  struct Cas {
    const char* nom;
    std::vector<TEtalon> etalons;
    TModeleDroite modele;
    const char* message;
  };
  // Three readings at the same concentration still make one concentration, so they are refused in
  // both models; a flat set of readings is refused for its zero slope. Only a fragment of the
  // message is checked.
  const std::vector<Cas> cas = {
      {"aucun", {}, TModeleDroite::ParOrigine, "deux concentrations"},
      {"uneConcentration", {{2, 0.4}, {2, 0.41}, {2, 0.39}}, TModeleDroite::ParOrigine, "deux concentrations"},
      {"uneConcentrationOrdonnee", {{2, 0.4}, {2, 0.41}}, TModeleDroite::AvecOrdonnee, "deux concentrations"},
      {"penteNulleOrigine", {{1, 0}, {2, 0}}, TModeleDroite::ParOrigine, "pente"},
      {"penteNulleOrdonnee", {{1, 0.3}, {2, 0.3}, {3, 0.3}}, TModeleDroite::AvecOrdonnee, "pente"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TDroiteEtalonnage d = AjusteDroite(c.etalons, c.modele);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.erreur.find(c.message), std::string::npos) << d.erreur;
  }
}

TEST(Etalonnage, ConcentrationsEtGamme) {
  const std::vector<TEtalon> etalons{{1, 0.25}, {2, 0.45}, {3, 0.65}, {4, 0.85}};
  const TDroiteEtalonnage d = AjusteDroite(etalons, TModeleDroite::AvecOrdonnee);
  ASSERT_TRUE(d.ok);
  EXPECT_DOUBLE_EQ(d.absorbanceMini, 0.25);
  EXPECT_DOUBLE_EQ(d.absorbanceMaxi, 0.85);
  struct Cas {
    double absorbance, concentration;
    bool horsGamme;
  };
  // On A = 0.2c + 0.05: 0.55 gives (0.55 − 0.05) / 0.2 = 2.5. The standards' own extremes, 0.25
  // and 0.85, are inside the range. 0.95 gives 4.5 and is flagged, and so is 0.05, which gives 0.
  for (const Cas& c : {Cas{0.55, 2.5, false}, Cas{0.25, 1, false}, Cas{0.85, 4, false}, Cas{0.95, 4.5, true},
                       Cas{0.05, 0, true}}) {
    SCOPED_TRACE(c.absorbance);
    const TConcentration r = ConcentrationInconnue(d, c.absorbance);
    EXPECT_NEAR(r.concentration, c.concentration, 1e-12);
    EXPECT_EQ(r.horsGamme, c.horsGamme);
  }
  EXPECT_STREQ(kHorsGamme, "hors de la gamme étalonnée");
}

}  // namespace
