/*
 * Unit tests of the kinetics model: decoding the instrument's replies, times relative to the first
 * reply with the blank subtracted, where a baseline covers, the reading planning grid, the initial
 * slope and the first-order fit. Modele and Serie build synthetic series with seeded Gaussian
 * noise, so each fit test sees the same data on every run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "measure/AjustementCinetique.h"
#include "measure/Cinetique.h"
#include "measure/PlanningLectures.h"
#include "measure/Tables.h"
#include "measure/tests/FauxPilote.h"

namespace {

// A fitted value agrees with the model within this many standard errors.
constexpr double kEcartsTypesAdmis = 4;
// A fixed seed keeps the noise identical between runs, so the tolerances below never depend on
// chance.
constexpr unsigned kGraine = 20261213;

struct Modele {
  double a0, aInfini, k;
  // A(t) = A∞ + (A0 − A∞)·e^(−kt): it equals a0 at t = 0 and tends to aInfini.
  double operator()(double t) const { return aInfini + (a0 - aInfini) * std::exp(-k * t); }
};

// Reading i is at t = i·pas; with bruit 0 no random numbers are drawn and the values are exact.
std::vector<TLectureCinetique> Serie(const Modele& m, int n, double pas, double bruit, unsigned graine = kGraine) {
  std::mt19937 gen(graine);
  std::normal_distribution<double> normale(0, bruit);
  std::vector<TLectureCinetique> l;
  for (int i = 0; i < n; ++i) {
    const double t = i * pas;
    l.push_back({t, m(t) + (bruit > 0 ? normale(gen) : 0)});
  }
  return l;
}

// Replies that are not numbers decode as missing, never as 0; a negative number is still a valid
// reading.
TEST(Cinetique, LecturesDecodeesCommeLeBalayageManquantesJamaisZero) {
  TFauxPilote pilote;
  struct Cas {
    std::string reponse;
    std::optional<double> attendu;
  };
  for (const Cas& c : {Cas{"0.5120", 0.512}, Cas{"-0.0100", -0.01}, Cas{"UNDER", std::nullopt},
                       Cas{"OVER", std::nullopt}, Cas{"***", std::nullopt}, Cas{"", std::nullopt},
                       Cas{"INF!", std::nullopt}}) {
    SCOPED_TRACE(c.reponse);
    const std::optional<double> v = LectureDeReponse(pilote, c.reponse);
    ASSERT_EQ(v.has_value(), c.attendu.has_value());
    if (c.attendu) {
      EXPECT_DOUBLE_EQ(*v, *c.attendu);
    }
  }
}

TEST(Cinetique, TempsDepuisLaPremiereReponseEtBlancRetranche) {
  TCinetique c(500);
  std::vector<double> blanc(NbCases, ValeurIndefinie);
  blanc[500] = 0.1;
  EXPECT_FALSE(c.FixeBlancLigneDeBase(blanc, 600, 800));  // not covered
  EXPECT_EQ(c.Blanc().source, TSourceBlanc::Aucun);
  ASSERT_TRUE(c.FixeBlancLigneDeBase(blanc, 400, 800));
  EXPECT_EQ(c.Blanc().source, TSourceBlanc::LigneDeBase);
  c.AjouteLecture(1000.25, 0.6);
  c.AjouteLecture(1001.25, std::nullopt);
  c.FixeBlancZero(0.2);
  EXPECT_EQ(c.Blanc().source, TSourceBlanc::LectureZero);
  c.AjouteLecture(1002.5, 0.6);
  ASSERT_EQ(c.Lectures().size(), 3u);
  EXPECT_DOUBLE_EQ(c.Lectures()[0].t, 0);
  EXPECT_DOUBLE_EQ(*c.Lectures()[0].absorbance, 0.5);
  EXPECT_DOUBLE_EQ(c.Lectures()[1].t, 1);
  EXPECT_FALSE(c.Lectures()[1].absorbance);
  EXPECT_DOUBLE_EQ(c.Lectures()[2].t, 2.25);
  EXPECT_DOUBLE_EQ(*c.Lectures()[2].absorbance, 0.4);
  EXPECT_EQ(c.NbValides(), 2);
}

// Bounds work in either order; an undefined cell at 450 or a wavelength past 800 gives no blank.
TEST(Cinetique, BlancDeLaLigneDeBaseSeulementOuElleCouvre) {
  std::vector<double> blanc(NbCases, 0.05);
  blanc[450] = ValeurIndefinie;
  EXPECT_EQ(BlancDeLigneDeBase(blanc, 400, 800, 500), 0.05);
  EXPECT_EQ(BlancDeLigneDeBase(blanc, 800, 400, 500), 0.05);
  EXPECT_FALSE(BlancDeLigneDeBase(blanc, 400, 800, 450));
  EXPECT_FALSE(BlancDeLigneDeBase(blanc, 400, 800, 801));
  EXPECT_FALSE(BlancDeLigneDeBase(blanc, 0, 2000, 1500));
}

// Each start is compared with the planned time: a start close to it keeps the grid (0.515 against
// 0.5 gives 1.0 next), while a late one restarts the grid from the actual start (2.7 against 2
// gives 4.7, then 6.7).
TEST(PlanningLectures, GrilleFixeRetardNonRattrape) {
  struct Cas {
    const char* nom;
    double intervalle;
    std::vector<double> debuts;   // when each reading actually started
    std::vector<double> prevues;  // planned start of the reading after each
  };
  const std::vector<Cas> cas = {
      {"aLHeure", 2, {0, 2, 4}, {2, 4, 6}},
      // Timer jitter within the tolerance must not make the grid drift.
      {"gigueTolere", 0.5, {0.01, 0.515, 1.019}, {0.5, 1.0, 1.5}},
      // A late reading moves the grid; the next ones are not squeezed.
      {"retard", 2, {0, 2.7, 4.7, 6.7}, {2, 4.7, 6.7, 8.7}},
      {"retardPuisALHeure", 1, {0, 1.5, 2.5}, {1, 2.5, 3.5}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TPlanningLectures p(c.intervalle, 0.1);
    EXPECT_EQ(p.Prevue(), 0);
    for (std::size_t i = 0; i < c.debuts.size(); ++i) {
      p.LectureCommencee(c.debuts[i]);
      EXPECT_NEAR(p.Prevue(), c.prevues[i], 1e-12) << "lecture " << i;
    }
  }
}

// 600 × 11 / 9600 = 0.6875 s per exchange, longer than 0.5 s but not 2 s. Each start is then
// already past the planned time, so the next planned time is always the start plus 0.5.
TEST(PlanningLectures, IntervalleTropCourtSignaleEtLecturesAuPlusVite) {
  // 9600 baud, 7 data bits, parity, 2 stop bits: 11 bits a character.
  const double echange = DureeTransmission(9600, 7, true, 2, 600);
  EXPECT_NEAR(echange, 600 * 11 / 9600.0, 1e-12);
  TPlanningLectures court(0.5, echange);
  EXPECT_TRUE(court.IntervalleTropCourt());
  EXPECT_FALSE(TPlanningLectures(2, echange).IntervalleTropCourt());
  // Each reading ends after the next planned time: the next starts at once,
  // one interval after the late start, never earlier.
  double debut = 0;
  for (int i = 0; i < 5; ++i) {
    court.LectureCommencee(debut);
    EXPECT_DOUBLE_EQ(court.Prevue(), debut + 0.5);
    debut += echange;
  }
}

// The points lie on A = 0.1 + 0.02t for t = 0…10, with t = 3 missing and t = 11 outside the
// window: 10 points, slope 0.02, intercept 0.1 and no scatter.
TEST(PenteInitiale, FenetreEtManquantes) {
  std::vector<TLectureCinetique> l;
  for (int i = 0; i <= 10; ++i) l.push_back({double(i), 0.1 + 0.02 * i});
  l[3].absorbance.reset();
  l.push_back({11, 5.0});  // outside the window: must not count
  const TPenteInitiale p = PenteInitiale(l, 10, 0);
  ASSERT_TRUE(p.ok) << p.erreur;
  EXPECT_NEAR(p.pente, 0.02, 1e-12);
  EXPECT_NEAR(p.ordonnee, 0.1, 1e-12);
  EXPECT_EQ(p.points, 10);
  EXPECT_NEAR(p.ecartType, 0, 1e-9);

  // The window 2.5–3.5 holds only the missing reading at t = 3, so there are fewer than two
  // measurements.
  const TPenteInitiale un = PenteInitiale(l, 2.5, 3.5);  // only the missing reading
  EXPECT_FALSE(un.ok);
  EXPECT_NE(un.erreur.find("deux mesures"), std::string::npos);
}

// The fitted k must lie within 4 standard errors of the model; that error must be under 20 % of k,
// and the residual RMS within 30 % of the 0.003 noise.
TEST(AjustementPremierOrdre, RetrouveKAvecBruit) {
  struct Cas {
    const char* nom;
    Modele m;
    int n;
    double pas;
  };
  const std::vector<Cas> cas = {
      {"decroissance", {1.2, 0.15, 0.02}, 120, 1.0},
      {"montee", {0.05, 0.9, 0.005}, 200, 2.0},
      // A run that stops before the half-life: the start value of k comes
      // from the span.
      {"debutSeulement", {1.0, 0.2, 0.001}, 60, 5.0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const double bruit = 0.003;
    const TAjustementPremierOrdre r = AjustePremierOrdre(Serie(c.m, c.n, c.pas, bruit));
    ASSERT_TRUE(r.ok) << r.erreur;
    EXPECT_GT(r.ecartTypeK, 0);
    EXPECT_NEAR(r.k, c.m.k, kEcartsTypesAdmis * r.ecartTypeK);
    EXPECT_LT(r.ecartTypeK, c.m.k * 0.2);
    EXPECT_NEAR(r.demiVie, std::log(2) / r.k, 1e-9);
    EXPECT_NEAR(r.rmsResidus, bruit, bruit * 0.3);
    EXPECT_EQ(r.points, c.n);
  }
}

// Without noise the fit is exact to 1e-6; removing 4 of the 40 readings leaves 36 points.
TEST(AjustementPremierOrdre, SansBruitExactEtManquantesIgnorees) {
  const Modele m{0.9, 0.1, 0.05};
  std::vector<TLectureCinetique> l = Serie(m, 40, 1.5, 0);
  for (int i : {0, 7, 8, 20}) l[std::size_t(i)].absorbance.reset();
  const TAjustementPremierOrdre r = AjustePremierOrdre(l);
  ASSERT_TRUE(r.ok) << r.erreur;
  EXPECT_NEAR(r.k, m.k, 1e-6);
  EXPECT_NEAR(r.a0, m.a0, 1e-6);
  EXPECT_NEAR(r.aInfini, m.aInfini, 1e-6);
  EXPECT_EQ(r.points, 36);
}

// Empty input and only 3 valid readings out of 6 fall under the minimum of 4; flat data shows no
// change, and growth that speeds up has no first-order limit.
TEST(AjustementPremierOrdre, Refus) {
  struct Cas {
    const char* nom;
    std::vector<TLectureCinetique> lectures;
    const char* message;
  };
  std::vector<TLectureCinetique> troisValides = Serie({1, 0, 0.1}, 6, 1, 0);
  for (int i : {1, 3, 5}) troisValides[std::size_t(i)].absorbance.reset();
  std::vector<TLectureCinetique> plat;
  for (int i = 0; i < 10; ++i) plat.push_back({double(i), 0.5});
  std::vector<TLectureCinetique> explosion;  // grows faster and faster: no first-order approach to a limit
  for (int i = 0; i < 40; ++i) explosion.push_back({double(i), 0.1 * std::exp(0.05 * i)});
  const std::vector<Cas> cas = {
      {"vide", {}, "au moins 4"},
      {"croissanceExponentielle", explosion, "premier ordre"},
      {"troisValides", troisValides, "au moins 4"},
      {"aucuneEvolution", plat, "aucune évolution"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const TAjustementPremierOrdre r = AjustePremierOrdre(c.lectures);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.erreur.find(c.message), std::string::npos) << r.erreur;
  }
}

}  // namespace
