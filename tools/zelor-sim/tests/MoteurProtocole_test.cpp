/*
 * Tests the protocol engine by feeding it bytes at explicit instants and reading back the events
 * it produces. A TBanc wraps one engine. From each batch of events it concatenates the reply bytes
 * in order and records log lines, disconnection and cancelled sends. Table-driven command cases
 * each run twice, whole and one byte per call, so the replies cannot depend on how reads are
 * split. Further tests cover the log, overlong lines, the cuvette switch, monochromator timing
 * with an explicit busy period, every injected fault, busy babbling and disconnection after N
 * commands.
 */
#include "tools/zelor-sim/MoteurProtocole.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Far from the clock's epoch, so "before the first move" is well defined.
const TInstant kT0 = TInstant{} + 1h;

// Fast mode, a fixed seed and no noise, so replies come out at once and are deterministic.
TSimOptions Rapide() {
  TSimOptions o;
  o.rapide = true;
  o.graine = 7;
  o.bruit = 0;
  return o;
}

// Feeds bytes and collects what the instrument sends back, in order.
struct TBanc {
  explicit TBanc(const TSimOptions& o = Rapide()) : moteur(o) {}

  // With octetParOctet each byte is a separate Recoit call at the same instant, which tests
  // reassembly of split input.
  QByteArray Envoie(QByteArrayView octets, TInstant t = kT0, bool octetParOctet = false) {
    if (octetParOctet)
      for (char c : octets) moteur.Recoit(QByteArrayView(&c, 1), t);
    else
      moteur.Recoit(octets, t);
    return Releve();
  }
  // Moves time forward without input, so due events such as a delayed acknowledgement or a busy
  // babble come out.
  QByteArray Avance(TInstant t) {
    moteur.Avance(t);
    return Releve();
  }
  // Drains the pending events once; calling it again without new input or time yields nothing.
  QByteArray Releve() {
    QByteArray sortie;
    for (const TEvenementSim& e : moteur.PrendEvenements()) {
      if (e.genre == TEvenementSim::Genre::Reponse) sortie += e.octets;
      if (e.genre == TEvenementSim::Genre::Journal) journal.append(e.octets);
      if (e.genre == TEvenementSim::Genre::Deconnecte) deconnecte = true;
      if (e.genre == TEvenementSim::Genre::AnnuleEnvoi) ++annulations;
    }
    return sortie;
  }

  TMoteurProtocole moteur;
  QByteArrayList journal;
  bool deconnecte = false;
  int annulations = 0;
};

struct TCasCommande {
  const char* nom;
  QByteArray entree;
  QByteArray sortie;
};

// Replies are STX, text, X, ETX, or a lone 0x06 acknowledgement. In the table, 499.6 rounds to
// 500, 5.5E2 reads as 550, 9999 stops at 2000, and "@" drops a partial line. Unknown, lowercase or
// malformed commands get no reply.
const TCasCommande kCommandes[] = {
    {"status", "?RPS\r", "\x02RPSONX\x03"},
    {"opening_status_after_reset", "@?RPS\r", "\x02RPSONX\x03"},
    {"serial_number", "?RPTN\r", "\x02RPTN12345X\x03"},
    {"name", "?RPTi\r", "\x02RPTiZELOR 1000X\x03"},
    {"version", "?RPTV\r", "\x02RPTV2.10X\x03"},
    {"lowest", "?RPTl\r", "\x02RPTl190X\x03"},
    {"highest", "?RPTu\r", "\x02RPTu1100X\x03"},
    {"current", "?RPTL\r", "\x02RPTL500X\x03"},
    {"goto_then_current", "?GTO650.0\r?RPTL\r", "\x06\x02RPTL650X\x03"},
    {"goto_rounds_position", "?GTO499.6\r?RPTL\r", "\x06\x02RPTL500X\x03"},
    {"goto_exponent_form", "?GTO5.5E2\r?RPTL\r", "\x06\x02RPTL550X\x03"},
    {"goto_beyond_mechanics_stops", "?GTO9999\r?RPTL\r", "\x06\x02RPTL2000X\x03"},
    {"display_nm_padded", "?RNGnm  \r", "\x06"},
    {"display_abs_padded", "?RNGA   \r", "\x06"},
    {"display_transmittance", "?RNG%T\r", "\x06"},
    {"auto_zero", "?AZO\r", "\x06"},
    {"crlf_line_end", "?RPS\r\n?RPTV\r", "\x02RPSONX\x03\x02RPTV2.10X\x03"},
    {"reset_drops_partial", "?RPT@?RPS\r", "\x02RPSONX\x03"},
    {"reset_alone", "@", ""},
    {"no_reply_before_cr", "?RPS", ""},
    {"unknown", "?FOO\r", ""},
    {"lowercase_is_another_command", "?rps\r", ""},
    {"goto_without_number", "?GTOabc\r", ""},
    {"goto_empty", "?GTO\r", ""},
    {"control_line_not_answered", "!CUVE SAMPLE\r!STATS\r", ""},
    {"empty_line", "\r", ""},
};

