#include "platform/DossiersUtilisateur.h"

#include <gtest/gtest.h>

#include <QDir>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Sets the given variables (nullptr: unset) for the scope of a case and puts
// the previous values back.
class Environnement {
 public:
  Environnement(std::initializer_list<std::pair<const char*, const char*>> valeurs) {
    for (const auto& [nom, valeur] : valeurs) {
      avant_.push_back({nom, qgetenv(nom), qEnvironmentVariableIsSet(nom)});
      if (valeur == nullptr) {
        qunsetenv(nom);
      } else {
        qputenv(nom, valeur);
      }
    }
  }
  ~Environnement() {
    for (const auto& v : avant_) {
      if (v.defini) {
        qputenv(v.nom, v.valeur);
      } else {
        qunsetenv(v.nom);
      }
    }
  }
  Environnement(const Environnement&) = delete;
  Environnement& operator=(const Environnement&) = delete;

 private:
  struct Avant {
    const char* nom;
    QByteArray valeur;
    bool defini;
  };
  std::vector<Avant> avant_;
};

#ifdef _WIN32
TEST(DossiersUtilisateur, DonneesDeLUtilisateur) {
  Environnement env{{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}};
  EXPECT_EQ(QDir::toNativeSeparators(DossierConfigurationUtilisateur()), "C:\\Users\\u\\AppData\\Roaming\\zelor");
  EXPECT_EQ(QDir::toNativeSeparators(DossierEtatUtilisateur()), "C:\\Users\\u\\AppData\\Local\\zelor");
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
  const Cas cas[] = {
      {"valeurs par défaut", "/home/u", nullptr, nullptr, "/home/u/.config/zelor", "/home/u/.local/state/zelor"},
      {"variables du bureau", "/home/u", "/srv/conf", "/srv/etat/", "/srv/conf/zelor", "/srv/etat/zelor"},
      // A relative value is to be ignored, not taken from the current folder.
      {"variables relatives", "/home/u", "conf", "", "/home/u/.config/zelor", "/home/u/.local/state/zelor"},
      {"ni maison ni variables", nullptr, nullptr, nullptr, QString(), QString()},
      {"sans maison, variables", nullptr, "/srv/conf", "/srv/etat", "/srv/conf/zelor", "/srv/etat/zelor"},
  };
  for (const Cas& c : cas) {
    Environnement env{{"HOME", c.home}, {"XDG_CONFIG_HOME", c.config}, {"XDG_STATE_HOME", c.etat}};
    EXPECT_EQ(DossierConfigurationUtilisateur(), c.configAttendue) << c.nom;
    EXPECT_EQ(DossierEtatUtilisateur(), c.etatAttendu) << c.nom;
  }
}
#endif

}  // namespace
