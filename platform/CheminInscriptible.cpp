#include "platform/CheminInscriptible.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

bool DossierInscriptible(const QString& dossier) {
  QTemporaryFile essai(QDir(dossier).filePath(QStringLiteral("zelor-essai-XXXXXX.tmp")));
  return essai.open();
}

QString CheminInscriptible(const QString& chemin, const QString& repli,
                           const std::function<bool(const QString&)>& inscriptible) {
  const QFileInfo fichier(chemin);
  if (repli.isEmpty() || inscriptible(fichier.absolutePath())) return chemin;
  QDir().mkpath(repli);
  return QDir(repli).filePath(fichier.fileName());
}
