/*
 * Checks where the per-user configuration and state folders land for each environment: on Windows
 * from APPDATA and LOCALAPPDATA, elsewhere from HOME, XDG_CONFIG_HOME and XDG_STATE_HOME. Each
 * case sets its variables through Environnement, which puts the previous values back when it goes
 * out of scope, so the cases cannot leak into one another or into other tests.
 */
#include "platform/DossiersUtilisateur.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/tests/Environnement.h"

namespace {

#ifdef _WIN32
TEST(DossiersUtilisateur, DonneesDeLUtilisateur) {
  Environnement env{{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}};
  EXPECT_EQ(QDir::toNativeSeparators(DossierConfigurationUtilisateur()), "C:\\Users\\u\\AppData\\Roaming\\zelor");
  EXPECT_EQ(QDir::toNativeSeparators(DossierEtatUtilisateur()), "C:\\Users\\u\\AppData\\Local\\zelor");
  // With both variables unset, each function is expected to give an empty string rather than some
  // folder of its own choosing.
  Environnement sans{{"APPDATA", nullptr}, {"LOCALAPPDATA", nullptr}};
  EXPECT_EQ(DossierConfigurationUtilisateur(), QString());
  EXPECT_EQ(DossierEtatUtilisateur(), QString());
}
#else
TEST(DossiersUtilisateur, ConventionsDuBureau) {
  struct Cas {
    const char* nom;
    const char* home;
    const char* config;
    const char* etat;
    QString configAttendue;
    QString etatAttendu;
  };
  // The trailing slash of "/srv/etat/" must not be doubled in the result, and an empty XDG value
  // falls back to the HOME default, just as an unset one does.
  const Cas cas[] = {
      {"valeurs par défaut", "/home/u", nullptr, nullptr, "/home/u/.config/zelor", "/home/u/.local/state/zelor"},
      {"variables du bureau", "/home/u", "/srv/conf", "/srv/etat/", "/srv/conf/zelor", "/srv/etat/zelor"},
      // A relative value is to be ignored, not taken from the current folder.
      {"variables relatives", "/home/u", "conf", "", "/home/u/.config/zelor", "/home/u/.local/state/zelor"},
      {"ni maison ni variables", nullptr, nullptr, nullptr, QString(), QString()},
      {"sans maison, variables", nullptr, "/srv/conf", "/srv/etat", "/srv/conf/zelor", "/srv/etat/zelor"},
  };
  for (const Cas& c : cas) {
    // This is built inside the loop, so each case's variables are restored before the next case
    // sets its own; a nullptr value unsets the variable.
    Environnement env{{"HOME", c.home}, {"XDG_CONFIG_HOME", c.config}, {"XDG_STATE_HOME", c.etat}};
    EXPECT_EQ(DossierConfigurationUtilisateur(), c.configAttendue) << c.nom;
    EXPECT_EQ(DossierEtatUtilisateur(), c.etatAttendu) << c.nom;
  }
}
#endif

}  // namespace
