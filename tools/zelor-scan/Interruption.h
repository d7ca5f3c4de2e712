// Ctrl+C turned into an ordinary event of the event loop, which calls
// `SurInterruption` on the main thread with the number of Ctrl+C so far.
// From the second one on, the next Ctrl+C ends the program at once, as
// without this handler.
//
// On Linux the SIGINT handler only writes a byte to a pipe (all it may
// safely do) and a socket notifier reads it on the main thread. SIGTERM (a
// job stopped) and SIGHUP (the session gone) count as a first Ctrl+C only:
// the points measured so far are written, never abandoned. SIGPIPE is
// ignored while the handler exists, so a reader gone from standard output or
// error makes writes fail instead of ending the program. On Windows
// the console's control handler, which the system runs on a thread of its
// own, posts each Ctrl+C or Ctrl+Break to the main thread; a closed console
// counts as a first Ctrl+C (the points measured so far are written), and
// its handler holds the system back until the program has ended or a few
// seconds have passed.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TInterruption : public QObject {
  Q_OBJECT
 public:
  // Installs the handler; only one may exist at a time.
  TInterruption();
  ~TInterruption() override;  // restores the default handling

  std::function<void(int nombre)> SurInterruption;

 private:
  // The system's handler on Windows, which hands each Ctrl+C to Compte.
  friend class TControleConsole;

  // One more Ctrl+C, on the main thread.
  void Compte();

#ifndef _WIN32
  void Lit();

  std::unique_ptr<QSocketNotifier> notificateur_;
#endif
  int nombre_ = 0;
};
