/*
 * Runs one request at a time through a small state machine. Deplace or Lit arms its trigger, moves
 * to Deplacement or Lecture and sends; DonneeRecue, DelaiDepasse or Annule bring it back to Libre
 * and report through the callbacks. Triggers are created on first use and kept until Annule
 * deletes them. A request that times out or is dropped marks the port, so the next request first
 * discards stale input.
 */
#include "measure/LectureLambda.h"

#include "app/Labutil.h"
#include "measure/Cinetique.h"
#include "measure/Tables.h"

namespace {
// Part of an unusable reply kept as the reason a reading is missing.
constexpr std::size_t LongueurMotReponse = 12;
}  // namespace

void TLectureLambda::FormActivate(const TReglages& reglages) {
  // Drops any request left from a previous activation before the settings change.
  Annule();
  reglages_ = reglages;
  reponseEgaree_ = false;
  lambdaSpectro_ = ArrondiEntier(pilote_.LitValeur(reglages_.GetL));
}

THandle TLectureLambda::Trigger(THandle& handle, char octet) {
  // Created once and then reused; 0 means AddMatchTrigger failed, and callers then send nothing.
  if (handle == 0) handle = pilote_.AddMatchTrigger(octet);
  return handle;
}

void TLectureLambda::Demarre(Etat etat) {
  if (reponseEgaree_) {
    // Discarding only after a lost request keeps a late reply from being read as this request's.
    pilote_.DiscardInput();
    reponseEgaree_ = false;
  }
  etat_ = etat;
  if (Attente) Attente(true);
}

void TLectureLambda::Termine() {
  etat_ = Etat::Libre;
  if (Attente) Attente(false);
}

void TLectureLambda::Deplace(int lambda) {
  if (!Libre()) return;
  lambdaCible_ = LambdaDansTable(lambda);
  if (lambdaCible_ == lambdaSpectro_) {
    if (SurPositionne) SurPositionne();
    return;
  }
  // No trigger (the line failed, already told): nothing is sent.
  if (Trigger(trigAck_, reglages_.AckCommande) == 0) return;
  Demarre(Etat::Deplacement);
  pilote_.EnvoieLambda(lambdaCible_);
}

void TLectureLambda::Lit() {
  if (!Libre()) return;
  if (Trigger(trigFin_, reglages_.FinMessage) == 0) return;
  Demarre(Etat::Lecture);
  pilote_.DemandeAbs();
}

void TLectureLambda::DonneeRecue(THandle handle) {
  if (handle == 0) return;
  if (etat_ == Etat::Deplacement && handle == trigAck_) {
    // The position is recorded only on acknowledgment.
    lambdaSpectro_ = lambdaCible_;
    Termine();
    if (SurPositionne) SurPositionne();
  } else if (etat_ == Etat::Lecture && handle == trigFin_) {
    Lue();
  }
}

void TLectureLambda::Lue() {
  const std::string reponse = pilote_.Reponse();
  const std::optional<double> brute = LectureDeReponse(pilote_, reponse);
  // Back to Libre before the callback, so SurLecture may call Lit again at once.
  Termine();
  std::string pourquoi;
  // An unusable reply gives up to its first 12 characters as the reason; an empty one gives
  // kPasDeReponse.
  if (!brute) pourquoi = reponse.empty() ? std::string(kPasDeReponse) : reponse.substr(0, LongueurMotReponse);
  if (SurLecture) SurLecture(brute, pourquoi);
}

void TLectureLambda::DelaiDepasse() {
  // Saved because Termine resets etat_ to Libre before the branch below.
  const Etat etat = etat_;
  if (etat == Etat::Libre) return;
  reponseEgaree_ = true;
  Termine();
  if (etat == Etat::Deplacement) {
    lambdaSpectro_ = lambdaCible_;
    if (SurPositionne) SurPositionne();
  } else if (SurLecture) {
    SurLecture(std::nullopt, kPasDeReponse);
  }
}

void TLectureLambda::Annule() {
  // A pending request's reply may still arrive after its triggers are gone, so the next request
  // must discard it.
  if (!Libre()) reponseEgaree_ = true;
  if (trigAck_ != 0) pilote_.DeleteTrigger(trigAck_);
  if (trigFin_ != 0) pilote_.DeleteTrigger(trigFin_);
  trigAck_ = 0;
  trigFin_ = 0;
  if (!Libre()) Termine();
}
