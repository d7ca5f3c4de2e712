// A kinetics run at one wavelength: the readings against time, each the
// absorbance minus the blank at that wavelength, or missing. Widget-free: the
// dialog and the command-line program feed it the instrument's replies and
// the times they arrived.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "measure/Pilote.h"

// Where the blank in use comes from.
enum class TSourceBlanc {
  Aucun,          // no blank: the raw readings are kept
  LigneDeBase,    // the recorded baseline's value at the wavelength
  LectureZero,    // the blank cuvette read at the wavelength ("Zéro")
};

struct TBlancLambda {
  TSourceBlanc source = TSourceBlanc::Aucun;
  double valeur = 0;
};

// The baseline's value at `lambda` when the baseline covers it (between
// `debut` and `fin`, within the table, and a real value there).
std::optional<double> BlancDeLigneDeBase(std::span<const double> blanc, int debut, int fin, int lambda);

// A reply decoded the way the scan decodes it: "UNDER", "OVER", "***" or an
// empty reply (no answer) are missing values, never a number.
std::optional<double> LectureDeReponse(const TPilote& pilote, const std::string& reponse);

struct TLectureCinetique {
  double t = 0;                       // s since the first reading
  std::optional<double> absorbance;   // minus the blank; empty when missing
};

class TCinetique {
 public:
  explicit TCinetique(int lambda) : lambda_(lambda) {}

  int Lambda() const { return lambda_; }

  // The blank: the baseline's value when it covers the wavelength (returns
  // false and keeps the blank otherwise); a "Zéro" reading replaces it for
  // the rest of the session. Readings already taken keep their blank.
  bool FixeBlancLigneDeBase(std::span<const double> blanc, int debut, int fin);
  void FixeBlancZero(double valeur);
  const TBlancLambda& Blanc() const { return blanc_; }

  // One reading whose reply arrived at `instant` (s, on a monotonic clock of
  // any origin): the first reading is t = 0. `brute` is empty for a missing
  // reading.
  void AjouteLecture(double instant, std::optional<double> brute);
  const std::vector<TLectureCinetique>& Lectures() const { return lectures_; }
  int NbValides() const;
  void Efface() { lectures_.clear(); }

 private:
  int lambda_;
  TBlancLambda blanc_;
  double origine_ = 0;
  std::vector<TLectureCinetique> lectures_;
};
