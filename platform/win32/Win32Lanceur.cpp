#include "platform/Lanceur.h"

#include <QFileInfo>

#include <windows.h>

#include <string>

namespace {

WORD ModeFenetre(AffichageLancement affichage) {
  return affichage == AffichageLancement::MinimiseSansActiver ? SW_SHOWMINNOACTIVE : SW_SHOWDEFAULT;
}

}  // namespace

// Unquoted, "C:\Program Files\Mesurial\mesurial.exe" would be taken as the
// program "C:\Program" with arguments, or whatever such a file is.
QString LigneDeCommande(const QString& ligne) {
  const QString nette = ligne.trimmed();
  if (!nette.startsWith(u'"') && QFileInfo(nette).isFile()) return u'"' + nette + u'"';
  return ligne;
}

bool LanceCommande(const QString& ligne, AffichageLancement affichage) {
  if (ligne.trimmed().isEmpty()) return false;
  // CreateProcessW may write into the command line: a copy of our own.
  std::wstring commande = LigneDeCommande(ligne).toStdWString();
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESHOWWINDOW;
  demarrage.wShowWindow = ModeFenetre(affichage);
  PROCESS_INFORMATION processus{};
  if (!CreateProcessW(nullptr, commande.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &demarrage,
                      &processus)) {
    return false;
  }
  CloseHandle(processus.hThread);
  CloseHandle(processus.hProcess);
  return true;
}
