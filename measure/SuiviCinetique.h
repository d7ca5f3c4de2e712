// The course of a kinetics run in the dialog, without widgets: the "Zéro"
// reading of the blank cuvette, then the move to the wavelength and one
// reading per interval on the reading schedule, each stamped with its
// reply's arrival. The dialog owns the clock and the timers: `Horloge` gives
// the time, `Programme` arms the single-shot timer of the next reading (whose
// timeout calls Echeance), `Attente` the limit of a pending request (whose
// timeout calls DelaiDepasse). Tests drive all of them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "measure/Cinetique.h"
#include "measure/LectureLambda.h"
#include "measure/PlanningLectures.h"

struct TParametresCinetique {
  int lambda = 0;
  double intervalle = 1;        // s
  std::optional<double> duree;  // s: the readings planned up to this time,
  std::optional<int> nombre;    // or this many readings
  double dureeEchange = 0;      // s, see DureeEchangeLecture
};

class TSuiviCinetique {
 public:
  enum class Etat { Repos, Zero, Deplacement, Mesure };
  // How the last run ended.
  enum class Fin { Aucune, Terminee, Arretee, LiaisonPerdue };
  // What the last "Zéro" gave.
  enum class IssueZero { Aucune, Faite, Manquante };

  explicit TSuiviCinetique(TPilote& pilote);

  // Seconds on a monotonic clock of any origin.
  std::function<double()> Horloge;
  // Arms the timer of the next reading `dansS` seconds from now (replacing
  // the one armed); nullopt disarms it.
  std::function<void(std::optional<double> dansS)> Programme;
  // Arm (true) or stop (false) the limit of the pending request.
  std::function<void(bool)> Attente;
  // The recorded baseline's table (index = wavelength, prolonged past its
  // bounds as the scan does); empty when no baseline was recorded.
  std::function<std::span<const double>()> LigneDeBase;
  // A reading of the run was added (the last of Serie()), missing or not,
  // with why it is missing.
  std::function<void(const std::string& pourquoi)> SurLecture;
  // The state changed (a move done, a run ended, the blank read).
  std::function<void()> Change;

  // Each showing: the settings; the "Zéro" of the session before is dropped.
  void FormActivate(const TReglages& reglages);
  void FormClose();

  // The blank a run at `lambda` would use: the "Zéro" read there, else the
  // baseline's value there, else none.
  TBlancLambda BlancPour(int lambda) const;

  // Reads the blank cuvette at `lambda` (only at rest).
  void Zero(int lambda);
  IssueZero DernierZero() const { return issueZero_; }
  const std::string& PourquoiZeroManquant() const { return pourquoiZero_; }

  // Starts a run (only at rest): the readings before are dropped.
  void Demarre(const TParametresCinetique& parametres);
  // The user's stop: the readings are kept.
  void Arrete();
  // The line was lost: the run stops, its readings kept; a "Zéro" on its
  // way is missing.
  void Coupe();

  // The port's data-trigger event, and the timers' ends.
  void DonneeRecue(THandle handle);
  void DelaiDepasse();
  void Echeance();

  Etat EtatCourant() const { return etat_; }
  bool EnCours() const { return etat_ == Etat::Deplacement || etat_ == Etat::Mesure; }
  Fin FinCourse() const { return fin_; }
  const TCinetique& Serie() const { return serie_; }
  const TParametresCinetique& Parametres() const { return parametres_; }
  // The interval asked is shorter than one reading on the line.
  bool IntervalleTropCourt() const { return planning_.IntervalleTropCourt(); }

 private:
  void Positionne();
  void Lue(std::optional<double> brute, const std::string& pourquoi);
  void Prochaine();
  void LectureDue();
  void Termine(Fin fin);
  double Maintenant() const { return Horloge ? Horloge() : 0; }
  void Signale() const {
    if (Change) Change();
  }

  TPilote& pilote_;
  TLectureLambda lecteur_;
  TParametresCinetique parametres_;
  TCinetique serie_{0};
  TPlanningLectures planning_{1, 0};
  double origine_ = 0;  // clock at the planned start of the first reading
  Etat etat_ = Etat::Repos;
  Fin fin_ = Fin::Aucune;
  struct TZero {
    int lambda;
    double valeur;
  };
  std::optional<TZero> zero_;
  int lambdaZero_ = 0;
  IssueZero issueZero_ = IssueZero::Aucune;
  std::string pourquoiZero_;
};
