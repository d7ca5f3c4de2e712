// User input held back while the program waits for the instrument or for the
// companion program. Such a wait keeps the event loop running (painting,
// timers, bus messages, serial notifications), so a click or key would
// otherwise run its handler inside the wait, on a state the wait has not
// finished with. Every wait of the program holds one TSaisieRetenue for its
// length: the windows' clicks, keys, wheel, touch and close requests are
// taken off the event stream and kept; when the last wait ends they are
// posted back in their order, so they act after it, on the state it left. A
// window shown during a wait (a message box) gets its input as usual, and a
// keyboard shortcut is refused for the wait's length. Input that leaves no
// trace of its own (auto-repeated keys, moves with no button down) is
// dropped rather than replayed in one burst.
//
// When the program is asked to quit during a wait, the held input is
// dropped and FinDemandee() tells the waits to give up at once.
#pragma once

#include <functional>

class QObject;

class TSaisieRetenue {
 public:
  TSaisieRetenue();
  ~TSaisieRetenue();
  TSaisieRetenue(const TSaisieRetenue&) = delete;
  TSaisieRetenue& operator=(const TSaisieRetenue&) = delete;

  // Whether a wait holds the input now.
  static bool Active();

  // Runs `action` at once when no wait holds the input; otherwise keeps it
  // with the held input and runs it in its turn once the last wait is over.
  // Forgotten if `contexte` is destroyed first or the program quits.
  static void ApresAttente(QObject* contexte, std::function<void()> action);

  // Whether the program has been asked to quit and its event loop has not
  // ended yet: a wait then ends at once, as one that failed.
  static bool FinDemandee();
};
