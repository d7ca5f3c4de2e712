// zelor-scan against the instrument simulator on a pseudo-terminal: the
// program as a script runs it (exit code, standard output and error, files),
// and the session in-process where the test must act at a precise moment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "export/FichierCinetique.h"
#include "export/FichiersSpectre.h"
#include "export/tests/LecteurJcampIndependant.h"
#include "platform/IniFile.h"
#include "serial/ComPort.h"
#include "tools/zelor-scan/CodesSortie.h"
#include "tools/zelor-scan/SessionScan.h"
#include "tools/zelor-sim/ModeleSpectre.h"
#include "tools/zelor-sim/Simulateur.h"
#include "tools/zelor-sim/tests/JournalSimulateur.h"

namespace {

constexpr int PortDeTest = 45;
const QString NomPort = QStringLiteral("COM45");
// Longest a run of the program may take here before the test gives up.
constexpr int DelaiProgrammeMs = 120000;
// The instrument's answer limit given to the runs that must give up on it.
constexpr int AttenteCourteS = 3;
// An answer limit a stopped run must not wait for: it would end it as a lost
// link instead.
constexpr int AttenteLongueS = 60;

// A motor slow enough for a scan to be caught half-way, over the sample.
void MoteurLent(TSimOptions& o) {
  o.rapide = false;
  o.msParNm = 8;
  o.cuvette = TCuvette::Echantillon;
}

struct Sortie {
  int code = -1;
  QString out;
  QString err;
  QJsonObject Json() const {
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &erreur);
    EXPECT_EQ(erreur.error, QJsonParseError::NoError) << out.toStdString();
    EXPECT_TRUE(doc.isObject()) << out.toStdString();
    return doc.object();
  }
};

class ScanBoutEnBout : public ::testing::Test {
 protected:
  void Demarre(const std::function<void(TSimOptions&)>& regle = {}) {
    ASSERT_TRUE(dossier.isValid());
    options.rapide = true;
    options.graine = 7;
    options.journal = dossier.filePath("sim.log");
    if (regle) regle(options);
    simulateur = std::make_unique<TSimulateur>(options);
    QString erreur;
    ASSERT_TRUE(simulateur->Prepare(&erreur)) << erreur.toStdString();
    carte = NomPort + "=" + simulateur->CheminEsclave();
    qputenv("ZELOR_COMPORTS_FILE", dossier.filePath("comports").toLocal8Bit());
    qputenv("ZELOR_COMPORTS", carte.toLocal8Bit());
    simulateur->Start();
  }
  // A case of a table: a new folder (log, configuration, files) and a new
  // simulator.
  void Recommence(const std::function<void(TSimOptions&)>& regle = {}) {
    TearDown();
    ASSERT_TRUE(dossier.remove());
    dossier = QTemporaryDir();
    options = TSimOptions();
    Demarre(regle);
  }
  void TearDown() override {
    if (simulateur) {
      simulateur->Stop();
      simulateur->Attend();
    }
    qunsetenv("ZELOR_COMPORTS");
    qunsetenv("ZELOR_COMPORTS_FILE");
  }

  QString Ini() const { return dossier.filePath("zelor.INI"); }
  QString Chemin(const QString& nom) const { return dossier.filePath(nom); }

  // The spectrum files named by a table's case, in the case's folder.
  QStringList DansLeDossier(const QStringList& arguments) const {
    QStringList chemins;
    for (const QString& a : arguments) chemins << (a.endsWith(".jdx") ? Chemin(a) : a);
    return chemins;
  }

  QStringList Arguments(QStringList arguments) const {
    return arguments << "--port" << NomPort << "--ini" << Ini();
  }

  void Prepare(QProcess& p, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELOR_COMPORTS", carte);
    env.insert("ZELOR_COMPORTS_FILE", dossier.filePath("comports"));
    p.setProcessEnvironment(env);
    p.setProgram(ZELOR_SCAN_EXE);
    p.setArguments(Arguments(arguments));
  }

  static Sortie Fin(QProcess& p) {
    Sortie s;
    if (!p.waitForFinished(DelaiProgrammeMs)) {
      ADD_FAILURE() << "zelor-scan toujours en marche";
      p.kill();
      p.waitForFinished();
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    s.code = p.exitCode();
    s.out = QString::fromUtf8(p.readAllStandardOutput());
    s.err = QString::fromUtf8(p.readAllStandardError());
    return s;
  }

  Sortie Lance(const QStringList& arguments) const {
    QProcess p;
    Prepare(p, arguments);
    p.start();
    EXPECT_TRUE(p.waitForStarted());
    return Fin(p);
  }

  // Starts a run and waits until the instrument was asked `commande` for the
  // `nombre`-th time (the run is then in the middle of its measurement).
  void LanceJusqua(QProcess& p, const QStringList& arguments, const std::string& commande, int nombre) const {
    Prepare(p, arguments);
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Compte(Recu(), commande) >= nombre || p.state() == QProcess::NotRunning; },
        DelaiProgrammeMs));
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  }

  static int Compte(const std::string& texte, const std::string& motif) {
    int n = 0;
    for (std::size_t i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + 1)) ++n;
    return n;
  }

  // The solvent curve as a recorded baseline, so a test starts at the scan.
  void EcritBlanc() const {
    IniFile ini;
    ini.WriteInteger("Spectro", "BlancDebut", 400);
    ini.WriteInteger("Spectro", "BlancFin", 800);
    for (int w = 200; w <= 1024; ++w)
      ini.WriteString("Blanc", std::to_string(w), std::to_string(TModeleSpectre::Solvant(w)));
    ASSERT_TRUE(ini.Save(Ini()));
  }

  std::string Recu() const { return RecuParSimulateur(options.journal); }

  // Each wavelength of the file against the simulator's model: sample minus
  // solvent, within the noise of two readings, the digits kept and the chord
  // the step rule allows.
  void VerifieModele(const TFichierSpectre& s) const {
    const TModeleSpectre modele(options);
    const double tolerance = 4 * 2 * options.bruit + 0.0005 + 16 * 0.002 / 2;
    for (int w = s.premier; w <= s.dernier; ++w) {
      const double attendu =
          *modele.Absorbance(w, TCuvette::Echantillon) - *modele.Absorbance(w, TCuvette::Blanc);
      ASSERT_NEAR(s.spectre[w], attendu, tolerance) << w;
    }
  }

  QTemporaryDir dossier;
  TSimOptions options;
  std::unique_ptr<TSimulateur> simulateur;
  QString carte;
};

