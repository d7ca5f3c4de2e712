/*
 * Drives TSuiviEtalonnage through TFauxPilote, whose lecture hook hands out replies in order from
 * a list, and checks what each series leaves behind: the end report passed to SurFin, the mean
 * stored in the chosen row, the commands logged and the moves made. SuiviBanc sets up the usual
 * bench: the instrument starts at 500 nm, a baseline exists only at 520 nm (0.1), and the
 * wavelength is fixed at 520 before any measure. Its Mesure starts a series and then calls Pompe
 * to deliver the replies.
 */
#include "measure/SuiviEtalonnage.h"

#include <gtest/gtest.h>

#include <deque>

#include "measure/tests/FauxPilote.h"
#include "measure/tests/OutilsDialogue.h"

namespace {

struct SuiviBanc {
  explicit SuiviBanc(std::deque<std::string> reponses) : reponses_(std::move(reponses)) {
    pilote.lambdaInitial = 500;
    // Each request takes the next reply from the front; a test must supply at least as many
    // replies as readings it causes, as front() on an empty deque is undefined.
    pilote.lecture = [this](int) {
      std::string r = reponses_.front();
      reponses_.pop_front();
      return r;
    };
    // Only 520 nm has a baseline, so FixeLambda(600) leaves no blank at all.
    suivi.LigneDeBase = [](int lambda) -> std::optional<double> {
      if (lambda == 520) return 0.1;
      return std::nullopt;
    };
    suivi.SurFin = [this](const TFinSerie& f) { fin = f; };
    TReglages r;
    r.MiniL = 190;
    r.MaxiL = 1100;
    suivi.FormActivate(r);
    suivi.FixeLambda(520);
  }

  void Mesure(TCibleMesure cible, int ligne, int n) {
    ASSERT_TRUE(suivi.Mesure(cible, ligne, n));
    pilote.Pompe(suivi);
  }

  TFauxPilote pilote;
  TSuiviEtalonnage suivi{pilote};
  std::optional<TFinSerie> fin;

