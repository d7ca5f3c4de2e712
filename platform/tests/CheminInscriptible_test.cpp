#include "platform/CheminInscriptible.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

namespace {

TEST(DossierInscriptible, EssaiDeCreation) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  QFile fichier(dossier.filePath("fichier"));
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
  fichier.close();
  EXPECT_TRUE(DossierInscriptible(dossier.path()));
  EXPECT_FALSE(DossierInscriptible(dossier.filePath("absent")));
  EXPECT_FALSE(DossierInscriptible(dossier.filePath("fichier")));
  // The trial file is gone again.
  EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{"fichier"});
}

TEST(CheminInscriptible, DossierPrevuOuRepli) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString prevu = dossier.filePath("programme/zelor.TRC");
  const QString repli = dossier.filePath("utilisateur/zelor");
  struct Cas {
    bool inscriptible;
    QString repli;
    QString attendu;
  };
  const Cas cas[] = {
      {true, repli, prevu},
      {false, repli, repli + "/zelor.TRC"},
      // Nowhere else to go: the folder meant for it, for what it is worth.
      {false, QString(), prevu},
  };
  for (const Cas& c : cas) {
    QStringList demandes;
    const auto reponse = [&](const QString& d) {
      demandes << d;
      return c.inscriptible;
    };
    EXPECT_EQ(CheminInscriptible(prevu, c.repli, reponse), c.attendu) << c.inscriptible;
    if (!c.repli.isEmpty()) {
      EXPECT_EQ(demandes, QStringList{dossier.filePath("programme")});
    }
  }
  EXPECT_TRUE(QDir(repli).exists()) << "the fallback folder is made for the file";
}

// Where an installer puts the program: its files go to the user's folders
// even where this user could write (root, or Wine's administrator).
TEST(DossierDuSysteme, DossiersDesProgrammesInstalles) {
  const std::pair<QString, bool> cas[] = {
#ifdef _WIN32
      {qEnvironmentVariable("ProgramFiles") + "\\Zelor", true},
      {qEnvironmentVariable("ProgramFiles").toLower() + "/zelor/", true},
      {qEnvironmentVariable("ProgramFiles") + " Zelor", false},
      {"C:\\Zelor", false},
#else
      {"/usr/bin", true},
      {"/usr/local/bin/", true},
      {"/opt/zelor/bin", true},
      {"/usr2/bin", false},
      {"/home/u/zelor/build/app", false},
#endif
  };
  for (const auto& [dossier, attendu] : cas) EXPECT_EQ(DossierDuSysteme(dossier), attendu) << dossier.toStdString();
  // A system folder is never the program's, whatever its rights.
  EXPECT_FALSE(DossierPourFichiers(cas[0].first));
}

}  // namespace