TEST_F(ScanBoutEnBout, IdentifieEnTexteEtEnJson) {
  Demarre();
  const Sortie texte = Lance({"identify"});
  EXPECT_EQ(texte.code, kTermine) << texte.err.toStdString();
  EXPECT_EQ(texte.out, "Nom : ZELOR 1000\nNuméro : 12345\nVersion : 2.10\nGamme : 200 à 1100 nm\nPort : COM45\n");

  const Sortie json = Lance({"identify", "--json"});
  ASSERT_EQ(json.code, kTermine);
  const QJsonObject o = json.Json();
  EXPECT_EQ(o["commande"].toString(), "identify");
  EXPECT_EQ(o["code"].toInt(-1), 0);
  EXPECT_EQ(o["nom"].toString(), "ZELOR 1000");
  EXPECT_EQ(o["numero"].toString(), "12345");
  EXPECT_EQ(o["version"].toString(), "2.10");
  EXPECT_EQ(o["lambda_min"].toInt(), 200);
  EXPECT_EQ(o["lambda_max"].toInt(), 1100);
  // Identification only: nothing moves, no configuration is written.
  EXPECT_EQ(Recu().find("?GTO"), std::string::npos);
  EXPECT_FALSE(QFileInfo::exists(Ini()));
}

// The instrument's texts are shown as they came, even when they hold what
// looks like a place-holder of the line they go into.
TEST_F(ScanBoutEnBout, TextesDuSpectroTelsQuels) {
  Demarre([](TSimOptions& o) {
    o.nom = QStringLiteral("Z%1");
    o.numero = QStringLiteral("%2");
  });
  const Sortie texte = Lance({"identify"});
  EXPECT_EQ(texte.code, kTermine) << texte.err.toStdString();
  EXPECT_EQ(texte.out, "Nom : Z%1\nNuméro : %2\nVersion : 2.10\nGamme : 200 à 1100 nm\nPort : COM45\n");
}

TEST_F(ScanBoutEnBout, BlancPuisSpectreDansChaqueFormat) {
  Demarre();
  const Sortie blanc = Lance({"blanc", "--from", "380", "--to", "720", "--json"});
  ASSERT_EQ(blanc.code, kTermine) << blanc.err.toStdString();
  EXPECT_EQ(blanc.Json()["debut"].toInt(), 380);
  EXPECT_EQ(blanc.Json()["fin"].toInt(), 720);
  // Progress on standard error, a line per tenth when it is no terminal.
  EXPECT_TRUE(blanc.err.contains("Blanc : λ=720 nm")) << blanc.err.toStdString();
  IniFile ini;
  ASSERT_TRUE(ini.Load(Ini()));
  EXPECT_EQ(ini.ReadInteger("Spectro", "BlancDebut", 0), 380);
  EXPECT_EQ(ini.ReadInteger("Spectro", "BlancFin", 0), 720);
  for (int w : {380, 500, 720})
    EXPECT_NEAR(std::stod(*ini.ReadString("Blanc", std::to_string(w))), TModeleSpectre::Solvant(w), 0.003) << w;

  simulateur->BasculeCuvette();
  struct Cas {
    const char* nom;
    const char* format;
  };
  for (const Cas& c : {Cas{"e.jdx", "jcamp-dx"}, Cas{"e.csv", "csv"}, Cas{"e.txt", "texte"}}) {
    const QString sortie = Chemin(c.nom);
    const Sortie r = Lance({"spectre", "--from", "400", "--to", "700", "-o", sortie, "--comment", "Essai é",
                            "--param", "Conc", "mol/L", "0,25", "--json", "--quiet"});
    ASSERT_EQ(r.code, kTermine) << c.nom << " " << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["fichier"].toString(), sortie);
    EXPECT_EQ(o["format"].toString(), c.format);
    EXPECT_EQ(o["premier"].toInt(), 400);
    EXPECT_EQ(o["dernier"].toInt(), 700);
    EXPECT_GT(o["points"].toInt(), 10);
    EXPECT_LT(o["points"].toInt(), 301 / 2);

    const TLectureSpectre lu = OuvreSpectre(sortie);
    ASSERT_TRUE(lu.spectre) << c.nom << " " << lu.erreur.toStdString();
    EXPECT_EQ(lu.spectre->premier, 400);
    EXPECT_EQ(lu.spectre->dernier, 700);
    EXPECT_EQ(lu.spectre->commentaire, "Essai é");
    EXPECT_EQ(lu.spectre->valeurParam, 0.25);
    VerifieModele(*lu.spectre);
    EXPECT_EQ(QDir(dossier.path()).entryList({"e*"}, QDir::Files).count(QString(c.nom)), 1);
  }
  // No temporary file is left beside the outputs.
  EXPECT_EQ(QDir(dossier.path()).entryList({"e.*"}, QDir::Files).size(), 3);
}