class CommandeTest : public testing::TestWithParam<TCasCommande> {};

TEST_P(CommandeTest, ReplyBytesWholeAndBytewise) {
  const TCasCommande& cas = GetParam();
  TBanc entier, detail;
  EXPECT_EQ(entier.Envoie(cas.entree), cas.sortie);
  EXPECT_EQ(detail.Envoie(cas.entree, kT0, true), cas.sortie);
}

INSTANTIATE_TEST_SUITE_P(Protocole, CommandeTest, testing::ValuesIn(kCommandes),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Moteur, AbsorbanceReplyHasFourDecimalsOfTheModel) {
  TBanc banc;
  const QByteArray r = banc.Envoie("?GTO260.0\r?RPTA\r");
  // Rapide leaves the cuvette at Blanc, so the reading is the solvent alone.
  const double attendu = TModeleSpectre::Solvant(260);
  EXPECT_EQ(r, "\x06\x02RPTA" + QByteArray::number(attendu, 'f', 4) + "X\x03");
}

TEST(Moteur, LogLinesConcatenateToTheExactBytesReceived) {
  TBanc banc;
  banc.Envoie("@?RPS\r?GT@?FOO\r");
  // The partial line cut by "@" is logged as received, with "@" escaped as \x40. The bytes total 1
  // + 5 + 4 + 5 = 15. Only ?RPS and ?FOO count as commands.
  const QByteArrayList attendu = {R"(RX "\x40")", R"(RX "?RPS\r")", R"(RX "?GT\x40")", R"(RX "?FOO\r")",
                                  R"(IGNORE "?FOO")"};
  EXPECT_EQ(banc.journal, attendu);
  EXPECT_EQ(banc.moteur.OctetsRecus(), 15u);
  EXPECT_EQ(banc.moteur.Commandes(), 2u);
}

TEST(Moteur, OverlongLineIsDroppedAndTheNextCommandStillWorks) {
  TBanc banc;
  EXPECT_EQ(banc.Envoie(QByteArray(300, 'Z') + "\r?RPS\r"), "\x02RPSONX\x03");
}

TEST(Moteur, CuvetteControlSwitchesTheReading) {
  TBanc banc;
  const QByteArray blanc = banc.Envoie("?GTO260\r?RPTA\r");
  const QByteArray echantillon = banc.Envoie("!CUVE SAMPLE\r?RPTA\r");
  // Switching here returns the engine to the blank, so the next reading must equal the first one.
  banc.moteur.BasculeCuvette();
  // mid(1) drops the 0x06 of the go-to, leaving the reading alone.
  EXPECT_NE(blanc.mid(1), echantillon);
  EXPECT_EQ(banc.Envoie("?RPTA\r"), blanc.mid(1));
  EXPECT_EQ(banc.moteur.Cuvette(), TCuvette::Blanc);
}

// The monochromator on a synthetic clock: 0.5 ms per nm, 100 ms of busy
// status after arrival.
class Monochromateur : public testing::Test {
 protected:
  static TSimOptions Options() {
    TSimOptions o = Rapide();
    o.rapide = false;
    o.msParNm = 0.5;
    o.busyMs = 100;
    return o;
  }
  TBanc banc{Options()};
};

