/*
 * Follows a kinetics run or a blank reading as a state machine over TLectureLambda. Zero and
 * Demarre send a move; the reader's positioned callback then reads the blank, or switches to
 * Mesure and sets the clock origin. Each reply goes through Lue, which stores it and calls
 * Prochaine to arm the dialog's timer or read at once. Every end of a run goes through Termine.
 */
#include "measure/SuiviCinetique.h"

#include "measure/Affichage.h"

namespace {
constexpr char TexteManquante[] = "manquante";
}  // namespace

TSuiviCinetique::TSuiviCinetique(TPilote& pilote) : pilote_(pilote), lecteur_(pilote) {
  // The callbacks capture this, so the object must stay at one address while the reader can call
  // them.
  lecteur_.SurPositionne = [this] { Positionne(); };
  lecteur_.SurLecture = [this](std::optional<double> brute, const std::string& pourquoi) {
    Lue(brute, pourquoi);
  };
  lecteur_.Attente = [this](bool attend) {
    if (Attente) Attente(attend);
  };
}

void TSuiviCinetique::FormActivate(const TReglages& reglages) {
  lecteur_.FormActivate(reglages);
  etat_ = Etat::Repos;
  zero_.reset();
  issueZero_ = IssueZero::Aucune;
  pourquoiZero_.clear();
}

void TSuiviCinetique::FormClose() {
  if (EnCours()) {
    Termine(Fin::Arretee);
  } else {
    lecteur_.Annule();
    etat_ = Etat::Repos;
  }
}

TBlancLambda TSuiviCinetique::BlancPour(int lambda) const {
  // A Zéro applies only at the wavelength it was read at; without a LigneDeBase callback the
  // baseline lookup gets an empty span.
  if (zero_ && zero_->lambda == lambda) return {TSourceBlanc::LectureZero, zero_->valeur};
  const std::span<const double> table = LigneDeBase ? LigneDeBase() : std::span<const double>();
  if (const std::optional<double> v = BlancDeLigneDeBase(table, lambda, lambda, lambda)) {
    return {TSourceBlanc::LigneDeBase, *v};
  }
  return {};
}

void TSuiviCinetique::Zero(int lambda) {
  if (etat_ != Etat::Repos) return;
  etat_ = Etat::Zero;
  lambdaZero_ = lambda;
  issueZero_ = IssueZero::Aucune;
  pourquoiZero_.clear();
  lecteur_.Deplace(lambda);
  // Nothing went out (the line failed, already told): back to rest.
  if (etat_ == Etat::Zero && lecteur_.Libre()) Lue(std::nullopt, kPasDeReponse);
}

void TSuiviCinetique::Demarre(const TParametresCinetique& parametres) {
  if (etat_ != Etat::Repos) return;
  parametres_ = parametres;
  serie_ = TCinetique(parametres.lambda);
  const TBlancLambda blanc = BlancPour(parametres.lambda);
  if (blanc.source == TSourceBlanc::LectureZero) {
    // The blank is fixed on the new series before any reading is added to it.
    serie_.FixeBlancZero(blanc.valeur);
  } else if (blanc.source == TSourceBlanc::LigneDeBase) {
    serie_.FixeBlancLigneDeBase(LigneDeBase(), parametres.lambda, parametres.lambda);
  }
  planning_ = TPlanningLectures(parametres.intervalle, parametres.dureeEchange);
  fin_ = Fin::Aucune;
  etat_ = Etat::Deplacement;
  Signale();
  lecteur_.Deplace(parametres.lambda);
  // Deplace sends nothing when the line fails: a reader still free in an unchanged state ends the
  // run at once as lost.
  if (etat_ == Etat::Deplacement && lecteur_.Libre()) Termine(Fin::LiaisonPerdue);
}

void TSuiviCinetique::Positionne() {
  pilote_.FixePanelLambda(TexteLambda(lecteur_.LambdaSpectro()));
  if (etat_ == Etat::Zero) {
    lecteur_.Lit();
    // A Zéro reads straight after the move; a request that could not go out ends the blank as
    // missing.
    if (lecteur_.Libre()) Lue(std::nullopt, kPasDeReponse);
  } else if (etat_ == Etat::Deplacement) {
    etat_ = Etat::Mesure;
    // The origin is taken once the wavelength is reached, so the move is outside the run's
    // timeline and the first reading is due at 0.
    origine_ = Maintenant();
    Signale();
    Prochaine();
  }
}

