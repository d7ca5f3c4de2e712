// The other program of the Windows process tests.
//
//   processus_helper marqueur NOM           holds the marker NOM, says "cree" or
//                                           "present", then waits to be killed
//   processus_helper instance MARQUEUR TITRE
//                                           a copy of a program: says "premiere",
//                                           "seconde" or "restauree" (and ends
//                                           with 0), then "restauration" or
//                                           "minimisation" for each command its
//                                           application window receives
//
// With LANCEUR_SORTIE set it is instead the program the launcher starts: it
// writes LANCEUR_SORTIE\<its own name>.txt holding the show mode it was
// given and its arguments, and ends.
#include "platform/NamedMarker.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <cstdio>

namespace {

void Dit(const char* texte) {
  std::printf("%s\n", texte);
  std::fflush(stdout);
}

int Lance(const QString& sortie) {
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  GetStartupInfoW(&demarrage);
  const int mode = (demarrage.dwFlags & STARTF_USESHOWWINDOW) ? demarrage.wShowWindow : -1;
  QStringList arguments = QCoreApplication::arguments().mid(1);
  QFile f(QDir(sortie).filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".txt"));
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(QStringLiteral("show=%1 %2").arg(mode).arg(arguments.join(u' ')).trimmed().toUtf8());
  return 0;
}

int Marqueur(const QString& nom) {
  NamedMarker marqueur;
  const NamedMarker::Etat etat = marqueur.CreateOrOpen(nom);
  Dit(etat == NamedMarker::Etat::CreeMaintenant ? "cree" : etat == NamedMarker::Etat::DejaPresent ? "present" : "echec");
  Sleep(INFINITE);
  return 0;
}

int Instance(QCoreApplication& application, const QString& marqueur, const QString& titre) {
  SingleInstance instance(marqueur);
  QObject::connect(&instance, &SingleInstance::RestaurationDemandee, [] { Dit("restauration"); });
  QObject::connect(&instance, &SingleInstance::MinimisationDemandee, [] { Dit("minimisation"); });
  switch (instance.Verifie(titre)) {
    case SingleInstance::Resultat::AutreRestauree:
      Dit("restauree");
      return 0;
    case SingleInstance::Resultat::SansReponse:
      Dit("seconde");
      break;
    case SingleInstance::Resultat::Premiere:
      Dit("premiere");
      break;
  }
  return application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QString sortie = qEnvironmentVariable("LANCEUR_SORTIE");
  if (!sortie.isEmpty()) return Lance(sortie);
  const QStringList arguments = application.arguments();
  if (arguments.size() == 3 && arguments[1] == "marqueur") return Marqueur(arguments[2]);
  if (arguments.size() == 4 && arguments[1] == "instance") return Instance(application, arguments[2], arguments[3]);
  std::fprintf(stderr, "usage: processus_helper marqueur NOM | instance MARQUEUR TITRE\n");
  return 2;
}