TEST_F(Monochromateur, AcknowledgesOnArrivalAndStaysBusyAfterwards) {
  // 100 nm at 0.5 ms/nm takes 50 ms, so at 25 ms the motor is at 550. Busy lasts 100 ms after
  // arrival, that is until 150 ms.
  EXPECT_EQ(banc.Envoie("?GTO600.0\r", kT0), "");  // 100 nm: 50 ms
  EXPECT_EQ(banc.moteur.ProchaineEcheance(), kT0 + 50ms);
  EXPECT_EQ(banc.Envoie("?RPS\r", kT0 + 10ms), "\x02RPSBUSYX\x03");
  EXPECT_EQ(banc.Envoie("?RPTL\r", kT0 + 25ms), "\x02RPTL550X\x03");
  EXPECT_EQ(banc.Avance(kT0 + 49ms), "");
  EXPECT_EQ(banc.Avance(kT0 + 50ms), "\x06");
  EXPECT_EQ(banc.Avance(kT0 + 60ms), "");  // once only
  EXPECT_EQ(banc.Envoie("?RPS\r", kT0 + 149ms), "\x02RPSBUSYX\x03");
  EXPECT_EQ(banc.Envoie("?RPS\r", kT0 + 150ms), "\x02RPSONX\x03");
}

// At 20 ms the motor is at 540. Going back 40 nm takes 20 ms, so the acknowledgement comes at 40
// ms, and nothing comes at the first target's 50 ms.
TEST_F(Monochromateur, NewTargetDuringAMoveStartsFromWhereTheMotorIs) {
  banc.Envoie("?GTO600\r", kT0);
  banc.Envoie("?GTO500\r", kT0 + 20ms);  // at 540 nm: 40 nm back, 20 ms
  EXPECT_EQ(banc.Avance(kT0 + 39ms), "");
  EXPECT_EQ(banc.Avance(kT0 + 40ms), "\x06");
  EXPECT_EQ(banc.Avance(kT0 + 60ms), "");
}

TEST_F(Monochromateur, ResetForgetsThePendingAcknowledgementButNotTheMove) {
  banc.Envoie("?GTO600\r", kT0);
  banc.Envoie("@", kT0 + 10ms);
  // The reset emits one cancel-send event. The motor still reaches 600 and no acknowledgement
  // follows.
  EXPECT_EQ(banc.annulations, 1);
  EXPECT_EQ(banc.Avance(kT0 + 100ms), "");
  EXPECT_EQ(banc.Envoie("?RPTL\r", kT0 + 100ms), "\x02RPTL600X\x03");
}

TEST_F(Monochromateur, GotoToTheCurrentWavelengthIsAcknowledgedAtOnce) {
  EXPECT_EQ(banc.Envoie("?GTO500.0\r", kT0), "\x06");
}

TEST(Moteur, FastModeHasNoMotorTime) {
  TSimOptions o = Rapide();
  // The 1000 ms per nm is ignored in fast mode, so the acknowledgement and ON status come at once.
  o.msParNm = 1000;
  TBanc banc(o);
  EXPECT_EQ(banc.Envoie("?GTO1000\r?RPS\r"), "\x06\x02RPSONX\x03");
}

struct TCasDefaut {
  const char* nom;
  void (*regle)(TSimOptions&);
  // Checks the bytes sent for "?RPTN" twice, then "?GTO600", "?RPS".
  void (*verifie)(const QByteArray& sortie);
};

const QByteArray kNumero = "\x02RPTN12345X\x03";

// Printable ASCII without space, which garbling must keep.
bool EstImprimable(char c) {
  return c >= 33 && c <= 126;
}

