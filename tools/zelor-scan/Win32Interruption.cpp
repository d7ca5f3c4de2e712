#include "tools/zelor-scan/Interruption.h"

#include <QMetaObject>

#include <windows.h>

#include <mutex>

namespace {

// How long the handler of a closed console holds the system back while the
// stopped measurement writes its points: Windows ends the process about
// five seconds after the close, whatever the handler does.
constexpr DWORD AttenteFermetureMs = 4500;

}  // namespace

// The console's control handler. The system runs it on a thread of its own:
// it only posts to the main thread, under a lock that the object's end
// takes too, so that it never posts to an object being destroyed.
class TControleConsole {
 public:
  static void Installe(TInterruption* cible) {
    {
      std::lock_guard garde(verrou_);
      cible_ = cible;
      if (!fin_) fin_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (fin_) ::ResetEvent(fin_);
    }
    ::SetConsoleCtrlHandler(SurControle, TRUE);
  }

  // The next Ctrl+C gets the system's handling: the program ends at once.
  static void Desinstalle() { ::SetConsoleCtrlHandler(SurControle, FALSE); }

  static void Retire() {
    Desinstalle();
    std::lock_guard garde(verrou_);
    cible_ = nullptr;
    // A closed console's handler waits for this: the program is done.
    if (fin_) ::SetEvent(fin_);
  }

 private:
  static BOOL WINAPI SurControle(DWORD type) {
    switch (type) {
      case CTRL_C_EVENT:
      case CTRL_BREAK_EVENT:
        return Poste(false);
      case CTRL_CLOSE_EVENT:
        if (!Poste(true)) return FALSE;
        // Once this returns the system ends the process: the program gets
        // the time to write what it measured and to end by itself.
        if (fin_) ::WaitForSingleObject(fin_, AttenteFermetureMs);
        return TRUE;
      default:
        return FALSE;  // log-off, shut-down: the system's handling
    }
  }

  // Hands one event to the main thread; false when no object waits for it.
  // A closed console counts as a first Ctrl+C only: after one the stop is
  // already under way, and a second would abandon the points.
  static bool Poste(bool fermeture) {
    std::lock_guard garde(verrou_);
    if (!cible_) return false;
    TInterruption* cible = cible_;
    QMetaObject::invokeMethod(
        cible,
        [cible, fermeture] {
          if (!fermeture || cible->nombre_ == 0) cible->Compte();
        },
        Qt::QueuedConnection);
    return true;
  }

  static inline std::mutex verrou_;
  static inline TInterruption* cible_ = nullptr;
  static inline HANDLE fin_ = nullptr;
};

TInterruption::TInterruption() {
  TControleConsole::Installe(this);
}

TInterruption::~TInterruption() {
  TControleConsole::Retire();
}

void TInterruption::Compte() {
  ++nombre_;
  // Past the second Ctrl+C the user wants out, whatever runs.
  if (nombre_ == 2) TControleConsole::Desinstalle();
  if (SurInterruption) SurInterruption(nombre_);
}
