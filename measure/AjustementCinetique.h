// The results of a kinetics run: the initial rate (least-squares slope over
// a time window) and the first-order fit
//   A(t) = A∞ + (A0 − A∞)·e^(−kt)
// by Levenberg–Marquardt. Missing readings are left out. Messages are French,
// UTF-8.
#pragma once

#include <string>
#include <vector>

#include "measure/Cinetique.h"

// The fit needs at least this many real readings (three parameters, and one
// more to leave a residual to judge them by).
inline constexpr int kPointsMiniAjustement = 4;

struct TPenteInitiale {
  bool ok = false;
  std::string erreur;
  double pente = 0;       // dA/dt, per second
  double ordonnee = 0;    // A at t = 0 on the line
  double ecartType = 0;   // standard error of the slope (0 with two points)
  int points = 0;
};

// Slope of the real readings with t1 <= t <= t2 (either order); refused
// below two readings at distinct times.
TPenteInitiale PenteInitiale(const std::vector<TLectureCinetique>& lectures, double t1, double t2);

struct TAjustementPremierOrdre {
  bool ok = false;
  std::string erreur;
  double a0 = 0;
  double aInfini = 0;
  double k = 0;            // per second, > 0
  double ecartTypeK = 0;   // from the covariance s²·(JᵀJ)⁻¹ at the solution, s² = RSS/(n − 3)
  double demiVie = 0;      // ln 2 / k, in seconds
  double rmsResidus = 0;   // sqrt(RSS / n)
  int points = 0;
  int iterations = 0;
};

// Starts from A0 = the first real reading, A∞ = the last, and k from the time
// the readings take to go half way between them. Refused with fewer than
// kPointsMiniAjustement real readings, when they do not change at all, when
// the search does not converge, or when it ends where the three parameters
// cannot be told apart or on no approach to a limit (k <= 0).
TAjustementPremierOrdre AjustePremierOrdre(const std::vector<TLectureCinetique>& lectures);