// Ctrl+C, and a batch system's or a closed session's end, stop a scan as
// "Stop" does: the points measured so far are written beside the file asked
// for, never over a file already there.
TEST_F(ScanBoutEnBout, SignalArreteLeSpectreEtGardeLesPointsACote) {
  struct Cas {
    const char* nom;
    int signal;
    bool partielExiste;  // a file of the partial name is there already
    const char* ecrit;   // where the points must go
  };
  const Cas cas[] = {
      {"Ctrl+C", SIGINT, false, "arrete-partiel.csv"},
      {"Ctrl+C, partiel déjà là", SIGINT, true, "arrete-partiel-2.csv"},
      {"fin du travail", SIGTERM, false, "arrete-partiel.csv"},
      {"session fermée", SIGHUP, false, "arrete-partiel.csv"},
  };
  const QByteArray complet = "un spectre complet\n";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence(MoteurLent);
    EcritBlanc();
    const QString sortie = Chemin("arrete.csv");
    QStringList dejaLa{sortie};
    if (c.partielExiste) dejaLa << Chemin("arrete-partiel.csv");
    for (const QString& chemin : dejaLa) {
      QFile f(chemin);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(complet);
    }
    QProcess p;
    Prepare(p, {"spectre", "--from", "400", "--to", "700", "-o", sortie, "--json"});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    QString err;
    // The second progress line: a fifth of the range is measured.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          err += QString::fromUtf8(p.readAllStandardError());
          return err.count("Spectre : ") >= 2 || p.state() == QProcess::NotRunning;
        },
        DelaiProgrammeMs));
    ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), c.signal), 0);
    const Sortie r = Fin(p);
    EXPECT_EQ(r.code, kArrete) << (err + r.err).toStdString();
    EXPECT_TRUE(r.err.contains("arrêté par l'utilisateur")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.ecrit)) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["code"].toInt(), kArrete);
    EXPECT_EQ(o["fichier"].toString().toStdString(), Chemin(c.ecrit).toStdString());
    for (const QString& chemin : dejaLa) {
      QFile f(chemin);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), complet) << chemin.toStdString();
    }
    const TLectureSpectre lu = OuvreSpectre(Chemin(c.ecrit));
    ASSERT_TRUE(lu.spectre) << lu.erreur.toStdString();
    EXPECT_EQ(o["premier"].toInt(), lu.spectre->premier);
    EXPECT_EQ(o["dernier"].toInt(), lu.spectre->dernier);
    // The points so far: a part of the range, from the bound the scan started at.
    EXPECT_GE(lu.spectre->dernier - lu.spectre->premier, 30);
    EXPECT_LT(lu.spectre->dernier - lu.spectre->premier, 300);
    EXPECT_TRUE(lu.spectre->premier == 400 || lu.spectre->dernier == 700);
    VerifieModele(*lu.spectre);
  }
}

// A move is stopped at once, whatever answer limit it was given.
TEST_F(ScanBoutEnBout, SignalArreteUnDeplacementSansAttendre) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Recommence([](TSimOptions& o) {
      MoteurLent(o);
      o.msParNm = 20;
    });
    QProcess p;
    LanceJusqua(p, {"aller", "1000", "--attente", QString::number(AttenteLongueS)}, "?GTO", 1);
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    const Sortie r = Fin(p);
    EXPECT_EQ(r.code, kArrete) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("déplacement arrêté par l'utilisateur")) << r.err.toStdString();
  }
}

// "… 2>&1 | head -1": the reader goes away after the first progress line;
// the scan still ends and writes its file.
TEST_F(ScanBoutEnBout, LecteurDeLaProgressionParti) {
  Demarre(MoteurLent);
  EcritBlanc();
  const QString sortie = Chemin("tube.jdx");
  QProcess p;
  Prepare(p, {});
  // The pipeline's status is the program's own.
  p.setProgram("/bin/bash");
  p.setArguments(QStringList{"-c", "\"$0\" \"$@\" 2>&1 | head -1; exit ${PIPESTATUS[0]}", ZELOR_SCAN_EXE} +
                 Arguments({"spectre", "--from", "400", "--to", "700", "-o", sortie}));
  p.start();
  ASSERT_TRUE(p.waitForStarted());
  const Sortie r = Fin(p);
  EXPECT_TRUE(r.out.startsWith("Spectre : λ=")) << r.out.toStdString();
  EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
  // Not killed by its first write into the closed pipe.
  EXPECT_EQ(r.code, kTermine) << r.err.toStdString();
  const TLectureSpectre lu = OuvreSpectre(sortie);
  ASSERT_TRUE(lu.spectre) << lu.erreur.toStdString();
  EXPECT_EQ(lu.spectre->premier, 400);
  EXPECT_EQ(lu.spectre->dernier, 700);
}

// After a go-to the instrument never acknowledges but keeps saying it is
// busy: its chatter is no progress, and the run gives up after --attente.
TEST_F(ScanBoutEnBout, SpectroBavardTenuPourPerdu) {
  const QString attente = QString::number(AttenteCourteS);
  const QStringList commandes[] = {
      {"blanc", "--attente", attente},
      {"spectre", "--from", "400", "--to", "700", "-o", "bavard.jdx", "--attente", attente},
      {"aller", "600", "--attente", attente},
  };
  for (const QStringList& arguments : commandes) {
    SCOPED_TRACE(arguments.first().toStdString());
    Recommence([](TSimOptions& o) { o.bavardMs = 500; });
    EcritBlanc();
    const Sortie r = Lance(DansLeDossier(arguments) << "--json");
    EXPECT_EQ(r.code, kLiaisonPerdue) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ne répond plus depuis %1 s").arg(AttenteCourteS)))
        << r.err.toStdString();
    EXPECT_EQ(r.Json()["code"].toInt(-1), kLiaisonPerdue);
    EXPECT_FALSE(QFileInfo::exists(Chemin("bavard.jdx")));
  }
}