const TCasDefaut kDefauts[] = {
    {"silent", [](TSimOptions& o) { o.silencieux = true; }, [](const QByteArray& s) { EXPECT_EQ(s, ""); }},
    {"no_etx", [](TSimOptions& o) { o.sansEtx = true; },
     [](const QByteArray& s) { EXPECT_EQ(s, "\x02RPTN12345X\x02RPTN12345X\x06\x02RPSONX"); }},
    {"truncate_every_2", [](TSimOptions& o) { o.tronqueTous = 2; },
     [](const QByteArray& s) {
       // The second ?RPTN reply is cut, missing at least its last two bytes. The acknowledgement
       // and the status that follow are whole.
       ASSERT_TRUE(s.startsWith(kNumero));
       const QByteArray coupee = s.mid(kNumero.size(), s.indexOf('\x06') - kNumero.size());
       EXPECT_TRUE(kNumero.startsWith(coupee) && coupee.size() < kNumero.size() - 1) << coupee.toStdString();
       EXPECT_TRUE(coupee.startsWith('\x02'));
       EXPECT_TRUE(s.endsWith("\x06\x02RPSONX\x03"));
     }},
    {"garble_always", [](TSimOptions& o) { o.probaAltere = 1; },
     [](const QByteArray& s) {
       // Two 12-byte replies, a 1-byte acknowledgement and the 8-byte status make 33: garbling
       // changes bytes but never the length.
       ASSERT_EQ(s.size(), 2 * kNumero.size() + 1 + 8);
       const QByteArray r = s.left(kNumero.size());
       EXPECT_EQ(r.front(), '\x02');
       EXPECT_EQ(r.back(), '\x03');
       int differences = 0;
       for (qsizetype i = 1; i + 1 < r.size(); ++i) {
         EXPECT_TRUE(EstImprimable(r[i]));
         differences += r[i] != kNumero[i];
       }
       EXPECT_EQ(differences, 1);
       // Offset 24, right after the two garbled replies.
       EXPECT_EQ(s[2 * kNumero.size()], '\x06');  // acknowledgements pass unchanged
     }},
    {"answer_replaced", [](TSimOptions& o) { o.reponsesForcees.insert("?RPTN", "RPTV2.10"); },
     [](const QByteArray& s) { EXPECT_EQ(s, "\x02RPTV2.10X\x03\x02RPTV2.10X\x03\x06\x02RPSONX\x03"); }},
};

class DefautTest : public testing::TestWithParam<TCasDefaut> {};

TEST_P(DefautTest, RepliesCarryTheFault) {
  TSimOptions o = Rapide();
  GetParam().regle(o);
  TBanc banc(o);
  GetParam().verifie(banc.Envoie("?RPTN\r?RPTN\r?GTO600\r?RPS\r"));
}

INSTANTIATE_TEST_SUITE_P(Defauts, DefautTest, testing::ValuesIn(kDefauts),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Moteur, BabblesBusyInsteadOfAcknowledgingUntilAReset) {
  TSimOptions o = Rapide();
  o.bavardMs = 500;
  TBanc banc(o);
  EXPECT_EQ(banc.Envoie("?GTO600\r"), "");
  // At a 500 ms period, 1200 ms holds two babbles (at 500 and 1000 ms), and the next one is due at
  // 1500 ms. The reset at 1300 ms stops them and leaves no due time.
  EXPECT_EQ(banc.Avance(kT0 + 1200ms), "\x02RPSBUSYX\x03\x02RPSBUSYX\x03");
  EXPECT_EQ(banc.moteur.ProchaineEcheance(), kT0 + 1500ms);
  EXPECT_EQ(banc.Envoie("@", kT0 + 1300ms), "");
  EXPECT_EQ(banc.Avance(kT0 + 5s), "");
  EXPECT_FALSE(banc.moteur.ProchaineEcheance());
}

TEST(Moteur, DisconnectsAfterTheNthCommandAndThenHearsNothing) {
  TSimOptions o = Rapide();
  o.deconnecteApres = 2;
  TBanc banc(o);
  EXPECT_EQ(banc.Envoie("?RPS\r!CUVE SAMPLE\r"), "\x02RPSONX\x03");
  EXPECT_FALSE(banc.deconnecte);  // control lines are not instrument commands
  // ?RPS is command 1 and the control line does not count, so ?RPTV is command 2. It is answered,
  // then the line goes; the last ?RPS is neither answered nor counted.
  EXPECT_EQ(banc.Envoie("?RPTV\r?RPS\r"), "\x02RPTV2.10X\x03");
  EXPECT_TRUE(banc.deconnecte);
  EXPECT_EQ(banc.moteur.Commandes(), 2u);
}

}  // namespace
