// Readings at one wavelength, for the kinetics and the calibration dialogs:
// moves the instrument there, then reads the absorbance each time it is
// asked, one request at a time. Asynchronous like the scan: a request goes
// out at once and its reply comes through the port's data triggers, so the
// window never waits for the instrument. The dialog owns the clock: it arms a
// limit when `Attente(true)` is called and calls DelaiDepasse() when it runs
// out.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "measure/Pilote.h"
#include "measure/Reglages.h"

// How long a request may wait for its reply before the reading counts as
// missing: about what the instrument's slowest reply takes, with room for a
// loaded machine.
inline constexpr int kDelaiReponseLectureMs = 3000;

// Why a reading is missing when nothing came back.
inline constexpr char kPasDeReponse[] = "pas de réponse";

class TLectureLambda {
 public:
  enum class Etat { Libre, Deplacement, Lecture };

  explicit TLectureLambda(TPilote& pilote) : pilote_(pilote) {}

  // Takes the settings and the instrument's current wavelength; call at each
  // activation of the dialog.
  void FormActivate(const TReglages& reglages);

  // Sends the instrument to `lambda` (limited to the tables); SurPositionne
  // runs when it got there, at once when it already was. Only when Libre.
  void Deplace(int lambda);
  // Asks one absorbance reading; SurLecture runs with the raw value, or with
  // none and why (the instrument's word, or kPasDeReponse). Only when Libre.
  void Lit();

  // The port's data-trigger event; handles of other requests are ignored.
  void DonneeRecue(THandle handle);
  // The limit armed for the pending request ran out: a move is taken as done
  // (the reading that follows will tell), a reading as missing.
  void DelaiDepasse();
  // Drops the pending request and its triggers (Stop, close); a late reply
  // then changes nothing.
  void Annule();

  Etat EtatCourant() const { return etat_; }
  bool Libre() const { return etat_ == Etat::Libre; }
  int LambdaSpectro() const { return lambdaSpectro_; }
  const TReglages& Reglages() const { return reglages_; }

  std::function<void()> SurPositionne;
  std::function<void(std::optional<double> brute, const std::string& pourquoi)> SurLecture;
  // True when a request goes out (arm the limit), false when it ends.
  std::function<void(bool)> Attente;

 private:
  void Demarre(Etat etat);
  void Termine();
  THandle Trigger(THandle& handle, char octet);
  void Lue();

  TPilote& pilote_;
  TReglages reglages_;
  Etat etat_ = Etat::Libre;
  THandle trigAck_ = 0;
  THandle trigFin_ = 0;
  int lambdaSpectro_ = 0;
  int lambdaCible_ = 0;
  // A request timed out: its reply may still come and must not be taken for
  // the next one's.
  bool reponseEgaree_ = false;
};