// zelor-scan takes nothing but a real answer to what it asked: another
// command's reply, a reply without its number, an impossible value or an
// empty identification field fail with a code of their own; a reply cut
// short is a lost link.
TEST_F(ScanBoutEnBout, ReponsesIncorrectesRefusees) {
  struct Cas {
    const char* nom;
    const char* commande;  // of the instrument, whose reply is replaced
    const char* reponse;   // empty: the text reply of rank `coupee` is cut instead
    int coupee;
    QStringList arguments;
    int code;
    const char* message;
  };
  const QStringList lire{"lire"};
  const QStringList identify{"identify"};
  const QStringList spectre{"spectre", "--from", "400", "--to", "700", "-o", "faux.jdx"};
  const Cas cas[] = {
      {"autre réponse que la mesure", "?RPTA", "RPTL500", 0, lire, kReponseIncorrecte,
       "le spectro a répondu « RPTL500 » à ?RPTA"},
      {"mesure sans nombre", "?RPTA", "RPTAabc", 0, lire, kReponseIncorrecte,
       "« RPTAabc » à ?RPTA : pas de nombre"},
      {"mesure abîmée", "?RPTA", "RPTA0.1Z34", 0, lire, kReponseIncorrecte, "pas de nombre"},
      {"absorbance impossible", "?RPTA", "RPTA500", 0, lire, kReponseIncorrecte, "absorbance impossible"},
      {"longueur d'onde sans nombre", "?RPTL", "RPTLabc", 0, lire, kReponseIncorrecte,
       "« RPTLabc » à ?RPTL : pas de nombre"},
      {"longueur d'onde d'une autre demande", "?RPTL", "RPTA0.5", 0, lire, kReponseIncorrecte,
       "« RPTA0.5 » à ?RPTL"},
      {"mesure coupée", "?RPTA", "", 8, lire, kLiaisonPerdue,
       "le spectro ne répond pas à la demande de mesure"},
      {"numéro d'une autre demande", "?RPTN", "RPTV2.10", 0, identify, kReponseIncorrecte,
       "« RPTV2.10 » à ?RPTN"},
      {"nom vide", "?RPTi", "RPTi", 0, identify, kReponseIncorrecte, "nom vide"},
      {"gamme sans nombre", "?RPTu", "RPTuabc", 0, identify, kReponseIncorrecte, "« RPTuabc » à ?RPTu"},
      {"gamme impossible", "?RPTu", "RPTu150", 0, identify, kReponseIncorrecte, "gamme impossible"},
      {"identification coupée", "?RPTi", "", 3, identify, kLiaisonPerdue,
       "pas de réponse complète du spectro à ?RPTi"},
      {"spectre sur une identification fausse", "?RPTl", "RPTlabc", 0, spectre, kReponseIncorrecte,
       "« RPTlabc » à ?RPTl"},
  };

  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence([&c](TSimOptions& o) {
      if (*c.reponse)
        o.reponsesForcees.insert(c.commande, c.reponse);
      else
        o.tronqueTous = c.coupee;
    });
    EcritBlanc();
    const Sortie r = Lance(DansLeDossier(c.arguments) << "--json");
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["code"].toInt(-1), c.code);
    if (c.arguments.first() == "lire") {
      EXPECT_TRUE(o["absorbance"].isNull()) << r.out.toStdString();
      if (QByteArray(c.commande) == "?RPTL") {
        EXPECT_TRUE(o["lambda"].isNull()) << r.out.toStdString();
      }
    }
    if (c.arguments.first() == "identify") {
      EXPECT_FALSE(o.contains("lambda_min")) << r.out.toStdString();
      EXPECT_FALSE(o.contains("nom")) << r.out.toStdString();
    }
    EXPECT_EQ(Recu().find("?GTO"), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(Chemin("faux.jdx")));
  }
}

// A reading of a baseline or a scan that is no real answer stops the
// measurement: the baseline is not saved, the points of a scan go beside
// the file asked for.
TEST_F(ScanBoutEnBout, MesureIncorrecteArreteLaMesure) {
  struct Cas {
    const char* nom;
    const char* reponse;  // to every reading request
    QStringList arguments;
    const char* message;
  };
  const Cas cas[] = {
      {"blanc, mesure sans nombre", "RPTAabc", {"blanc"}, "« RPTAabc » à ?RPTA : pas de nombre"},
      {"spectre, autre réponse que la mesure", "RPTL500", {"spectre", "-o", "faux.jdx"},
       "« RPTL500 » à ?RPTA : ce n'est pas la réponse à cette demande"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence([&c](TSimOptions& o) { o.reponsesForcees.insert("?RPTA", c.reponse); });
    EcritBlanc();
    QFile ini(Ini());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray configuration = ini.readAll();
    ini.close();
    const Sortie r = Lance(DansLeDossier(c.arguments) << "--json" << "--from" << "400" << "--to" << "700");
    EXPECT_EQ(r.code, kReponseIncorrecte) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_EQ(r.Json()["code"].toInt(-1), kReponseIncorrecte);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll() == configuration) << "configuration changée";
    EXPECT_FALSE(QFileInfo::exists(Chemin("faux.jdx")));
  }
}

// "UNDER", "OVER" and "***" are the instrument's own answers: no reading,
// but no failure either.
TEST_F(ScanBoutEnBout, LireHorsGammeSansEchec) {
  Demarre([](TSimOptions& o) { o.reponsesForcees.insert("?RPTA", "RPTAOVER"); });
  const Sortie r = Lance({"lire", "--json"});
  EXPECT_EQ(r.code, kTermine) << r.err.toStdString();
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["lambda"].toInt(), 500);
  EXPECT_TRUE(o["absorbance"].isNull());
  EXPECT_EQ(o["reponse"].toString(), "OVER");
}

