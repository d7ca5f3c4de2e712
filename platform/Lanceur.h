// Starts a program from a command line, detached, without a shell.
//
// A command line that is the absolute path of an existing file starts that
// file as it stands (spaces and all, no arguments). Otherwise the line is split
// into a program and its arguments, and the program runs only when it is an
// absolute path or is found on PATH: never from the current folder.
//
// On Windows (platform/win32/Win32Lanceur.cpp) the system parses the line
// itself, except that the path of an existing file is quoted whole first.
#pragma once

#include <QString>
#include <QStringList>

// How the started program shows its window; only Windows has a say in it.
enum class AffichageLancement {
  Normal,               // as the program chooses (SW_SHOWDEFAULT)
  MinimiseSansActiver,  // minimised, the foreground left alone (SW_SHOWMINNOACTIVE)
};

// True when the program was started (what the system's ">= 32" answer means).
bool LanceCommande(const QString& ligne, AffichageLancement affichage = AffichageLancement::Normal);

#ifdef _WIN32
// The command line given to the system: the line quoted whole when it is
// the path of an existing file, else the line as it stands.
QString LigneDeCommande(const QString& ligne);
#else
// The program LanceCommande would start with its arguments; empty program
// when none qualifies.
struct CommandeResolue {
  QString programme;
  QStringList arguments;
};
CommandeResolue ResoudCommande(const QString& ligne);
#endif
