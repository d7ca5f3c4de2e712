/*
 * Drives TSimulateur in the test process over pseudo-terminals through TLigneEsclave, then runs
 * the built ZELOR_SIM_EXE binary as a child process through QProcess. In the simulator tests the
 * order is Prepare, Start, open the slave line, talk, then Stop and Attend before reading
 * Statistiques or the log. The binary tests point ZELOR_COMPORTS_FILE at a map file in a temporary
 * folder, then check the COM3 entry, the device file, the log lines written on signals, and that
 * the entry and file are removed at exit. Reply lengths and the byte totals in the log must agree,
 * so they are traced at each check.
 */
#include "tools/zelor-sim/Simulateur.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "tools/zelor-sim/tests/LigneEsclave.h"

namespace {

// A new pseudo-terminal: its master side, and the device of its slave side.
void OuvrePaire(int* maitre, QString* esclave) {
  *maitre = posix_openpt(O_RDWR | O_NOCTTY);
  // An ASSERT here only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test.
  ASSERT_GE(*maitre, 0);
  ASSERT_EQ(grantpt(*maitre), 0);
  ASSERT_EQ(unlockpt(*maitre), 0);
  *esclave = QString::fromLocal8Bit(ptsname(*maitre));
}

// ETX ends a framed reply and ACK is a reply on its own; Echange reads until the byte it is given.
constexpr char kEtx = 3;
constexpr char kAck = 6;
constexpr int kDelaiMs = 10000;

// Returns an empty list when the file cannot be opened; the empty piece after a final newline is
// dropped, so "a\nb\n" gives {"a", "b"}.
QByteArrayList LignesDe(const QString& chemin) {
  QFile f(chemin);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArrayList lignes = f.readAll().split('\n');
  if (!lignes.isEmpty() && lignes.last().isEmpty()) lignes.removeLast();
  return lignes;
}

// Waits, polling, for a condition that another process or thread brings about.
template <typename Condition>
bool AttendQue(Condition condition) {
  // Checks every 10 ms for at most kDelaiMs, and returns false on timeout so the caller's ASSERT
  // fails rather than hanging.
  QDeadlineTimer fin(kDelaiMs);
  while (!condition()) {
    if (fin.hasExpired()) return false;
    QThread::msleep(10);
  }
  return true;
}

struct TCasLigne {
  const char* nom;
  // Changes the options before the simulator is built, since TSimulateur takes them at
  // construction.
  void (*regle)(TSimOptions&);
};

const TCasLigne kLignes[] = {
    {"paced_9600", [](TSimOptions&) {}},
    {"fast", [](TSimOptions& o) { o.rapide = true; }},
    {"chunks_of_3", [](TSimOptions& o) { o.tranche = 3; }},
    {"fast_single_bytes", [](TSimOptions& o) { o.rapide = true, o.tranche = 1; }},
};

class LigneTest : public testing::TestWithParam<TCasLigne> {};

// The program's opening sequence, over the real device, whatever the line.
TEST_P(LigneTest, IdentificationSequence) {
  QTemporaryDir dossier;
  TSimOptions o;
  o.graine = 1;
  o.journal = dossier.filePath("sim.log");
  GetParam().regle(o);
  TSimulateur sim(o);
  QString erreur;
  // CheminEsclave only holds a /dev/pts path once Prepare has succeeded.
  ASSERT_TRUE(sim.Prepare(&erreur)) << erreur.toStdString();
  EXPECT_TRUE(sim.CheminEsclave().startsWith("/dev/pts/"));
  sim.Start();
  TLigneEsclave ligne(sim.CheminEsclave());
  ASSERT_TRUE(ligne.Ouverte());

  const struct {
    QByteArray commande, reponse;
  } sequence[] = {
      {"@?RPS\r", "\x02RPSONX\x03"},          {"?RPTN\r", "\x02RPTN12345X\x03"},
      {"?RPTi\r", "\x02RPTiZELOR 1000X\x03"}, {"?RPTV\r", "\x02RPTV2.10X\x03"},
      {"?RPTl\r", "\x02RPTl190X\x03"},        {"?RPTu\r", "\x02RPTu1100X\x03"},
  };
  // The first command carries a leading '@'; the program sends it as part of its opening sequence.
  for (const auto& pas : sequence) EXPECT_EQ(ligne.Echange(pas.commande, kEtx), pas.reponse);
  // ?GTO answers with a bare ACK, and ?RPTL then reports the position just set.
  EXPECT_EQ(ligne.Echange("?GTO600.0\r", kAck), "\x06");
  EXPECT_EQ(ligne.Echange("?RPTL\r", kEtx), "\x02RPTL600X\x03");

  sim.Stop();
  sim.Attend();
  const TStatistiques s = sim.Statistiques();
  EXPECT_EQ(s.octetsRecus, static_cast<std::uint64_t>(ligne.OctetsEcrits()));
  EXPECT_EQ(s.octetsEnvoyes, static_cast<std::uint64_t>(ligne.OctetsLus()));
  // Eight commands: the six above plus ?GTO and ?RPTL; the '@' does not count as one.
  EXPECT_EQ(s.commandes, 8u);
}

INSTANTIATE_TEST_SUITE_P(Simulateur, LigneTest, testing::ValuesIn(kLignes),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Simulateur, BusyWhileMovingAndTheLogShowsTheExactBytes) {
  QTemporaryDir dossier;
  TSimOptions o;
  o.graine = 1;
  o.msParNm = 4;  // 500 nm to 1000 nm: two seconds of motor
  o.journal = dossier.filePath("sim.log");
  TSimulateur sim(o);
  QString erreur;
  ASSERT_TRUE(sim.Prepare(&erreur)) << erreur.toStdString();
  sim.Start();
  TLigneEsclave ligne(sim.CheminEsclave());

  // Written without reading, so ?RPS reaches the simulator while the motor is still moving; the
  // ACK for ?GTO arrives only after the move, behind the BUSY reply.
  ligne.Ecrit("@?GTO1000.0\r");
  EXPECT_EQ(ligne.Echange("?RPS\r", kEtx), "\x02RPSBUSYX\x03");
  EXPECT_EQ(ligne.LitJusqua(kAck), "\x06");
  EXPECT_EQ(ligne.Echange("?RPS\r", kEtx), "\x02RPSONX\x03");
  sim.Stop();
  sim.Attend();

  // The '@' is logged as its own RX line. Totals: 12 + 5 + 5 = 22 bytes in, and 10 (RPSBUSY frame)
  // + 1 (ACK) + 8 (RPSON frame) = 19 bytes out.
  const QByteArrayList attendu = {
      R"(RX "\x40")", R"(RX "?GTO1000.0\r")", R"(RX "?RPS\r")",         R"(TX "\x02RPSBUSYX\x03")",
      R"(TX "\x06")", R"(RX "?RPS\r")",       R"(TX "\x02RPSONX\x03")", "bytes_in 22 bytes_out 19 commands 3",
  };
  EXPECT_EQ(LignesDe(o.journal), attendu);
}

TEST(Simulateur, DisconnectAfterClosesTheLine) {
  TSimOptions o;
  o.rapide = true;
  // After two commands the simulator hangs up the line itself, and Run returns with no call to
  // Stop.
  o.deconnecteApres = 2;
  TSimulateur sim(o);
  QString erreur;
  ASSERT_TRUE(sim.Prepare(&erreur)) << erreur.toStdString();
  sim.Start();
  TLigneEsclave ligne(sim.CheminEsclave());
  EXPECT_EQ(ligne.Echange("?RPS\r", kEtx), "\x02RPSONX\x03");
  EXPECT_EQ(ligne.Echange("?RPTV\r", kEtx), "\x02RPTV2.10X\x03");
  EXPECT_TRUE(ligne.AttendRaccrochage());
  EXPECT_TRUE(AttendQue([&] { return sim.LigneFermee(); }));
  sim.Attend();  // Run has returned by itself
}

// After a reset the program must not receive the rest of an old reply, or
// it would take it for the answer to its next command.
TEST(Simulateur, ResetDropsTheRestOfAReplyBeingSent) {
  QTemporaryDir dossier;
  TSimOptions o;
  o.baud = 110;  // 91 ms a byte: the reset arrives long before the reply ends
  o.journal = dossier.filePath("sim.log");
  TSimulateur sim(o);
  QString erreur;
  ASSERT_TRUE(sim.Prepare(&erreur)) << erreur.toStdString();
  sim.Start();
  TLigneEsclave ligne(sim.CheminEsclave());
  // Reads only up to the STX, so the rest of the ?RPTi reply is still being sent when the reset
  // arrives.
  EXPECT_EQ(ligne.Echange("?RPTi\r", '\x02'), "\x02");
  const QByteArray suite = ligne.Echange("@?RPS\r", kEtx);
  EXPECT_TRUE(suite.endsWith("\x02RPSONX\x03")) << suite.toStdString();
  // 8 is the length of the RPSON frame.
  EXPECT_LT(suite.size(), 8 + 4) << suite.toStdString();  // at most a byte or two of the name went on
  sim.Stop();
  sim.Attend();
  const QByteArrayList lignes = LignesDe(o.journal);
  ASSERT_GE(lignes.size(), 4);
  EXPECT_EQ(lignes[1], R"(RX "\x40")");
  EXPECT_TRUE(lignes[2].startsWith(R"(TX "\x02)") && lignes[2].endsWith(" cut by reset"))
      << lignes[2].toStdString();
  EXPECT_EQ(lignes[3], R"(RX "?RPS\r")");
}

TEST(Simulateur, ServesAMasterItIsGiven) {
  int maitre = -1;
  QString esclave;
  ASSERT_NO_FATAL_FAILURE(OuvrePaire(&maitre, &esclave));
  TSimOptions o;
  o.rapide = true;
  // The simulator serves a master descriptor opened by the test instead of creating its own pair.
  TSimulateur sim(o, maitre);
  QString erreur;
  ASSERT_TRUE(sim.Prepare(&erreur)) << erreur.toStdString();
  sim.Start();
  TLigneEsclave ligne(esclave);
  EXPECT_EQ(ligne.Echange("@?RPS\r", kEtx), "\x02RPSONX\x03");
  EXPECT_EQ(ligne.Echange("?RNGA   \r", kAck), "\x06");
}

// The binary as scripts use it: registration in the device map, the device
// file, the signals, and the clean-up at exit.
class Programme : public testing::Test {
 protected:
  void SetUp() override {
    // The map starts with a comment, COM1, and a COM3 entry pointing at a stale device; the tests
    // check that COM1 and the comment survive.
    carte = dossier.filePath("conf/comports");
    fichierPeripherique = dossier.filePath("device");
    journal = dossier.filePath("sim.log");
    QDir().mkpath(dossier.filePath("conf"));
    QFile f(carte);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kCarteAvant);
  }

  void Lance(QStringList arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELOR_COMPORTS_FILE", carte);
    processus.setProcessEnvironment(env);
    // The fixed options are appended after the test's own, so every run registers as COM3, logs to
    // the temporary folder and runs with --fast and a fixed seed.
    processus.start(ZELOR_SIM_EXE, arguments << "--com"
                                             << "3"
                                             << "--device-file" << fichierPeripherique << "--log" << journal
                                             << "--fast"
                                             << "--seed"
                                             << "2");
    ASSERT_TRUE(processus.waitForStarted(kDelaiMs));
    ASSERT_TRUE(AttendQue([&] { return QFile::exists(fichierPeripherique); }));
    // The first line of standard output is the device path, which can be buffered already by the
    // time the device file appears.
    ASSERT_TRUE(processus.waitForReadyRead(kDelaiMs) || processus.canReadLine());
    peripherique = QString::fromLocal8Bit(processus.readLine().trimmed());
  }

  bool JournalContient(const QByteArray& ligne) {
    return AttendQue([&] { return LignesDe(journal).contains(ligne); });
  }

  static constexpr const char* kCarteAvant = "# ports\nCOM1=/dev/ttyS0\nCOM3=/dev/stale\n";
  QTemporaryDir dossier;
  QString carte, fichierPeripherique, journal, peripherique;
  QProcess processus;
};

TEST_F(Programme, RegistersServesAndCleansUpOnSigterm) {
  Lance({});
  EXPECT_TRUE(peripherique.startsWith("/dev/pts/"));
  EXPECT_EQ(LignesDe(fichierPeripherique), QByteArrayList{peripherique.toLocal8Bit()});
  EXPECT_EQ(LignesDe(carte),
            (QByteArrayList{"# ports", "COM1=/dev/ttyS0", "COM3=" + peripherique.toLocal8Bit()}));

  {
    TLigneEsclave ligne(peripherique);
    // Both commands go out at once, so the ACK for ?GTO comes before the RPTA frame; only the
    // frame's start is checked. 8 + 6 = 14 bytes in, and 1 + 13 = 14 bytes out.
    EXPECT_EQ(ligne.Echange("?GTO260\r?RPTA\r", kEtx).left(6), "\x06\x02RPTA");
    // SIGUSR1 leads the program to log the "CUVETTE sample" line, and SIGUSR2 to log its byte and
    // command totals; the block then closes the line before the program is terminated.
    kill(static_cast<pid_t>(processus.processId()), SIGUSR1);
    EXPECT_TRUE(JournalContient("CUVETTE sample"));
    kill(static_cast<pid_t>(processus.processId()), SIGUSR2);
    EXPECT_TRUE(JournalContient("bytes_in 14 bytes_out 14 commands 2"));
  }

  // terminate sends SIGTERM; the program must exit with 0, remove its COM3 entry and delete the
  // device file.
  processus.terminate();
  ASSERT_TRUE(processus.waitForFinished(kDelaiMs));
  EXPECT_EQ(processus.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(processus.exitCode(), 0);
  EXPECT_EQ(LignesDe(carte), (QByteArrayList{"# ports", "COM1=/dev/ttyS0"}));
  EXPECT_FALSE(QFile::exists(fichierPeripherique));
}

TEST_F(Programme, ExitsByItselfWhenIdleAndStillCleansUp) {
  // No signal is sent: after 0.2 s of no traffic the program exits by itself and logs zero totals.
  Lance({"--exit-when-idle", "0.2"});
  ASSERT_TRUE(processus.waitForFinished(kDelaiMs));
  EXPECT_EQ(processus.exitCode(), 0);
  EXPECT_EQ(LignesDe(carte), (QByteArrayList{"# ports", "COM1=/dev/ttyS0"}));
  EXPECT_EQ(LignesDe(journal).last(), "bytes_in 0 bytes_out 0 commands 0");
}

// --port: a serial device of the machine instead of a pseudo-terminal of
// its own. The test holds the far end of the device (a pseudo-terminal's
// master side), as the cable would.
TEST_F(Programme, ServesTheDeviceGivenByPort) {
  int autreBout = -1;
  QString port;
  ASSERT_NO_FATAL_FAILURE(OuvrePaire(&autreBout, &port));
  Lance({"--port", port});
  EXPECT_EQ(peripherique, port);
  EXPECT_EQ(LignesDe(fichierPeripherique), QByteArrayList{port.toLocal8Bit()});
  EXPECT_EQ(LignesDe(carte), (QByteArrayList{"# ports", "COM1=/dev/ttyS0", "COM3=" + port.toLocal8Bit()}));

  const QByteArray commande = "@?RPS\r";
  ASSERT_EQ(write(autreBout, commande.constData(), commande.size()), commande.size());
  QByteArray reponse;
  // poll with a zero timeout lets each check return at once, so AttendQue alone bounds the wait.
  ASSERT_TRUE(AttendQue([&] {
    char octets[64];
    pollfd attente{autreBout, POLLIN, 0};
    if (poll(&attente, 1, 0) == 1 && (attente.revents & POLLIN)) {
      const ssize_t n = read(autreBout, octets, sizeof octets);
      if (n > 0) reponse.append(octets, n);
    }
    return reponse.endsWith(kEtx);
  }));
  EXPECT_EQ(reponse, "\x02RPSONX\x03");

  processus.terminate();
  ASSERT_TRUE(processus.waitForFinished(kDelaiMs));
  EXPECT_EQ(processus.exitCode(), 0);
  EXPECT_EQ(LignesDe(carte), (QByteArrayList{"# ports", "COM1=/dev/ttyS0"}));
  // 6 bytes in ("@?RPS\r") and 8 bytes out (the RPSON frame).
  EXPECT_EQ(LignesDe(journal).last(), "bytes_in 6 bytes_out 8 commands 1");
  close(autreBout);
}

TEST_F(Programme, MissingPortIsRefused) {
  processus.start(ZELOR_SIM_EXE, {"--port", dossier.filePath("pas-de-port")});
  ASSERT_TRUE(processus.waitForFinished(kDelaiMs));
  // A --port that does not exist gives exit code 1 and a message naming the path.
  EXPECT_EQ(processus.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(processus.readAllStandardError()).contains("pas-de-port"));
}

TEST_F(Programme, BadOptionIsRefusedBeforeTouchingTheMap) {
  processus.start(ZELOR_SIM_EXE, {"--garble", "2", "--com", "3"});
  ASSERT_TRUE(processus.waitForFinished(kDelaiMs));
  EXPECT_EQ(processus.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(processus.readAllStandardError()).contains("--garble"));
  // Splitting kCarteAvant leaves a trailing empty piece; mid(0, 3) drops it to match what LignesDe
  // returns, proving the map was not touched.
  EXPECT_EQ(LignesDe(carte), QByteArray(kCarteAvant).split('\n').mid(0, 3));
}

}  // namespace
