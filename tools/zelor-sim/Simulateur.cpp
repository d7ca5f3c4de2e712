#include "tools/zelor-sim/Simulateur.h"

#include <algorithm>

#include "tools/zelor-sim/Echappement.h"

namespace {

// Ten bits a character, the usual figure for an asynchronous line (a 7E2
// frame is in fact 11): scripts derive the pure line time from the byte
// counts with the same figure, so the two agree.
constexpr double kBitsParCaractere = 10;
// Pause between two chunks of a reply written with --chunk.
constexpr auto kPauseTranche = std::chrono::milliseconds(20);

enum : char { kCodeArret = 'q', kCodeCuvette = 'c', kCodeStatistiques = 's' };

}  // namespace

THorloge::duration TSimulateur::DureeOctet(const TSimOptions& o) {
  if (o.rapide) return THorloge::duration::zero();
  return std::chrono::duration_cast<THorloge::duration>(
      std::chrono::duration<double>(kBitsParCaractere / o.baud));
}

void TSimulateur::Start() {
  fil_ = std::thread([this] { Run(); });
}

void TSimulateur::Attend() {
  if (fil_.joinable()) fil_.join();
}

void TSimulateur::Stop() {
  Signale(kCodeArret);
}
void TSimulateur::BasculeCuvette() {
  Signale(kCodeCuvette);
}
void TSimulateur::DemandeStatistiques() {
  Signale(kCodeStatistiques);
}

TStatistiques TSimulateur::Statistiques() const {
  return {octetsRecus_, octetsEnvoyes_, commandes_};
}

void TSimulateur::Run() {
  derniereActivite_ = ligneLibre_ = THorloge::now();
  while (LigneOuverte()) {
    if (!Attente(THorloge::now()) || !LitControles()) break;
    const TInstant maintenant = THorloge::now();
    LitLigne(maintenant);
    moteur_.Avance(maintenant);
    TraiteEvenements(maintenant);
    Envoie(THorloge::now());
    if (deconnexion_ && file_.empty()) {
      LaisseLire();
      journal_.Ecrit("DISCONNECT");
      FermeLigne();
    } else if (Inactif(maintenant)) {
      journal_.Ecrit("IDLE");
      break;
    }
  }
  EcritStatistiques();
}

std::optional<TInstant> TSimulateur::ProchaineEcheance(TInstant maintenant) const {
  std::optional<TInstant> echeance = moteur_.ProchaineEcheance();
  const auto retient = [&echeance](TInstant t) { echeance = echeance ? std::min(*echeance, t) : t; };
  if (!file_.empty() && !ecritureBloquee_) {
    TInstant prochainOctet;
    retient(OctetsAEcrire(maintenant, &prochainOctet) > 0 ? maintenant : prochainOctet);
  }
  if (options_.sortieSiInactif > 0)
    retient(derniereActivite_ + std::chrono::duration_cast<THorloge::duration>(
                                    std::chrono::duration<double>(options_.sortieSiInactif)));
  return echeance;
}

bool TSimulateur::LitControles() {
  bool continuer = true;
  for (const char code : PrendControles()) {
    if (code == kCodeArret) continuer = false;
    if (code == kCodeCuvette) moteur_.BasculeCuvette();
    if (code == kCodeStatistiques) EcritStatistiques();
  }
  return continuer;
}

void TSimulateur::TraiteEvenements(TInstant maintenant) {
  for (TEvenementSim& e : moteur_.PrendEvenements()) {
    switch (e.genre) {
      case TEvenementSim::Genre::Reponse:
        if (file_.empty()) ligneLibre_ = std::max(ligneLibre_, maintenant);
        file_.push_back({std::move(e.octets)});
        break;
      case TEvenementSim::Genre::Journal:
        journal_.Ecrit(e.octets);
        break;
      case TEvenementSim::Genre::AnnuleEnvoi:
        if (!file_.empty() && file_.front().envoyes > 0) FinEnvoi(" cut by reset");
        file_.clear();
        break;
      case TEvenementSim::Genre::Statistiques:
        EcritStatistiques();
        break;
      case TEvenementSim::Genre::Deconnecte:
        deconnexion_ = true;
        break;
    }
  }
}

// How many bytes of the front reply may go out now; when none, *prochain
// tells when they may.
qsizetype TSimulateur::OctetsAEcrire(TInstant maintenant, TInstant* prochain) const {
  const TEnvoi& e = file_.front();
  const qsizetype reste = e.octets.size() - e.envoyes;
  const qsizetype bloc = options_.tranche > 0 ? std::min<qsizetype>(options_.tranche, reste) : reste;
  if (dureeOctet_ == THorloge::duration::zero()) {
    *prochain = ligneLibre_;
    return maintenant >= ligneLibre_ ? bloc : 0;
  }
  // A byte reaches the program once its whole frame has been on the line.
  const qsizetype dus = maintenant < ligneLibre_ ? 0 : (maintenant - ligneLibre_) / dureeOctet_;
  const qsizetype minimum = options_.tranche > 0 ? bloc : 1;
  *prochain = ligneLibre_ + dureeOctet_ * minimum;
  return dus >= minimum ? std::min(dus, bloc) : 0;
}

void TSimulateur::Envoie(TInstant maintenant) {
  while (LigneOuverte() && !file_.empty() && !ecritureBloquee_) {
    TInstant prochain;
    const qsizetype n = OctetsAEcrire(maintenant, &prochain);
    if (n == 0) return;
    TEnvoi& e = file_.front();
    const qsizetype ecrits = EcritLigne(QByteArrayView(e.octets).sliced(e.envoyes, n));
    if (ecrits <= 0) {
      ecritureBloquee_ = true;
      return;
    }
    e.envoyes += ecrits;
    octetsEnvoyes_ += static_cast<std::uint64_t>(ecrits);
    const THorloge::duration duree = dureeOctet_ * static_cast<THorloge::rep>(ecrits);
    // The line keeps its own clock through a reply, as a UART does: a late
    // wake-up sends what was due at once, and the bytes after it are not
    // pushed back by the lateness.
    ligneLibre_ += duree;
    if (options_.tranche > 0) ligneLibre_ = std::max(ligneLibre_, maintenant) + kPauseTranche;
    if (e.envoyes == e.octets.size()) FinEnvoi("");
  }
}

void TSimulateur::FinEnvoi(const char* suffixe) {
  const TEnvoi& e = file_.front();
  journal_.Ecrit("TX " + EchappeOctets(QByteArrayView(e.octets).first(e.envoyes)) + suffixe);
  file_.pop_front();
}

bool TSimulateur::Inactif(TInstant maintenant) const {
  if (options_.sortieSiInactif <= 0 || !file_.empty() || moteur_.ProchaineEcheance()) return false;
  return std::chrono::duration<double>(maintenant - derniereActivite_).count() >= options_.sortieSiInactif;
}

void TSimulateur::EcritStatistiques() {
  journal_.Ecrit(QByteArray("bytes_in ") + QByteArray::number(octetsRecus_.load()) + " bytes_out " +
                 QByteArray::number(octetsEnvoyes_.load()) + " commands " +
                 QByteArray::number(commandes_.load()));
}