void TSuiviCinetique::Lue(std::optional<double> brute, const std::string& pourquoi) {
  if (etat_ == Etat::Zero) {
    etat_ = Etat::Repos;
    if (brute) {
      zero_ = TZero{lambdaZero_, *brute};
      issueZero_ = IssueZero::Faite;
      pilote_.FixePanelAbs(TexteAbs(*brute, lecteur_.Reglages().Precision));
    } else {
      issueZero_ = IssueZero::Manquante;
      pourquoiZero_ = pourquoi;
      pilote_.FixePanelAbs(TexteManquante);
    }
    Signale();
    return;
  }
  // Replies at rest or during the move are ignored.
  if (etat_ != Etat::Mesure) return;
  serie_.AjouteLecture(Maintenant(), brute);
  const std::optional<double>& a = serie_.Lectures().back().absorbance;
  pilote_.FixePanelAbs(a ? TexteAbs(*a, lecteur_.Reglages().Precision) : std::string(TexteManquante));
  if (SurLecture) SurLecture(pourquoi);
  Prochaine();
}

void TSuiviCinetique::Prochaine() {
  if (etat_ != Etat::Mesure) return;
  // With duree 60 and an interval of 1, the reading planned at 60 still happens (60 is not above
  // 60.02) and the plan of 61 then ends the run.
  const bool tout = parametres_.nombre && static_cast<int>(serie_.Lectures().size()) >= *parametres_.nombre;
  const bool tard = parametres_.duree && planning_.Prevue() > *parametres_.duree + kRetardTolereS;
  if (tout || tard) {
    Termine(Fin::Terminee);
    return;
  }
  const double reste = planning_.Prevue() - (Maintenant() - origine_);
  if (reste > 0) {
    if (Programme) Programme(reste);
  } else {
    LectureDue();
  }
}

void TSuiviCinetique::Echeance() {
  // A pending reply or a state other than Mesure drops the timeout; Lue calls Prochaine once the
  // reply comes.
  if (etat_ != Etat::Mesure || !lecteur_.Libre()) return;
  // A timer that ends early is armed again for the rest.
  const double reste = planning_.Prevue() - (Maintenant() - origine_);
  // Unlike Prochaine, a remainder within the tolerance counts as due, so a timer firing a few
  // milliseconds early does not arm a tiny second one.
  if (reste > kRetardTolereS) {
    if (Programme) Programme(reste);
  } else {
    LectureDue();
  }
}

void TSuiviCinetique::LectureDue() {
  // The plan is advanced with the actual start before the request goes out, so a late start shifts
  // the grid.
  planning_.LectureCommencee(Maintenant() - origine_);
  lecteur_.Lit();
  // Nothing went out: the line failed and the window stops the run.
  if (etat_ == Etat::Mesure && lecteur_.Libre()) Termine(Fin::LiaisonPerdue);
}

void TSuiviCinetique::Arrete() {
  if (EnCours()) Termine(Fin::Arretee);
}

void TSuiviCinetique::Coupe() {
  if (EnCours()) {
    Termine(Fin::LiaisonPerdue);
  } else if (etat_ == Etat::Zero) {
    // No reply will come: the blank stays what it was.
    lecteur_.Annule();
    Lue(std::nullopt, kPasDeReponse);
  }
}

void TSuiviCinetique::Termine(Fin fin) {
  // The reader is cancelled first so a late reply finds nothing pending; the series' readings are
  // kept.
  lecteur_.Annule();
  if (Programme) Programme(std::nullopt);
  etat_ = Etat::Repos;
  fin_ = fin;
  Signale();
}

void TSuiviCinetique::DonneeRecue(THandle handle) {
  lecteur_.DonneeRecue(handle);
}

void TSuiviCinetique::DelaiDepasse() {
  lecteur_.DelaiDepasse();
}
