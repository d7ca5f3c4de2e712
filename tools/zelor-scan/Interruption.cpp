#include "tools/zelor-scan/Interruption.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

int tube[2] = {-1, -1};

// What the handler writes: a Ctrl+C, or the end of the job or of the
// session, which only ever counts as a first Ctrl+C.
constexpr char OctetCtrlC = 1;
constexpr char OctetFin = 2;

void SurSignal(int signal) {
  const int sauve = errno;
  const char octet = signal == SIGINT ? OctetCtrlC : OctetFin;
  [[maybe_unused]] const ssize_t n = ::write(tube[1], &octet, 1);
  errno = sauve;
}

void Installe(int signal) {
  struct sigaction action {};
  action.sa_handler = SurSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

TInterruption::TInterruption() {
  // A reader gone from the other end of standard output or error
  // ("… | head -1") must not end the measurement: the write fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  if (::pipe2(tube, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notificateur_ = std::make_unique<QSocketNotifier>(tube[0], QSocketNotifier::Read);
  connect(notificateur_.get(), &QSocketNotifier::activated, this, &TInterruption::Lit);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) Installe(signal);
}

TInterruption::~TInterruption() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  notificateur_.reset();
  for (int& fd : tube) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TInterruption::Lit() {
  char octets[16];
  ssize_t n = 0;
  while ((n = ::read(tube[0], octets, sizeof octets)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      // The job's or the session's end stops the measurement and keeps its
      // points; after a first stop it adds nothing.
      if (octets[i] == OctetCtrlC || nombre_ == 0) Compte();
    }
  }
}

void TInterruption::Compte() {
  ++nombre_;
  // Past the second Ctrl+C the user wants out, whatever runs.
  if (nombre_ == 2) std::signal(SIGINT, SIG_DFL);
  if (SurInterruption) SurInterruption(nombre_);
}