 private:
  std::deque<std::string> reponses_;
};

TEST(SuiviEtalonnageTest, SeriesAveragesTheRealReadingsMinusTheBlank) {
  struct Cas {
    const char* nom;
    std::deque<std::string> reponses;
    bool ok;
    double moyenne;
    int lectures;
    int manquantes;
    std::string pourquoi;
  };
  // Each case reads three times at row 1. The valid replies always average 0.6 and the 0.1
  // baseline is taken off, so every successful case expects 0.5. Non-numeric or empty replies
  // count as missing, and the expected reason is the text of the last missing one.
  const std::vector<Cas> cas = {
      {"toutes", {"0.5", "0.6", "0.7"}, true, 0.5, 3, 0, ""},
      {"une au-dessous", {"0.5", "UNDER", "0.7"}, true, 0.5, 2, 1, "UNDER"},
      {"sans reponse", {"", "0.6", "***"}, true, 0.5, 1, 2, "***"},
      {"aucune", {"OVER", "", "***"}, false, 0, 0, 3, "***"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SuiviBanc b(c.reponses);
    b.suivi.etalons.resize(2);
    b.Mesure(TCibleMesure::Etalon, 1, 3);
    ASSERT_TRUE(b.fin.has_value());
    EXPECT_EQ(b.fin->ok, c.ok);
    EXPECT_EQ(b.fin->manquantes, c.manquantes);
    EXPECT_EQ(b.fin->pourquoi, c.pourquoi);
    EXPECT_EQ(Compte(b.pilote.journal, "ABS"), 3);
    // Three readings but one move, from 500 nm to 520 nm, for the whole series.
    EXPECT_EQ(b.pilote.gotos, std::vector<int>{520});
    EXPECT_TRUE(b.suivi.Libre());
    EXPECT_FALSE(b.suivi.etalons[0].mesure) << "only the chosen row";
    const auto& m = b.suivi.etalons[1].mesure;
    ASSERT_EQ(m.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_NEAR(m->moyenne, c.moyenne, 1e-12) << "mean 0.6 minus the baseline's 0.1";
    EXPECT_EQ(m->lectures, c.lectures);
  }
}

TEST(SuiviEtalonnageTest, ZeroReplacesTheBaselineUntilTheWavelengthChanges) {
  // Two Zéro readings of 0.04 and 0.05 make a blank of 0.045, and one standard then reads 0.5.
  SuiviBanc b({"0.04", "0.05", "0.5"});
  EXPECT_EQ(b.suivi.Blanc().source, TSourceBlanc::LigneDeBase);
  b.Mesure(TCibleMesure::Zero, 0, 2);
  EXPECT_EQ(b.suivi.Blanc().source, TSourceBlanc::LectureZero);
  EXPECT_NEAR(b.suivi.Blanc().valeur, 0.045, 1e-12);

  b.suivi.etalons.push_back({2.0, {}, 0});
  b.suivi.inconnus.push_back({"x", {}, 0});
  b.Mesure(TCibleMesure::Etalon, 0, 1);
  // 0.5 minus the Zéro blank 0.045, not minus the 0.1 baseline.
  EXPECT_NEAR(b.suivi.etalons[0].mesure->moyenne, 0.455, 1e-12);
  EXPECT_TRUE(b.suivi.AbsorbancesMesurees());

  b.suivi.FixeLambda(600);
  EXPECT_EQ(b.suivi.Blanc().source, TSourceBlanc::Aucun) << "the Zéro reading belonged to 520 nm";
  EXPECT_FALSE(b.suivi.AbsorbancesMesurees());
  EXPECT_EQ(b.suivi.etalons[0].concentration, 2.0) << "concentrations stay";
  // Returning to 520 nm brings the baseline back, not the dropped Zéro reading.
  b.suivi.FixeLambda(520);
  EXPECT_EQ(b.suivi.Blanc().source, TSourceBlanc::LigneDeBase);
}

TEST(SuiviEtalonnageTest, RefusesAMissingRowAndASecondSeries) {
  SuiviBanc b({"0.1", "0.2"});
  // etalons is still empty, so row 0 does not exist; a Zéro asking for zero readings is refused as
  // well.
  EXPECT_FALSE(b.suivi.Mesure(TCibleMesure::Etalon, 0, 1));
  EXPECT_FALSE(b.suivi.Mesure(TCibleMesure::Zero, 0, 0));
  b.suivi.inconnus.resize(1);
  ASSERT_TRUE(b.suivi.Mesure(TCibleMesure::Inconnu, 0, 1));
  EXPECT_FALSE(b.suivi.Mesure(TCibleMesure::Zero, 0, 1)) << "a series runs";
  b.suivi.Annule();
  EXPECT_TRUE(b.suivi.Libre());
  EXPECT_TRUE(b.pilote.actifs.empty());
  b.pilote.Pompe(b.suivi);
  EXPECT_FALSE(b.fin.has_value()) << "a cancelled series ends with nothing";
  EXPECT_FALSE(b.suivi.inconnus[0].mesure);
}

// A port whose triggers cannot be set: the line has failed.
struct PiloteEnPanne : TFauxPilote {
  int permis = 0;  // triggers still granted
  THandle AddMatchTrigger(char octet) override {
    // permis-- > 0 grants the first permis requests: with 0 even the move's trigger fails, with 1
    // the move's trigger is set and the reading's fails; a refused request returns handle 0.
    return permis-- > 0 ? TFauxPilote::AddMatchTrigger(octet) : 0;
  }
};

TEST(SuiviEtalonnageTest, ARequestThatCannotGoOutEndsTheSeries) {
  // Either failure must end the series as interrupted, with no stored mean, and leave the tracker
  // free for a new measure.
  for (int permis : {0, 1}) {
    SCOPED_TRACE(permis);
    PiloteEnPanne pilote;
    pilote.lambdaInitial = 500;
    pilote.permis = permis;  // 1: the move goes out, the reading does not
    TSuiviEtalonnage suivi{pilote};
    std::optional<TFinSerie> fin;
    suivi.SurFin = [&](const TFinSerie& f) { fin = f; };
    suivi.FormActivate(TReglages{});
    suivi.FixeLambda(520);
    suivi.etalons.resize(1);
    EXPECT_TRUE(suivi.Mesure(TCibleMesure::Etalon, 0, 3));
    pilote.Pompe(suivi);
    ASSERT_TRUE(fin.has_value());
    EXPECT_TRUE(fin->interrompue);
    EXPECT_FALSE(fin->ok);
    EXPECT_TRUE(suivi.Libre()) << "a new measure may start";
    EXPECT_FALSE(suivi.etalons[0].mesure);
  }
}

}  // namespace
