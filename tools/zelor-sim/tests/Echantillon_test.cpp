/*
 * Tests the sample's concentration model and how the protocol engine uses it. It checks that the
 * band part of an absorbance scales linearly with concentration while the blank stays solvent
 * only. It checks that a TEchantillon follows first-order kinetics from its start instant, and
 * that a later start or a fixed concentration takes over from it. It also checks that
 * "!CONCENTRATION" and "!REACTION" control lines change the "?RPTA" readings at the time the
 * engine is given. Noise is zeroed and fast mode set, so every expected reply can be rebuilt
 * exactly from the model.
 */
#include "tools/zelor-sim/Echantillon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/zelor-sim/ModeleSpectre.h"
#include "tools/zelor-sim/MoteurProtocole.h"

using namespace std::chrono_literals;

namespace {

// One hour after the clock's epoch, so the -5 s case of the reaction test is still a valid instant
// before the start.
const TInstant kT0 = TInstant{} + 1h;

// Fast mode removes motor time, so a go-to is acknowledged at once (0x06 at 914). The fixed seed
// and zero noise make readings exact. The sample cuvette makes the bands count.
TSimOptions SansBruit() {
  TSimOptions o;
  o.rapide = true;
  o.graine = 3;
  o.bruit = 0;
  o.cuvette = TCuvette::Echantillon;
  return o;
}

// Solvent baseline plus concentration times the band term; the first test checks that this
// composition holds.
double Attendue(double nm, double concentration) {
  return TModeleSpectre::Solvant(nm) + concentration * TModeleSpectre::Bandes(nm);
}

// The reading the instrument gives for an absorbance, noise set to 0.
QByteArray Reponse(double a) {
  // The absorbance to four decimals, framed by STX and ETX, with the same X before ETX as every
  // other expected reply in these tests.
  return "\x02RPTA" + QByteArray::number(a, 'f', 4) + "X\x03";
}

// Only reply bytes are kept, in order; log and other events are dropped, so a control line that is
// not answered yields "".
QByteArray Reponses(TMoteurProtocole& moteur, QByteArrayView commandes, TInstant t) {
  moteur.Recoit(commandes, t);
  QByteArray sortie;
  for (const TEvenementSim& e : moteur.PrendEvenements())
    if (e.genre == TEvenementSim::Genre::Reponse) sortie += e.octets;
  return sortie;
}

TEST(Echantillon, BandsScaleWithTheConcentration) {
  const TModeleSpectre modele(SansBruit());
  for (const double nm : {260.0, 420.0, 640.0, 900.0}) {
    const double solvant = TModeleSpectre::Solvant(nm);
    // The band term at the options' own concentration; the results of the c loop are checked
    // against multiples of it.
    const double bandes = *modele.Absorbance(nm, TCuvette::Echantillon) - solvant;
    for (const double c : {0.0, 0.25, 1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << nm << " nm, c=" << c);
      const double a = *modele.Absorbance(nm, TCuvette::Echantillon, c);
      EXPECT_NEAR(a - solvant, c * bandes, 1e-12);
      // The blank has no sample in it, whatever its concentration.
      EXPECT_EQ(*modele.Absorbance(nm, TCuvette::Blanc, c), solvant);
    }
  }
}

TEST(Echantillon, ReactionFollowsTheFirstOrderLawFromItsStart) {
  constexpr double k = 0.05;
  const struct {
    const char* nom;
    double c0, fin;
  } reactions[] = {{"decroissance", 1.0, 0.2}, {"croissance", 0.1, 1.5}};
  for (const auto& r : reactions) {
    const TEchantillon echantillon(r.c0, TReaction{k, r.fin}, kT0);
    for (const double s : {-5.0, 0.0, 1.0, 13.86, 60.0, 600.0}) {
      SCOPED_TRACE(testing::Message() << r.nom << " t=" << s << " s");
      const TInstant t =
          kT0 + std::chrono::duration_cast<THorloge::duration>(std::chrono::duration<double>(s));
      // With k = 0.05 at 13.86 s, exp(-0.693) is about 0.5, so the decay case reads 0.2 + 0.8 ×
      // 0.5 = 0.6. At or before the start it reads c0.
      const double attendue = s <= 0 ? r.c0 : r.fin + (r.c0 - r.fin) * std::exp(-k * s);
      EXPECT_NEAR(echantillon.Concentration(t), attendue, 1e-9);
    }
  }
}

TEST(Echantillon, NewConcentrationEndsTheReactionAndANewOneStartsFromWhereItIs) {
  TEchantillon echantillon(1, std::nullopt, kT0);
  EXPECT_EQ(echantillon.Concentration(kT0 + 100s), 1);
  // The reaction starts at 10 s from the constant 1 toward 0, so at 20 s it has run 10 s: exp(-1).
  echantillon.Demarre({0.1, 0}, kT0 + 10s);
  const double aMiChemin = std::exp(-0.1 * 10);
  EXPECT_NEAR(echantillon.Concentration(kT0 + 20s), aMiChemin, 1e-9);
  echantillon.Demarre({0.1, 2}, kT0 + 20s);
  // The second reaction starts from the concentration reached at 20 s, not from 1: after 10 s
  // more, 2 + (e^-1 − 2)·e^-1.
  EXPECT_NEAR(echantillon.Concentration(kT0 + 30s), 2 + (aMiChemin - 2) * std::exp(-1.0), 1e-9);
  // A fixed concentration ends the reaction, so the value stays 0.5 at any later time.
  echantillon.FixeConcentration(0.5);
  EXPECT_EQ(echantillon.Concentration(kT0 + 1000s), 0.5);
}

// What the program reads through the line, the noise set to 0.
TEST(Echantillon, ReadingsFollowTheConcentrationAndTheReactionOnTheSimulatorsClock) {
  constexpr double nm = 420;
  // In "reaction", k·t = 0.02 × 50 = 1, which gives 0.1 + 0.9·e^-1. In "reaction_montante", 0.2
  // tends to 1.2 with k = 0.5, so at 2 s the value is 1.2 − e^-1. k = 0 and a negative
  // concentration are refused and leave the default 1.
  const struct {
    const char* nom;
    const char* commandes;  // at kT0
    double secondes;        // when the reading is asked, after kT0
    double concentration;   // the model's at that moment
  } cas[] = {
      {"par_defaut", "", 0, 1},
      {"concentration", "!CONCENTRATION 0.4\r", 0, 0.4},
      {"minuscules", "!concentration 2.5\r", 30, 2.5},
      {"solvant_seul", "!CONCENTRATION 0\r", 0, 0},
      {"reaction_au_depart", "!REACTION k=0.02,fin=0.1\r", 0, 1},
      {"reaction", "!REACTION k=0.02,fin=0.1\r", 50, 0.1 + 0.9 * std::exp(-1.0)},
      {"reaction_montante", "!CONCENTRATION 0.2\r!REACTION fin=1.2, k=0.5\r", 2, 1.2 - std::exp(-1.0)},
      {"reaction_arretee", "!REACTION k=0.02,fin=0.1\r!CONCENTRATION 0.7\r", 50, 0.7},
      {"reaction_incorrecte", "!REACTION k=0,fin=0.1\r", 50, 1},
      {"concentration_incorrecte", "!CONCENTRATION -1\r", 0, 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TMoteurProtocole moteur(SansBruit());
    EXPECT_EQ(Reponses(moteur, "?GTO420\r", kT0), "\x06");
    EXPECT_EQ(Reponses(moteur, c.commandes, kT0), "");  // control lines get no answer
    const TInstant t =
        kT0 + std::chrono::duration_cast<THorloge::duration>(std::chrono::duration<double>(c.secondes));
    // The reading time, not the time of the control line, decides how far the reaction has gone.
    EXPECT_EQ(Reponses(moteur, "?RPTA\r", t), Reponse(Attendue(nm, c.concentration)));
  }
}

TEST(Echantillon, ConcentrationOptionAndOverRange) {
  TSimOptions o = SansBruit();
  o.concentration = 0.5;
  TMoteurProtocole moitie(o);
  EXPECT_EQ(Reponses(moitie, "?GTO260\r?RPTA\r", kT0), "\x06" + Reponse(Attendue(260, 0.5)));
  o.concentration = 5;
  TMoteurProtocole concentre(o);
  // At concentration 5 the absorbance at 260 nm exceeds surGamme, so "OVER" replaces the number.
  EXPECT_EQ(Reponses(concentre, "?GTO260\r?RPTA\r", kT0), "\x06\x02RPTAOVERX\x03");
}

}  // namespace
