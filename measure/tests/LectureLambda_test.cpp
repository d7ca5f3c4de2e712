/*
 * Tests the single-wavelength reader, driven through a fake pilot whose Pompe hands queued
 * instrument events to it. Each reply becomes either a value or a reason, and a move is sent only
 * when the wavelength differs. A reply that arrives after a timeout or a cancel changes nothing.
 * The fixture records every positioned signal, reading and wait change through the reader's
 * callbacks, then activates it with settings that use the fake's acknowledgement and
 * end-of-message codes.
 */
#include "measure/LectureLambda.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "measure/tests/FauxPilote.h"

namespace {

// One SurLecture call: the value is absent when the reply is not a usable reading, and pourquoi
// then holds the reply text or kPasDeReponse.
struct Lecture {
  std::optional<double> brute;
  std::string pourquoi;
};

class LectureLambdaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reglages.AckCommande = TFauxPilote::Ack;
    reglages.FinMessage = TFauxPilote::Etx;
    // The instrument starts at 500 nm, so Deplace(500) below needs no move.
    pilote.lambdaInitial = 500;
    lecteur.SurPositionne = [this] { ++positionne; };
    lecteur.SurLecture = [this](std::optional<double> brute, const std::string& pourquoi) {
      lectures.push_back({brute, pourquoi});
    };
    lecteur.Attente = [this](bool attend) { attentes.push_back(attend); };
    lecteur.FormActivate(reglages);
  }

  TReglages reglages;
  TFauxPilote pilote;
  // Declared after pilote, so the reference it takes is to an already constructed member.
  TLectureLambda lecteur{pilote};
  int positionne = 0;
  std::vector<Lecture> lectures;
  std::vector<bool> attentes;
};

TEST_F(LectureLambdaTest, ReplyDecodedOrMissingWithItsReason) {
  struct Cas {
    std::string reponse;
    std::optional<double> brute;
    std::string pourquoi;
  };
  // A numeric reply gives a value with an empty reason. Status words are kept verbatim as the
  // reason, and an empty reply becomes kPasDeReponse.
  const std::vector<Cas> cas = {
      {"0.4030", 0.4030, ""},
      {"-0.0120", -0.0120, ""},
      {"UNDER", std::nullopt, "UNDER"},
      {"OVER", std::nullopt, "OVER"},
      {"***", std::nullopt, "***"},
      {"", std::nullopt, kPasDeReponse},
      // Decoded as a number, but not a real reading: never a value.
      {"INF!", std::nullopt, "INF!"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse);
    lectures.clear();
    pilote.lecture = [&c](int) { return c.reponse; };
    lecteur.Lit();
    // The reader stays in Lecture until Pompe delivers the reply, and is free again after it.
    EXPECT_EQ(lecteur.EtatCourant(), TLectureLambda::Etat::Lecture);
    pilote.Pompe(lecteur);
    ASSERT_EQ(lectures.size(), 1u);
    EXPECT_EQ(lectures[0].brute.has_value(), c.brute.has_value());
    if (c.brute) {
      EXPECT_DOUBLE_EQ(*lectures[0].brute, *c.brute);
    }
    EXPECT_EQ(lectures[0].pourquoi, c.pourquoi);
    EXPECT_TRUE(lecteur.Libre());
  }
}

TEST_F(LectureLambdaTest, MoveSentOnlyWhenElsewhereAndDoneOnItsAcknowledgement) {
  // At the current wavelength the positioned signal fires at once and no goto is sent.
  lecteur.Deplace(500);
  EXPECT_EQ(positionne, 1);
  EXPECT_TRUE(pilote.gotos.empty());

  lecteur.Deplace(620);
  EXPECT_EQ(positionne, 1);
  EXPECT_EQ(pilote.gotos, std::vector<int>{620});
  // Asked while the move is pending: refused, not queued behind it.
  lecteur.Lit();
  EXPECT_EQ(std::count(pilote.journal.begin(), pilote.journal.end(), "ABS"), 0);
  pilote.Pompe(lecteur);
  EXPECT_EQ(positionne, 2);
  EXPECT_EQ(lecteur.LambdaSpectro(), 620);
  // The wait is switched on for the move and off again when its acknowledgement arrives.
  EXPECT_EQ(attentes, (std::vector<bool>{true, false}));
}

// Runs both endings: a timeout reports one missing reading with kPasDeReponse, while a cancel
// reports nothing.
TEST_F(LectureLambdaTest, LateReplyAfterTimeoutOrCancelChangesNothing) {
  for (const bool annule : {false, true}) {
    SCOPED_TRACE(annule ? "annulée" : "délai dépassé");
    lectures.clear();
    pilote.journal.clear();
    pilote.lecture = [](int) { return std::string("0.5"); };
    lecteur.Lit();
    if (annule) {
      lecteur.Annule();
      EXPECT_TRUE(lectures.empty());
    } else {
      lecteur.DelaiDepasse();
      ASSERT_EQ(lectures.size(), 1u);
      EXPECT_FALSE(lectures[0].brute);
      EXPECT_EQ(lectures[0].pourquoi, kPasDeReponse);
    }
    // The late reply's event reaches a free reader: ignored.
    const std::size_t avant = lectures.size();
    pilote.Pompe(lecteur);
    EXPECT_EQ(lectures.size(), avant);
    // The next request first drops what may still be on its way.
    lecteur.Lit();
    ASSERT_GE(pilote.journal.size(), 2u);
    // DISCARD sits just before the new request's own command in the journal.
    EXPECT_EQ(pilote.journal[pilote.journal.size() - 2], "DISCARD");
    pilote.Pompe(lecteur);
    ASSERT_FALSE(lectures.empty());
    // value_or(-1) turns a missing reading into a failed comparison instead of an exception.
    EXPECT_DOUBLE_EQ(lectures.back().brute.value_or(-1), 0.5);
  }
}

TEST_F(LectureLambdaTest, CancelDeletesTheTriggersSoNoneOutlivesTheDialog) {
  lecteur.Deplace(700);
  lecteur.Annule();
  lecteur.Lit();
  lecteur.Annule();
  // Cancelling a pending move and then a pending read leaves the fake pilot with no registered
  // trigger.
  EXPECT_TRUE(pilote.actifs.empty());
  EXPECT_TRUE(lecteur.Libre());
}

}  // namespace
