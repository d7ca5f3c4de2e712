// Settings of the instrument simulator: what it reports, how it moves, how the
// line behaves and which faults it injects. Filled from the command line by
// LitOptions, or directly by tests that run a simulator in-process.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

enum class TCuvette { Blanc, Echantillon };

struct TPlageNm {
  double debut = 0;
  double fin = 0;
  bool Contient(double nm) const { return nm >= debut && nm <= fin; }
};

// A first-order reaction of the sample: its concentration tends to
// `concentrationFinale` at the rate k (per second).
struct TReaction {
  double k = 0;
  double concentrationFinale = 0;
};

struct TSimOptions {
  // Identification.
  QString numero = "12345";
  QString nom = "ZELOR 1000";
  QString version = "2.10";
  int lambdaMini = 190;
  int lambdaMaxi = 1100;

  // Monochromator.
  double lambdaDepart = 500;
  double msParNm = 0.5;
  int busyMs = 0;

  // Readings.
  TCuvette cuvette = TCuvette::Blanc;
  // Of the sample: 1 is the model's own sample, 0 the solvent alone.
  double concentration = 1;
  // Started with the simulator.
  std::optional<TReaction> reaction;
  double bruit = 0.0005;
  std::optional<std::uint64_t> graine;
  std::optional<TPlageNm> plageInvalide;
  // Absorbances above this read "OVER" (the instrument's own limit by default).
  double surGamme = 3.0;

  // Line.
  int baud = 9600;
  bool rapide = false;

  // Faults.
  bool silencieux = false;
  double probaAltere = 0;
  int tronqueTous = 0;  // every Nth text reply is cut before its ETX; 0 = never
  bool sansEtx = false;
  int tranche = 0;          // reply written in chunks of this many bytes; 0 = whole
  int deconnecteApres = 0;  // close the line after this many commands; 0 = never
  // After a go-to, never the acknowledgement but an unasked busy status reply
  // this often, until a reset; 0 = never.
  int bavardMs = 0;
  // The text (between STX and the check character) sent for a command
  // instead of its own reply: "?RPTA" answered "RPTL500".
  QMap<QByteArray, QByteArray> reponsesForcees;

  // Process.
  QString port;     // serial port to serve on (COM9, /dev/ttyS0); empty: a new pseudo-terminal
  QString journal;  // empty: standard error
  QString fichierPeripherique;
  int com = 0;                 // 0: no device-map registration
  double sortieSiInactif = 0;  // seconds; 0 = run until stopped
  bool aide = false;

  // Motor time per nanometre, after --fast.
  double MsParNmEffectif() const { return rapide ? 0 : msParNm; }
};

// Parses the command line (arguments without the program name). On bad input
// returns nothing and puts a French message into *erreur.
std::optional<TSimOptions> LitOptions(const QStringList& arguments, QString* erreur);

// "k=0.01,fin=0.2" (either order, any case); nothing when it is not that, or
// k is not above 0, or the final concentration is out of bounds.
std::optional<TReaction> LitReaction(QStringView texte);
// A concentration within the simulator's bounds; nothing otherwise.
std::optional<double> LitConcentration(QStringView texte);

// The help text printed by --help.
QString AideOptions();
