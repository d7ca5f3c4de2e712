#include "measure/SuiviCinetique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "measure/Tables.h"
#include "measure/tests/FauxPilote.h"

namespace {

long Compte(const std::vector<std::string>& journal, const std::string& ligne) {
  return std::count(journal.begin(), journal.end(), ligne);
}

constexpr int Lambda = 520;
constexpr double Debut = 10;  // the clock's value when a run starts: any origin

class SuiviCinetiqueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reglages.AckCommande = TFauxPilote::Ack;
    reglages.FinMessage = TFauxPilote::Etx;
    pilote.lambdaInitial = 500;
    blanc.fill(ValeurIndefinie);
    suivi.Horloge = [this] { return maintenant; };
    suivi.Programme = [this](std::optional<double> dans) { programmes.push_back(dans); };
    suivi.SurLecture = [this](const std::string& pourquoi) { pourquois.push_back(pourquoi); };
    suivi.LigneDeBase = [this] {
      return avecLigneDeBase ? std::span<const double>(blanc) : std::span<const double>();
    };
    suivi.FormActivate(reglages);
  }

  TParametresCinetique Parametres(double intervalle, std::optional<int> nombre, double echange = 0.01) const {
    TParametresCinetique p;
    p.lambda = Lambda;
    p.intervalle = intervalle;
    p.nombre = nombre;
    p.dureeEchange = echange;
    return p;
  }

  // The instrument's reply arrives at `instant`.
  void Repond(double instant) {
    maintenant = instant;
    pilote.Pompe(suivi);
  }

  // The timer of the next reading runs out at `instant`.
  void Echeance(double instant) {
    maintenant = instant;
    suivi.Echeance();
  }

  TReglages reglages;
  TFauxPilote pilote;
  TSuiviCinetique suivi{pilote};
  double maintenant = Debut;
  std::vector<std::optional<double>> programmes;
  std::vector<std::string> pourquois;
  std::array<double, NbCases> blanc{};
  bool avecLigneDeBase = false;
};

TEST_F(SuiviCinetiqueTest, ReadingsStampedAtTheirReplyOnTheGridALateOneMovesIt) {
  suivi.Demarre(Parametres(1.0, 4));
  EXPECT_EQ(pilote.gotos, std::vector<int>{Lambda});
  EXPECT_EQ(Compte(pilote.journal, "ABS"), 0);  // not before the instrument got there
  // At the wavelength: the first reading goes out at once, its reply comes.
  Repond(Debut);
  EXPECT_EQ(Compte(pilote.journal, "ABS"), 1);
  ASSERT_EQ(programmes.size(), 1u);
  EXPECT_NEAR(*programmes.back(), 1.0, 1e-9);

  Echeance(Debut + 1.0);
  Repond(Debut + 1.1);
  EXPECT_NEAR(*programmes.back(), 0.9, 1e-9);  // planned at 2 s

  // The timer ran late: the grid moves, the next reading is one interval
  // after this one, not squeezed in.
  Echeance(Debut + 2.5);
  Repond(Debut + 2.6);
  EXPECT_NEAR(*programmes.back(), 0.9, 1e-9);  // planned at 3.5 s

  Echeance(Debut + 3.5);
  Repond(Debut + 3.55);
  EXPECT_EQ(suivi.FinCourse(), TSuiviCinetique::Fin::Terminee);
  EXPECT_EQ(Compte(pilote.journal, "ABS"), 4);

  const std::vector<TLectureCinetique>& l = suivi.Serie().Lectures();
  ASSERT_EQ(l.size(), 4u);
  const std::array<double, 4> attendus = {0, 1.1, 2.6, 3.55};
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_NEAR(l[i].t, attendus[i], 1e-9) << i;
  EXPECT_FALSE(programmes.back().has_value());  // nothing left armed
}

TEST_F(SuiviCinetiqueTest, TimerEndStartsAReadingOnlyWhenDueAndFreeDurationEndsTheRun) {
  TParametresCinetique p = Parametres(1.0, std::nullopt);
  p.duree = 2.0;
  suivi.Demarre(p);
  Repond(Debut);
  // Early: armed again for the rest, nothing sent.
  Echeance(Debut + 0.5);
  EXPECT_EQ(Compte(pilote.journal, "ABS"), 1);
  EXPECT_NEAR(*programmes.back(), 0.5, 1e-9);
  Echeance(Debut + 1.0);
  // A reading is pending: another timer's end changes nothing.
  suivi.Echeance();
  EXPECT_EQ(Compte(pilote.journal, "ABS"), 2);
  Repond(Debut + 1.1);
  Echeance(Debut + 2.0);
  Repond(Debut + 2.1);
  EXPECT_EQ(suivi.Serie().Lectures().size(), 3u);  // at 0, 1 and 2 s
  EXPECT_EQ(suivi.FinCourse(), TSuiviCinetique::Fin::Terminee);
}

TEST_F(SuiviCinetiqueTest, MissingReadingsKeptAsMissing) {
  int rang = 0;
  pilote.lecture = [&rang](int) { return ++rang == 2 ? std::string("UNDER") : std::string("0.5000"); };
  suivi.Demarre(Parametres(1.0, 4));
  Repond(Debut);
  Echeance(Debut + 1.0);
  Repond(Debut + 1.1);
  EXPECT_EQ(pilote.panelAbs, "manquante");
  // No reply: the request's limit runs out; the next reading, due, goes out
  // at once.
  Echeance(Debut + 2.0);
  pilote.evenements.clear();
  maintenant = Debut + 5.0;
  suivi.DelaiDepasse();
  Repond(Debut + 5.1);
  EXPECT_EQ(pilote.panelAbs, "A=0.5");

  const std::vector<TLectureCinetique>& l = suivi.Serie().Lectures();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0].absorbance.has_value());
  EXPECT_FALSE(l[1].absorbance.has_value());
  EXPECT_FALSE(l[2].absorbance.has_value());
  EXPECT_NEAR(l[2].t, 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(*l[3].absorbance, 0.5);
  EXPECT_EQ(suivi.Serie().NbValides(), 2);
  EXPECT_EQ(pourquois, (std::vector<std::string>{"", "UNDER", kPasDeReponse, ""}));
}

