#include "tools/zelor-scan/Console.h"

#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

TConsole::TConsole() : pageAvant_(::GetConsoleOutputCP()) {
  if (pageAvant_ != 0) ::SetConsoleOutputCP(CP_UTF8);
  const HANDLE erreur = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // A file or a pipe has no console mode: the progress goes line by line.
  if (erreur == nullptr || erreur == INVALID_HANDLE_VALUE || !::GetConsoleMode(erreur, &mode)) return;
  erreur_ = erreur;
  modeAvant_ = mode;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
    redessinable_ = true;
    return;
  }
  // A console too old for escape sequences would print them.
  modeChange_ = ::SetConsoleMode(erreur, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  redessinable_ = modeChange_;
}

TConsole::~TConsole() {
  if (modeChange_) ::SetConsoleMode(static_cast<HANDLE>(erreur_), modeAvant_);
  if (pageAvant_ != 0) ::SetConsoleOutputCP(pageAvant_);
}
