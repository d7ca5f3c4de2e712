// Environment variables set for the scope of a test case, then put back.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <utility>
#include <vector>

// Sets the given variables (nullptr: unset) for the scope of a case and puts
// the previous values back.
class Environnement {
 public:
  explicit Environnement(std::initializer_list<std::pair<const char*, const char*>> valeurs) {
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