TEST_F(SuiviCinetiqueTest, StopOrLostLineKeepsTheReadingsAndSendsNoMore) {
  struct Cas {
    const char* nom;
    void (TSuiviCinetique::*arret)();
    TSuiviCinetique::Fin fin;
  };
  for (const Cas& c : {Cas{"Arrêter", &TSuiviCinetique::Arrete, TSuiviCinetique::Fin::Arretee},
                       Cas{"liaison perdue", &TSuiviCinetique::Coupe, TSuiviCinetique::Fin::LiaisonPerdue}}) {
    SCOPED_TRACE(c.nom);
    pilote.journal.clear();
    pilote.evenements.clear();
    maintenant = Debut;
    suivi.Demarre(Parametres(1.0, 10));
    Repond(Debut);
    Repond(Debut + 0.1);
    Echeance(Debut + 1.0);
    Repond(Debut + 1.1);
    Echeance(Debut + 2.0);  // a reading pending
    (suivi.*c.arret)();
    EXPECT_EQ(suivi.FinCourse(), c.fin);
    EXPECT_FALSE(suivi.EnCours());
    EXPECT_FALSE(programmes.back().has_value());
    Repond(Debut + 2.1);  // its reply comes late: ignored
    suivi.Echeance();
    EXPECT_EQ(suivi.Serie().Lectures().size(), 2u);
    EXPECT_EQ(Compte(pilote.journal, "ABS"), 3);
    EXPECT_TRUE(pilote.actifs.empty());
  }
}

TEST_F(SuiviCinetiqueTest, IntervalShorterThanTheLineReadingsFollowAtOnce) {
  const double echange = DureeEchangeLecture(300, 7, true, 2, 5);
  EXPECT_NEAR(echange, 11.0 * 20 / 300, 1e-12);
  // Each reply takes one exchange to come.
  pilote.lecture = [this, echange](int) {
    maintenant += echange;
    return std::string("0.5000");
  };
  suivi.Demarre(Parametres(0.5, 3, echange));
  EXPECT_TRUE(suivi.IntervalleTropCourt());
  Repond(Debut);
  EXPECT_EQ(suivi.Serie().Lectures().size(), 3u);
  EXPECT_NEAR(suivi.Serie().Lectures().back().t, 2 * echange, 1e-9);
  EXPECT_TRUE(programmes.empty() || !programmes.back().has_value());
  EXPECT_FALSE(TPlanningLectures(0.5, DureeEchangeLecture(9600, 7, true, 2, 5)).IntervalleTropCourt());
}

TEST_F(SuiviCinetiqueTest, ZeroReplacesTheBaselineBlankAtItsWavelength) {
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::Aucun);
  avecLigneDeBase = true;
  blanc[Lambda] = 0.1;
  blanc[600] = 0.2;
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::LigneDeBase);
  EXPECT_DOUBLE_EQ(suivi.BlancPour(Lambda).valeur, 0.1);

  // A missing blank reading is refused: the baseline stays.
  pilote.lecture = [](int) { return std::string("OVER"); };
  suivi.Zero(Lambda);
  Repond(Debut);
  Repond(Debut);
  EXPECT_EQ(suivi.DernierZero(), TSuiviCinetique::IssueZero::Manquante);
  EXPECT_EQ(suivi.PourquoiZeroManquant(), "OVER");
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::LigneDeBase);

  pilote.lecture = [](int) { return std::string("0.0500"); };
  suivi.Zero(Lambda);
  Repond(Debut);
  EXPECT_EQ(suivi.DernierZero(), TSuiviCinetique::IssueZero::Faite);
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::LectureZero);
  EXPECT_DOUBLE_EQ(suivi.BlancPour(Lambda).valeur, 0.05);
  EXPECT_EQ(suivi.BlancPour(600).source, TSourceBlanc::LigneDeBase);  // read elsewhere: not used there

  pilote.lecture = [](int) { return std::string("0.5500"); };
  suivi.Demarre(Parametres(1.0, 1));
  Repond(Debut);
  Repond(Debut);
  ASSERT_EQ(suivi.Serie().Lectures().size(), 1u);
  EXPECT_NEAR(*suivi.Serie().Lectures()[0].absorbance, 0.5, 1e-12);

  // The line lost while the blank is read: missing, the zero kept.
  suivi.Zero(Lambda);
  EXPECT_EQ(suivi.EtatCourant(), TSuiviCinetique::Etat::Zero);
  suivi.Coupe();
  EXPECT_EQ(suivi.EtatCourant(), TSuiviCinetique::Etat::Repos);
  EXPECT_EQ(suivi.DernierZero(), TSuiviCinetique::IssueZero::Manquante);
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::LectureZero);
  EXPECT_TRUE(pilote.actifs.empty());

  // A new showing drops the session's zero.
  suivi.FormActivate(reglages);
  EXPECT_EQ(suivi.BlancPour(Lambda).source, TSourceBlanc::LigneDeBase);
}

}  // namespace
