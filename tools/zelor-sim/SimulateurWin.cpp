// The simulator's line on Windows: a COM port (the program sits at the
// other end of a null-modem cable or of a virtual pair), control requests
// queued under a lock and the port's wake-up event.
#include <algorithm>

#include "tools/zelor-sim/Simulateur.h"

namespace {

constexpr qsizetype kTailleLecture = 4096;
// A disconnection first lets the last reply leave the port, for at most
// this long: closing the port throws away what is still queued.
constexpr auto kDelaiVidange = std::chrono::seconds(2);
constexpr DWORD kPasVidangeMs = 5;
// When the port took nothing, try again this much later.
constexpr auto kPauseEcritureBloquee = std::chrono::milliseconds(10);

}  // namespace

TSimulateur::TSimulateur(const TSimOptions& options)
    : options_(options), moteur_(options), dureeOctet_(DureeOctet(options)) {}

TSimulateur::~TSimulateur() {
  Stop();
  Attend();
  FermeLigne();
}

bool TSimulateur::Prepare(QString* erreur) {
  if (!journal_.Ouvre(options_.journal, erreur)) return false;
  if (!port_.Ouvre(options_.port, options_.baud, erreur)) return false;
  if (!port_.Avertissement().isEmpty()) journal_.Ecrit("WARNING " + port_.Avertissement().toUtf8());
  return true;
}

void TSimulateur::Signale(char code) {
  {
    std::lock_guard garde(verrouControles_);
    controles_.append(code);
  }
  port_.Reveille();
}

bool TSimulateur::LigneOuverte() const {
  return port_.Ouvert();
}

bool TSimulateur::Attente(TInstant maintenant) {
  std::optional<TInstant> echeance = ProchaineEcheance(maintenant);
  if (ecritureBloquee_) {
    echeance = echeance ? std::min(*echeance, maintenant + kPauseEcritureBloquee) : maintenant + kPauseEcritureBloquee;
    ecritureBloquee_ = false;
  }
  std::optional<std::chrono::milliseconds> delai;
  // Rounded up: waking before the due time would only spin.
  if (echeance) delai = std::chrono::ceil<std::chrono::milliseconds>(std::max(*echeance - maintenant, THorloge::duration::zero()));
  return port_.Attend(delai);
}

QByteArray TSimulateur::PrendControles() {
  std::lock_guard garde(verrouControles_);
  return std::exchange(controles_, {});
}

void TSimulateur::LitLigne(TInstant maintenant) {
  char tampon[kTailleLecture];
  qsizetype n;
  while (port_.Ouvert() && (n = port_.Lit(tampon, kTailleLecture)) > 0) {
    moteur_.Recoit(QByteArrayView(tampon, n), maintenant);
    derniereActivite_ = maintenant;
    octetsRecus_ = moteur_.OctetsRecus();
    commandes_ = moteur_.Commandes();
  }
}

qsizetype TSimulateur::EcritLigne(QByteArrayView octets) {
  return port_.Ecrit(octets);
}

void TSimulateur::LaisseLire() {
  const TInstant fin = THorloge::now() + kDelaiVidange;
  while (port_.EnAttenteDEnvoi() > 0 && THorloge::now() < fin) ::Sleep(kPasVidangeMs);
}

void TSimulateur::FermeLigne() {
  if (!port_.Ouvert()) return;
  port_.Ferme();
  ligneFermee_ = true;
}
