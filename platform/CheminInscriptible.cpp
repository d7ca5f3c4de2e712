/*
 * Decides whether a folder may hold the program's files and, if not, moves a file's path to a
 * fallback folder. A folder qualifies when a test file can really be created in it and it is not
 * under a system program folder. CheminInscriptible keeps the path when its folder qualifies;
 * otherwise, e.g. "C:/Program Files/X/a.ini" with fallback "D:/U/X", it gives "D:/U/X/a.ini".
 */
#include "platform/CheminInscriptible.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

bool DossierInscriptible(const QString& dossier) {
  // QTemporaryFile deletes the file it made when it goes out of scope.
  QTemporaryFile essai(QDir(dossier).filePath(QStringLiteral("zelor-essai-XXXXXX.tmp")));
  return essai.open();
}

namespace {

QStringList DossiersDesProgrammes() {
#ifdef _WIN32
  QStringList dossiers;
  for (const char* variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const QString valeur = qEnvironmentVariable(variable);
    // Unset variables are skipped, so no empty prefix is tested.
    if (!valeur.isEmpty()) dossiers << valeur;
  }
  return dossiers;
#else
  return {QStringLiteral("/usr"), QStringLiteral("/opt")};
#endif
}

}  // namespace

bool DossierDuSysteme(const QString& dossier) {
#ifdef _WIN32
  constexpr Qt::CaseSensitivity casse = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity casse = Qt::CaseSensitive;
#endif
  // Both sides end in "/" so whole folder names are compared: "/optique/" does not start with
  // "/opt/", while "/opt" itself becomes "/opt/" and matches.
  const QString chemin = QDir::cleanPath(QDir::fromNativeSeparators(dossier)) + u'/';
  for (const QString& programmes : DossiersDesProgrammes()) {
    if (chemin.startsWith(QDir::cleanPath(QDir::fromNativeSeparators(programmes)) + u'/', casse)) return true;
  }
  return false;
}

bool DossierPourFichiers(const QString& dossier) { return !DossierDuSysteme(dossier) && DossierInscriptible(dossier); }

QString CheminInscriptible(const QString& chemin, const QString& repli,
                           const std::function<bool(const QString&)>& inscriptible) {
  const QFileInfo fichier(chemin);
  // An empty fallback keeps the path even when its folder cannot be written.
  if (repli.isEmpty() || inscriptible(fichier.absolutePath())) return chemin;
  QDir().mkpath(repli);
  return QDir(repli).filePath(fichier.fileName());
}
