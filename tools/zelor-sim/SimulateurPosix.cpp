// The simulator's line on Linux: the master side of a pseudo-terminal (or
// a descriptor given by the caller), a pipe for the control requests, and
// ppoll for the waits.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "tools/zelor-sim/Simulateur.h"

namespace {

// Without a slave of our own, a hang-up of the program's side is reported
// by poll at once; wait this long before looking again.
constexpr auto kAttenteRaccrochage = std::chrono::milliseconds(50);
constexpr size_t kTailleLecture = 4096;
// Closing the master discards what the program has not read yet, so a
// disconnection first lets the last reply be read, for at most this long.
constexpr auto kDelaiVidange = std::chrono::seconds(2);
constexpr auto kPasVidange = std::chrono::milliseconds(5);
// The kernel moves bytes written on the master into the slave's queue a
// little later; until then the queue looks empty although they are coming.
constexpr auto kDelaiAcheminement = std::chrono::milliseconds(50);

timespec VersTimespec(THorloge::duration d) {
  if (d < THorloge::duration::zero()) d = THorloge::duration::zero();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(s.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(d - s).count())};
}

}  // namespace

TSimulateur::TSimulateur(const TSimOptions& options) : TSimulateur(options, -1) {}

TSimulateur::TSimulateur(const TSimOptions& options, int maitre)
    : options_(options), moteur_(options), maitre_(maitre), dureeOctet_(DureeOctet(options)) {
  if (pipe2(controle_, O_NONBLOCK | O_CLOEXEC) != 0) controle_[0] = controle_[1] = -1;
}

TSimulateur::~TSimulateur() {
  Stop();
  Attend();
  FermeLigne();
  for (int fd : controle_)
    if (fd >= 0) close(fd);
}

bool TSimulateur::Prepare(QString* erreur) {
  if (controle_[0] < 0) {
    *erreur = QStringLiteral("Simulateur : impossible de créer le canal de contrôle");
    return false;
  }
  if (!journal_.Ouvre(options_.journal, erreur)) return false;
  if (maitre_ >= 0) {
    // Replies must never block the loop, whoever opened the line.
    if (fcntl(maitre_, F_SETFL, fcntl(maitre_, F_GETFL) | O_NONBLOCK) == 0) return true;
    *erreur = QStringLiteral("Simulateur : descripteur de ligne inutilisable");
    return false;
  }
  if (!pty_.Ouvre(erreur)) return false;
  maitre_ = pty_.Maitre();
  return true;
}

void TSimulateur::Signale(char code) {
  if (controle_[1] < 0) return;
  const ssize_t n = write(controle_[1], &code, 1);
  static_cast<void>(n);  // a full pipe already holds a request
}

bool TSimulateur::LigneOuverte() const {
  return maitre_ >= 0;
}

bool TSimulateur::Attente(TInstant maintenant) {
  const std::optional<TInstant> echeance = ProchaineEcheance(maintenant);
  pollfd fds[2] = {{controle_[0], POLLIN, 0}, {maitre_, POLLIN, 0}};
  if (ecritureBloquee_) fds[1].events |= POLLOUT;
  const timespec delai = VersTimespec(echeance ? *echeance - maintenant : THorloge::duration::zero());
  if (ppoll(fds, 2, echeance ? &delai : nullptr, nullptr) < 0 && errno != EINTR) return false;
  if (fds[1].revents & POLLOUT) ecritureBloquee_ = false;
  if ((fds[1].revents & POLLHUP) && !(fds[1].revents & POLLIN)) {
    const timespec pause = VersTimespec(kAttenteRaccrochage);
    ppoll(fds, 1, &pause, nullptr);
  }
  return true;
}

QByteArray TSimulateur::PrendControles() {
  QByteArray codes;
  char lus[64];
  ssize_t n;
  while ((n = read(controle_[0], lus, sizeof lus)) > 0) codes.append(lus, n);
  return codes;
}

void TSimulateur::LitLigne(TInstant maintenant) {
  char tampon[kTailleLecture];
  ssize_t n;
  while (maitre_ >= 0 && (n = read(maitre_, tampon, sizeof tampon)) > 0) {
    moteur_.Recoit(QByteArrayView(tampon, n), maintenant);
    derniereActivite_ = maintenant;
    octetsRecus_ = moteur_.OctetsRecus();
    commandes_ = moteur_.Commandes();
  }
}

qsizetype TSimulateur::EcritLigne(QByteArrayView octets) {
  return write(maitre_, octets.data(), static_cast<size_t>(octets.size()));
}

void TSimulateur::LaisseLire() {
  const TInstant debut = THorloge::now();
  const timespec pas = VersTimespec(kPasVidange);
  bool vus = false;
  for (TInstant t = debut; t < debut + kDelaiVidange; t = THorloge::now()) {
    if (pty_.EnAttenteDeLecture() > 0)
      vus = true;
    else if (vus || t >= debut + kDelaiAcheminement)
      return;
    nanosleep(&pas, nullptr);
  }
}

void TSimulateur::FermeLigne() {
  if (maitre_ < 0) return;
  if (maitre_ == pty_.Maitre())
    pty_.Ferme();
  else
    close(maitre_);
  maitre_ = -1;
  ligneFermee_ = true;
}