TEST_F(ScanBoutEnBout, DeuxCtrlCAbandonnentSansEcrire) {
  // In-process, so both Ctrl+C reach the session at the same moment.
  Demarre(MoteurLent);
  EcritBlanc();
  TDemandeScan demande;
  demande.commande = TCommandeScan::Spectre;
  demande.nomCommande = "spectre";
  demande.debut = 400;
  demande.fin = 700;
  demande.sortie = Chemin("abandon.jdx");
  demande.port = PortDeTest;
  demande.ini = Ini();
  TProgression progression(stderr, false, true);
  TSessionScan session(demande, progression);
  QTimer guet;
  QObject::connect(&guet, &QTimer::timeout, [&] {
    const std::string recu = Recu();
    std::size_t lectures = 0;
    for (std::size_t i = recu.find("?RPTA"); i != std::string::npos; i = recu.find("?RPTA", i + 1)) ++lectures;
    if (lectures < 5) return;
    guet.stop();
    session.Interrompt(1);
    session.Interrompt(2);
  });
  guet.start(20);
  const TIssueScan issue = session.Execute();
  EXPECT_EQ(issue.code, kArrete);
  EXPECT_TRUE(issue.message.contains("rien n'a été écrit")) << issue.message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(demande.sortie));
  EXPECT_TRUE(QDir(dossier.path()).entryList({"abandon*"}).isEmpty());
}

TEST_F(ScanBoutEnBout, ChaqueEchecSonCodeEtSonMessage) {
  struct Cas {
    const char* nom;
    std::function<void(TSimOptions&)> simulateur;
    bool blanc;  // a baseline is recorded beforehand
    QStringList arguments;
    int code;
    const char* message;
    bool instrumentTouche;  // a go-to was sent
  };
  const QString sortie = "sortie.jdx";
  const Cas cas[] = {
      {"spectro muet", [](TSimOptions& o) { o.silencieux = true; }, true, {"spectre", "-o", sortie}, kIntrouvable,
       "Spectro non trouvé sur COM45", false},
      {"ligne perdue", [](TSimOptions& o) { o.deconnecteApres = 30; }, true,
       {"spectre", "--from", "400", "--to", "700", "-o", sortie}, kLiaisonPerdue, "liaison perdue", true},
      {"réponse sans fin", [](TSimOptions& o) { o.tronqueTous = 14; }, true,
       {"spectre", "--from", "400", "--to", "700", "-o", sortie, "--attente", "2"}, kLiaisonPerdue,
       "ne répond plus depuis 2 s", true},
      {"sous la gamme", {}, true, {"spectre", "--from", "150", "--to", "700", "-o", sortie}, kLigneIncorrecte,
       "le spectro mesure de 200 à 1024 nm", false},
      {"bornes trop proches", {}, true, {"spectre", "--from", "400", "--to", "420", "-o", sortie},
       kLigneIncorrecte, "50 nm d'écart", false},
      {"gamme trop étroite",
       [](TSimOptions& o) {
         o.lambdaMini = 190;
         o.lambdaMaxi = 230;
       },
       true, {"spectre", "-o", sortie}, kLigneIncorrecte, "Gamme du spectro trop étroite (200 à 230 nm)", false},
      {"blanc hors limites", {}, false, {"blanc", "--from", "300", "--to", "700"}, kLigneIncorrecte,
       "début de 325 à 549 nm", false},
      {"sans ligne de base", {}, false, {"spectre", "-o", sortie}, kLigneIncorrecte,
       "lancer d'abord « zelor-scan blanc »", false},
      {"aller hors gamme", {}, false, {"aller", "1100"}, kLigneIncorrecte, "hors de la gamme", false},
      {"dossier absent", {}, true, {"spectre", "-o", "absent/sortie.jdx"}, kFichierNonEcrit, "n'existe pas",
       false},
      {"sortie dossier", {}, true, {"spectre", "-o", "dossier.jdx"}, kFichierNonEcrit, "est un dossier", false},
      {"format inconnu", {}, true, {"spectre", "-o", "sortie.pdf"}, kLigneIncorrecte, "extension .jdx", false},
      {"commande inconnue", {}, false, {"balaye"}, kLigneIncorrecte, "commande inconnue", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TearDown();
    ASSERT_TRUE(dossier.remove());
    dossier = QTemporaryDir();
    ASSERT_TRUE(QDir(dossier.path()).mkdir("dossier.jdx"));
    options = TSimOptions();
    Demarre(c.simulateur);
    if (c.blanc) EcritBlanc();
    QStringList arguments;
    for (const QString& a : c.arguments) arguments << (a.endsWith(".jdx") || a.endsWith(".pdf") ? Chemin(a) : a);
    const Sortie r = Lance(arguments << "--json");
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["code"].toInt(-1), c.code);
    EXPECT_TRUE(o["message"].toString().contains(QString::fromUtf8(c.message)));
    // Never a file under the name asked for, whole or half-written.
    EXPECT_FALSE(QFileInfo::exists(Chemin(sortie)));
    EXPECT_EQ(Recu().find("?GTO") != std::string::npos, c.instrumentTouche) << Recu();
  }
}

TEST_F(ScanBoutEnBout, LignePerdueGardeLesPointsACote) {
  Demarre([](TSimOptions& o) { o.deconnecteApres = 30; });
  EcritBlanc();
  const Sortie r = Lance({"spectre", "--from", "400", "--to", "700", "-o", Chemin("s.jdx")});
  EXPECT_EQ(r.code, kLiaisonPerdue);
  EXPECT_FALSE(QFileInfo::exists(Chemin("s.jdx")));
  const TLectureSpectre lu = OuvreSpectre(Chemin("s-partiel.jdx"));
  ASSERT_TRUE(lu.spectre) << r.err.toStdString() << lu.erreur.toStdString();
  EXPECT_TRUE(r.err.contains("s-partiel.jdx")) << r.err.toStdString();
}

