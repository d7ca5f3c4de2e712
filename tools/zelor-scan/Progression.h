// Progress of a baseline or a scan on standard error: on a terminal one line
// redrawn in place with the wavelength reached and the last absorbance;
// otherwise (a log file, a pipe) one line each time another tenth of the
// range is covered. A kinetics run tells every reading (they are far apart). Once writing fails (a reader gone from the pipe, a full
// disk) nothing more is written: the measurement goes on without it.
#pragma once

#include <QString>

#include <cstdio>

class TProgression {
 public:
  TProgression(std::FILE* flux, bool terminal, bool silencieux)
      : flux_(flux), terminal_(terminal), silencieux_(silencieux) {}

  // A run over debut..fin nm (in either direction, from `depart`).
  void Debut(const QString& titre, int debut, int fin, int depart);
  // A reading taken at `lambda`; `absorbance` as the window's panel shows it.
  void Point(int lambda, const QString& absorbance);
  // The reading `rang` (from 1) of a kinetics run, `total` when it is known,
  // made at `t` s: told each time, a terminal's line redrawn in place.
  void Lecture(int rang, int total, double t, const QString& absorbance);
  // Ends the line drawn in place.
  void Fin();

 private:
  int Pourcentage(int lambda) const;
  void Ecrit(const QString& ligne);
  // Writes `texte` and flushes; false, and silent from then on, when it fails.
  bool Envoie(const char* texte);

  std::FILE* flux_;
  bool terminal_;
  bool silencieux_;
  QString titre_;
  int debut_ = 0;
  int fin_ = 0;
  int depart_ = 0;
  int dixiemes_ = 0;  // tenths already told (lines mode)
  bool ligneOuverte_ = false;
};
