#include "platform/DossiersUtilisateur.h"

#include <QDir>

namespace {

const QString NomDossierProgramme = QStringLiteral("zelor");

// `variable` when it names an absolute folder (a relative one is to be
// ignored, as the desktop's rules say), else `defaut` under the home folder.
QString DossierBase(const char* variable, const char* defaut) {
  const QString valeur = qEnvironmentVariable(variable);
  if (!valeur.isEmpty() && QDir::isAbsolutePath(valeur)) return valeur;
  if (defaut == nullptr) return {};
  const QString maison = qEnvironmentVariable("HOME");
  if (maison.isEmpty()) return {};
  return QDir(maison).filePath(QString::fromLatin1(defaut));
}

QString SousDossierProgramme(const QString& base) {
  return base.isEmpty() ? QString() : QDir::cleanPath(QDir(base).filePath(NomDossierProgramme));
}

}  // namespace

#ifdef _WIN32
QString DossierConfigurationUtilisateur() { return SousDossierProgramme(DossierBase("APPDATA", nullptr)); }
QString DossierEtatUtilisateur() { return SousDossierProgramme(DossierBase("LOCALAPPDATA", nullptr)); }
#else
QString DossierConfigurationUtilisateur() { return SousDossierProgramme(DossierBase("XDG_CONFIG_HOME", ".config")); }
QString DossierEtatUtilisateur() { return SousDossierProgramme(DossierBase("XDG_STATE_HOME", ".local/state")); }
#endif