TEST_F(ScanBoutEnBout, PortTenuParUnAutreProgramme) {
  Demarre();
  EcritBlanc();
  // The window's port object holds the line, as the window would.
  TComPort voie;
  voie.SetComNumber(PortDeTest);
  voie.SetAutoOpen(false);
  voie.SetOpen(true);
  const QString nous = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const QString pid = QString::number(QCoreApplication::applicationPid());
  for (const QStringList& arguments : {QStringList{"identify"}, QStringList{"spectre", "-o", Chemin("t.jdx")}}) {
    const Sortie r = Lance(arguments);
    EXPECT_EQ(r.code, kIntrouvable);
    EXPECT_TRUE(r.err.contains("COM45 (" + simulateur->CheminEsclave() + ") est déjà utilisé par " + nous +
                               " (pid " + pid + ")"))
        << r.err.toStdString();
  }
  // Nothing reached the instrument, nothing was written.
  EXPECT_TRUE(Recu().empty()) << Recu();
  EXPECT_FALSE(QFileInfo::exists(Chemin("t.jdx")));
  voie.SetOpen(false);

  // And the other way round: while zelor-scan measures, a second one is refused.
  simulateur->Stop();
  simulateur->Attend();
  simulateur.reset();
  Demarre(MoteurLent);
  QProcess premier;
  Prepare(premier, {"spectre", "--from", "400", "--to", "700", "-o", Chemin("u.jdx")});
  premier.start();
  ASSERT_TRUE(premier.waitForStarted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Recu().find("?GTO") != std::string::npos; }, DelaiProgrammeMs));
  const Sortie second = Lance({"aller", "600"});
  EXPECT_EQ(second.code, kIntrouvable);
  EXPECT_TRUE(second.err.contains("est déjà utilisé par zelor-scan (pid " + QString::number(premier.processId())))
      << second.err.toStdString();
  EXPECT_EQ(Fin(premier).code, kTermine);
}

TEST_F(ScanBoutEnBout, SpectroOccupeApresUnDeplacement) {
  // The instrument answers its status as busy for a while after a move.
  Demarre([](TSimOptions& o) { o.busyMs = 60000; });
  EcritBlanc();
  ASSERT_EQ(Lance({"aller", "600"}).code, kTermine);
  const std::size_t avant = Recu().size();
  QFile ini(Ini());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray configuration = ini.readAll();
  ini.close();
  for (const QStringList& arguments :
       {QStringList{"blanc"}, QStringList{"spectre", "--from", "400", "--to", "700", "-o", Chemin("o.jdx")}}) {
    const Sortie r = Lance(arguments);
    EXPECT_EQ(r.code, kIntrouvable);
    EXPECT_TRUE(r.err.contains("Spectro occupé : attendre puis recommencer")) << r.err.toStdString();
  }
  EXPECT_EQ(Recu().find("?GTO", avant), std::string::npos);
  EXPECT_FALSE(QFileInfo::exists(Chemin("o.jdx")));
  // The configuration is left as it was.
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), configuration);
}

TEST_F(ScanBoutEnBout, AllerPuisLire) {
  Demarre([](TSimOptions& o) { o.cuvette = TCuvette::Echantillon; });
  const Sortie aller = Lance({"aller", "420", "--json"});
  ASSERT_EQ(aller.code, kTermine) << aller.err.toStdString();
  EXPECT_EQ(aller.Json()["lambda"].toInt(), 420);
  const Sortie lire = Lance({"lire", "--json"});
  ASSERT_EQ(lire.code, kTermine) << lire.err.toStdString();
  const QJsonObject o = lire.Json();
  EXPECT_EQ(o["lambda"].toInt(), 420);
  const TModeleSpectre modele(options);
  EXPECT_NEAR(o["absorbance"].toDouble(), *modele.Absorbance(420, TCuvette::Echantillon), 0.003);
  EXPECT_NE(Recu().find("?GTO420.0\r"), std::string::npos);
}

// A sample of known concentration read at one wavelength: the mean of the
// readings against the model, with and without the baseline.
TEST_F(ScanBoutEnBout, LireALaLongueurDOnde) {
  constexpr double Concentration = 0.5;
  constexpr int Lambda = 420;
  // The noise of a reading, the mean's and four decimals.
  const double tolerance = 4 * 0.0005 + 0.0001;
  Demarre([](TSimOptions& o) {
    o.cuvette = TCuvette::Echantillon;
    o.concentration = Concentration;
  });
  const double solvant = TModeleSpectre::Solvant(Lambda);
  const double bandes = Concentration * TModeleSpectre::Bandes(Lambda);

  const Sortie sansBlanc = Lance({"lire", "--lambda", "420", "--json"});
  EXPECT_EQ(sansBlanc.code, kLigneIncorrecte);
  EXPECT_TRUE(sansBlanc.err.contains("pas de ligne de base à 420 nm")) << sansBlanc.err.toStdString();
  EXPECT_TRUE(sansBlanc.err.contains("--brut")) << sansBlanc.err.toStdString();
  EXPECT_TRUE(sansBlanc.Json()["absorbance"].isNull());
  EXPECT_EQ(Compte(Recu(), "?RPTA"), 0);  // refused before anything is read

  EcritBlanc();
  const struct {
    QStringList arguments;
    double attendue;
    int nombre;
  } cas[] = {
      {{"lire", "--lambda", "420", "--n", "5", "--json"}, bandes, 5},
      {{"lire", "--lambda=420", "--brut", "--json"}, solvant + bandes, LecturesParDefaut},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Sortie r = Lance(c.arguments);
    ASSERT_EQ(r.code, kTermine) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["lambda"].toInt(), Lambda);
    EXPECT_NEAR(o["absorbance"].toDouble(), c.attendue, tolerance);
    EXPECT_EQ(o["nombre"].toInt(), c.nombre);
    EXPECT_EQ(o["manquantes"].toInt(), 0);
    EXPECT_EQ(o["lectures"].toArray().size(), c.nombre);
    EXPECT_GT(o["ecart_type"].toDouble(), 0);  // the noise is there
    EXPECT_LT(o["ecart_type"].toDouble(), tolerance);
  }
  EXPECT_EQ(Compte(Recu(), "?RPTA"), 5 + LecturesParDefaut);
  EXPECT_NE(Recu().find("?GTO420.0\r"), std::string::npos);

  const Sortie texte = Lance({"lire", "--lambda", "420"});
  ASSERT_EQ(texte.code, kTermine) << texte.err.toStdString();
  for (const char* ligne : {"Longueur d'onde : 420 nm", "Absorbance : 0.", "Écart type : 0.0",
                            "Lectures : 3 sur 3", "Ligne de base : "})
    EXPECT_TRUE(texte.out.contains(QString::fromUtf8(ligne))) << ligne << "\n" << texte.out.toStdString();
}

