// The Windows stand-in Mesurial (tools/mesurial-standin-win) for the tests
// under Wine: a server run for one test in a folder of its own, and the
// one-shot client that sends a command to a server of ours.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/tests/WaitFor.h"

// The build gives Linux paths; the program runs on Wine's drive Z:.
inline QString StandinWin() {
  return QDir::toNativeSeparators(QStringLiteral("Z:") + QStringLiteral(ZELOR_MESURIAL_STANDIN_WIN));
}

// Waits for the answer of `--envoie`: FACK, NACK, TIMEOUT, ERREUR ... or
// NON CONNECTE. `argumentsEnPlus` may name another topic.
inline QString EnvoieParStandin(const QString& service, const QByteArray& commande, QTemporaryDir& dossier,
                                const QStringList& argumentsEnPlus = {}) {
  // Through a file: a command may hold line breaks or exceed a command line.
  const QString fichier = dossier.filePath(QStringLiteral("commande-envoyee"));
  QFile f(fichier);
  if (!f.open(QIODevice::WriteOnly) || f.write(commande) != commande.size())
    return QStringLiteral("fichier ?");
  f.close();
  QProcess client;
  client.start(StandinWin(),
               QStringList{"--envoie", service, "@" + QDir::toNativeSeparators(fichier)} + argumentsEnPlus);
  // The server lives in this thread: the event loop must run while we wait.
  AttendsQue([&] { return client.state() == QProcess::NotRunning; });
  return QString::fromLatin1(client.readAllStandardOutput()).trimmed();
}

class StandinMesurial : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dossier_.isValid());
    processus_.start(StandinWin(), QStringList{"--dossier", QDir::toNativeSeparators(dossier_.path()),
                                               "--inactivite", QString::number(kInactiviteS)} +
                                       argumentsStandin_);
    ASSERT_TRUE(AttendsQue([&] { return QFile::exists(dossier_.filePath("pret")); }))
        << processus_.readAllStandardError().toStdString();
  }

  void TearDown() override {
    QFile quitte(dossier_.filePath("quitte"));
    quitte.open(QIODevice::WriteOnly);
    quitte.close();
    EXPECT_TRUE(AttendsQue([&] { return processus_.state() == QProcess::NotRunning; }));
  }

  QByteArray Lit(const QString& nom) const {
    QFile f(dossier_.filePath(nom));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Every execute the stand-in received, one a line.
  QByteArray Commandes() const { return Lit(QStringLiteral("commandes.txt")); }

  // Long enough that no test outlives it; a forgotten stand-in ends by itself.
  static constexpr int kInactiviteS = 120;

  // Set by a derived fixture's constructor (--rappel ...).
  QStringList argumentsStandin_;
  QTemporaryDir dossier_;
  QProcess processus_;
};
