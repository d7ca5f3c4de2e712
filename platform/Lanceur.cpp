/*
 * Resolves a command line into a program and its arguments, then starts it detached with no shell.
 * ResoudCommande accepts the line as it stands when it is an absolute path to an executable file.
 * Otherwise it splits the line and keeps the first word if it is an absolute executable path, or
 * if it is found on the absolute PATH entries. LanceCommande starts whatever ResoudCommande
 * returns.
 */
#include "platform/Lanceur.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool Executable(const QString& chemin) {
  const QFileInfo info(chemin);
  return info.isAbsolute() && info.isFile() && info.isExecutable();
}

// Only absolute PATH entries: an empty or relative one would mean the
// current folder.
QStringList DossiersPath() {
  QStringList dossiers;
  const auto entrees = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
  for (const QString& d : entrees) {
    if (QDir::isAbsolutePath(d)) dossiers << d;
  }
  return dossiers;
}

}  // namespace

CommandeResolue ResoudCommande(const QString& ligne) {
  if (ligne.trimmed().isEmpty()) return {};
  // A whole line that is already a path, such as "/opt/mon outil/run", is tried before splitting
  // would cut it at its space.
  if (Executable(ligne)) return {ligne, {}};
  QStringList parties = QProcess::splitCommand(ligne);
  if (parties.isEmpty()) return {};
  const QString programme = parties.takeFirst();
  // A relative path with a slash, such as "./outil", fails the absolute check in Executable and
  // gives an empty result.
  if (programme.contains(QLatin1Char('/'))) {
    return Executable(programme) ? CommandeResolue{programme, parties} : CommandeResolue{};
  }
  const QStringList dossiers = DossiersPath();
  // findExecutable given an empty list would search the system path, so that case is refused
  // instead.
  if (dossiers.isEmpty()) return {};
  const QString trouve = QStandardPaths::findExecutable(programme, dossiers);
  return trouve.isEmpty() ? CommandeResolue{} : CommandeResolue{trouve, parties};
}

bool LanceCommande(const QString& ligne, AffichageLancement) {
  const CommandeResolue c = ResoudCommande(ligne);
  if (c.programme.isEmpty()) return false;
  return QProcess::startDetached(c.programme, c.arguments);
}