TEST_F(ScanBoutEnBout, LireRefuseOuSansLecture) {
  const struct {
    const char* nom;
    double concentration;
    QStringList arguments;
    int code;
    const char* message;
  } cas[] = {
      {"sous_la_gamme", 1, {"lire", "--lambda", "150", "--brut"}, kLigneIncorrecte,
       "150 nm hors de la gamme"},
      {"au_dela_de_la_gamme", 1, {"lire", "--lambda", "1200", "--brut"}, kLigneIncorrecte,
       "1200 nm hors de la gamme"},
      // The range is said before the baseline, which does not go so far either.
      {"au_dela_des_tables", 1, {"lire", "--lambda", "1050"}, kLigneIncorrecte,
       "1050 nm hors de la gamme du spectro (200 à 1024 nm)"},
      // Every reading "OVER": no absorbance, never a 0.
      {"trop_concentre", 5, {"lire", "--lambda", "260"}, kReponseIncorrecte,
       "aucune lecture à 260 nm sur 3 (OVER)"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence([&c](TSimOptions& o) {
      o.cuvette = TCuvette::Echantillon;
      o.concentration = c.concentration;
    });
    EcritBlanc();
    const Sortie r = Lance(QStringList(c.arguments) << "--json");
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_TRUE(o["absorbance"].isNull());
    EXPECT_EQ(o["code"].toInt(), c.code);
    if (c.code == kLigneIncorrecte) EXPECT_EQ(Compte(Recu(), "?GTO"), 0);
  }
}

// A reading that does not come whole is missing: the mean of the others,
// and how many were missing, never a 0 in their place.
TEST_F(ScanBoutEnBout, LireAvecUneLectureManquante) {
  // Six text replies identify the instrument, then come the move's and the
  // readings': the eighth falls among the readings.
  constexpr int RangDeLaReponseCoupee = 8;
  Demarre([](TSimOptions& o) {
    o.cuvette = TCuvette::Echantillon;
    o.tronqueTous = RangDeLaReponseCoupee;
  });
  EcritBlanc();
  const Sortie r = Lance({"lire", "--lambda", "420", "--n", "3", "--json"});
  ASSERT_EQ(r.code, kTermine) << r.err.toStdString();
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["nombre"].toInt(), 3);
  EXPECT_EQ(o["manquantes"].toInt(), 1);
  const QJsonArray lectures = o["lectures"].toArray();
  ASSERT_EQ(lectures.size(), 3);
  EXPECT_EQ(std::count_if(lectures.begin(), lectures.end(), [](const QJsonValue& v) { return v.isNull(); }), 1);
  EXPECT_NEAR(o["absorbance"].toDouble(), TModeleSpectre::Bandes(420), 4 * options.bruit + 0.0001);
  EXPECT_TRUE(o["message"].toString().contains("Lectures : 2 sur 3")) << r.out.toStdString();
  EXPECT_TRUE(o["message"].toString().contains("Manquantes : 1 (pas de réponse)")) << r.out.toStdString();
}

// A kinetics run against the simulator's first-order decay of the sample.
constexpr double KReaction = 0.2;  // per second
constexpr int LambdaCinetique = 420;

void Reaction(TSimOptions& o) {
  o.cuvette = TCuvette::Echantillon;
  o.reaction = TReaction{KReaction, 0};
}

// The series read back by the program's reader, the same readings as the run told.
TFichierCinetique RelitCinetique(const QString& chemin, const QJsonObject& o) {
  const TLectureCinetiqueFichier lu = OuvreCinetique(chemin);
  EXPECT_TRUE(lu.cinetique) << lu.erreur.toStdString();
  if (!lu.cinetique) return {};
  EXPECT_EQ(lu.cinetique->lambda, LambdaCinetique);
  EXPECT_EQ(static_cast<int>(lu.cinetique->lectures.size()), o["nombre"].toInt());
  return *lu.cinetique;
}

TEST_F(ScanBoutEnBout, CinetiqueTrouveLaConstanteDuSimulateur) {
  constexpr int Lectures = 20;
  Demarre(Reaction);
  EcritBlanc();
  {
    // The CSV file is read back by the test of a run stopped.
    const QString chemin = Chemin("cinetique.jdx");
    const Sortie r = Lance({"cinetique", "--lambda", QString::number(LambdaCinetique), "--intervalle", "0,5",
                            "--nombre", QString::number(Lectures), "-o", chemin, "--comment", "décoloration",
                            "--json"});
    ASSERT_EQ(r.code, kTermine) << r.err.toStdString();
    // One progress line a reading, the output not being a terminal.
    EXPECT_EQ(r.err.count("Cinétique : lecture "), Lectures) << r.err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o["nombre"].toInt(), Lectures);
    EXPECT_EQ(o["manquantes"].toInt(), 0);
    EXPECT_EQ(o["fichier"].toString(), chemin);
    const QJsonObject fit = o["ajustement"].toObject();
    ASSERT_FALSE(fit.isEmpty()) << r.out.toStdString();
    const double sigma = fit["ecart_type_k"].toDouble();
    EXPECT_GT(sigma, 0);
    EXPECT_NEAR(fit["k"].toDouble(), KReaction, 3 * sigma) << r.out.toStdString();
    EXPECT_NEAR(fit["a_infini"].toDouble(), 0, 0.01);
    EXPECT_NEAR(fit["demi_vie"].toDouble(), std::log(2) / fit["k"].toDouble(), 1e-9);
    EXPECT_TRUE(o["message"].toString().contains("Premier ordre : k = ")) << r.out.toStdString();

    const TFichierCinetique lu = RelitCinetique(chemin, o);
    ASSERT_EQ(static_cast<int>(lu.lectures.size()), Lectures);
    EXPECT_EQ(lu.lectures.front().t, 0);
    EXPECT_EQ(lu.faits.commentaire, QStringLiteral("décoloration"));
    const std::vector<TLuIndependant> independant = LitJcampIndependant({chemin});
    ASSERT_EQ(independant.size(), 1u);
    ASSERT_EQ(independant[0].x.size(), lu.lectures.size());
    ASSERT_EQ(independant[0].y.size(), lu.lectures.size());
    for (std::size_t i = 0; i < lu.lectures.size(); ++i) {
      EXPECT_NEAR(independant[0].x[i], lu.lectures[i].t, 1e-9) << i;
      ASSERT_TRUE(lu.lectures[i].absorbance) << i;
      EXPECT_NEAR(independant[0].y[i], *lu.lectures[i].absorbance, 1e-9) << i;
    }
    for (std::size_t i = 1; i < lu.lectures.size(); ++i) {
      ASSERT_TRUE(lu.lectures[i].absorbance);
      EXPECT_GT(lu.lectures[i].t, lu.lectures[i - 1].t);
      // Decaying towards the solvent alone, minus the baseline.
      EXPECT_LT(*lu.lectures[i].absorbance, *lu.lectures[0].absorbance);
    }
  }
}

TEST_F(ScanBoutEnBout, SignalArreteLaCinetiqueEtGardeLesPointsACote) {
  constexpr int AvantLeSignal = 3;
  Demarre(Reaction);
  EcritBlanc();
  QProcess p;
  Prepare(p, {"cinetique", "--lambda", QString::number(LambdaCinetique), "--intervalle", "0.5", "--duree", "600",
              "-o", Chemin("arretee.csv"), "--json", "--attente", QString::number(AttenteLongueS)});
  p.start();
  ASSERT_TRUE(p.waitForStarted());
  QString err;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        err += QString::fromUtf8(p.readAllStandardError());
        return err.count("Cinétique : lecture ") >= AvantLeSignal || p.state() == QProcess::NotRunning;
      },
      DelaiProgrammeMs));
  ASSERT_EQ(p.state(), QProcess::Running) << err.toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGINT), 0);
  const Sortie r = Fin(p);
  EXPECT_EQ(r.code, kArrete) << (err + r.err).toStdString();
  EXPECT_TRUE(r.err.contains("cinétique arrêté par l'utilisateur")) << r.err.toStdString();
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["code"].toInt(), kArrete);
  EXPECT_FALSE(QFileInfo::exists(Chemin("arretee.csv")));
  EXPECT_EQ(o["fichier"].toString(), Chemin("arretee-partiel.csv"));
  EXPECT_GE(o["nombre"].toInt(), AvantLeSignal);
  RelitCinetique(Chemin("arretee-partiel.csv"), o);
}

TEST_F(ScanBoutEnBout, CinetiqueLignePerdueGardeLesPointsACote) {
  // Identification, the move, then a few readings before the line closes.
  constexpr int CommandesAvantLaCoupure = 16;
  Demarre([](TSimOptions& o) {
    Reaction(o);
    o.deconnecteApres = CommandesAvantLaCoupure;
  });
  EcritBlanc();
  const Sortie r = Lance({"cinetique", "--lambda", QString::number(LambdaCinetique), "--intervalle", "0.5",
                          "--nombre", "40", "-o", Chemin("k.jdx"), "--json", "--attente",
                          QString::number(AttenteCourteS)});
  EXPECT_EQ(r.code, kLiaisonPerdue) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Chemin("k.jdx")));
  const QJsonObject o = r.Json();
  EXPECT_EQ(o["fichier"].toString(), Chemin("k-partiel.jdx"));
  const TFichierCinetique lu = RelitCinetique(Chemin("k-partiel.jdx"), o);
  EXPECT_GT(static_cast<int>(lu.lectures.size()), 0);
  EXPECT_LT(static_cast<int>(lu.lectures.size()), 40);
}

// A line too slow for the interval asked: said, and the run still made.
TEST_F(ScanBoutEnBout, CinetiqueIntervalleTropCourtPourLaLiaison) {
  constexpr int BaudLent = 300;
  Demarre(Reaction);
  IniFile ini;
  ini.WriteInteger("Spectro", "Baud", BaudLent);
  ASSERT_TRUE(ini.Save(Ini()));
  const Sortie r = Lance({"cinetique", "--lambda", QString::number(LambdaCinetique), "--intervalle", "0.5",
                          "--nombre", "4", "--brut", "-o", Chemin("vite.csv"), "--json"});
  ASSERT_EQ(r.code, kTermine) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("plus court qu'une lecture sur la liaison")) << r.err.toStdString();
  EXPECT_EQ(RelitCinetique(Chemin("vite.csv"), r.Json()).lectures.size(), 4u);
}

TEST_F(ScanBoutEnBout, CinetiqueRefusee) {
  struct Cas {
    const char* nom;
    bool blanc;
    QStringList arguments;
    int code;
    const char* message;
  };
  const Cas cas[] = {
      {"sans ligne de base", false, {"--lambda", "420", "-o", "c.csv"}, kLigneIncorrecte, "--brut"},
      {"hors gamme", true, {"--lambda", "1100", "-o", "c.csv"}, kLigneIncorrecte, "hors de la gamme"},
      {"format texte", true, {"--lambda", "420", "-o", "c.txt"}, kLigneIncorrecte, "extension .csv ou .jdx"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Recommence();
    if (c.blanc) EcritBlanc();
    QStringList arguments{"cinetique", "--intervalle", "1", "--nombre", "3", "--json"};
    for (const QString& a : c.arguments) arguments << (a.startsWith("c.") ? Chemin(a) : a);
    const Sortie r = Lance(arguments);
    EXPECT_EQ(r.code, c.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_EQ(Recu().find("?RPTA"), std::string::npos) << Recu();
  }
}

}  // namespace
