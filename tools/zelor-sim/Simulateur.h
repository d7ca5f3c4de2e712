// The simulated instrument on its line: a protocol engine behind the master
// side of a pseudo-terminal (on Windows, a COM port), with the pacing of a
// real serial line, chunked writes and the line going away on request.
// Run() serves until Stop(), a disconnection or the idle limit; Start() runs
// it on a thread of its own so tests can talk to it in-process over the
// slave device. The line itself is in SimulateurPosix.cpp or
// SimulateurWin.cpp.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <thread>

#include "tools/zelor-sim/Journal.h"
#include "tools/zelor-sim/MoteurProtocole.h"
#include "tools/zelor-sim/SimOptions.h"
#ifdef _WIN32
#include <mutex>

#include "tools/zelor-sim/PortSerieWin.h"
#else
#include "tools/zelor-sim/PseudoTerminal.h"
#endif

struct TStatistiques {
  std::uint64_t octetsRecus = 0;
  std::uint64_t octetsEnvoyes = 0;
  std::uint64_t commandes = 0;
};

class TSimulateur {
 public:
#ifdef _WIN32
  // Opens the COM port of options.port in Prepare.
  explicit TSimulateur(const TSimOptions& options);
#else
  // Opens its own pseudo-terminal in Prepare.
  explicit TSimulateur(const TSimOptions& options);
  // Serves on an already open master side; takes ownership of the fd.
  TSimulateur(const TSimOptions& options, int maitre);
#endif
  ~TSimulateur();
  TSimulateur(const TSimulateur&) = delete;
  TSimulateur& operator=(const TSimulateur&) = delete;

  // Opens the log and, unless a master was given, the pseudo-terminal.
  // Returns false with a French message.
  bool Prepare(QString* erreur);
#ifndef _WIN32
  // The device the program opens; empty when a master fd was given.
  QString CheminEsclave() const { return pty_.CheminEsclave(); }
#endif

  void Run();
  void Start();
  void Attend();

  // These three only write one byte to a pipe (on Windows, queue it and
  // wake the loop): safe from a signal or console handler and from any
  // thread.
  void Stop();
  void BasculeCuvette();
  void DemandeStatistiques();

  bool LigneFermee() const { return ligneFermee_; }
  TStatistiques Statistiques() const;

 private:
  struct TEnvoi {
    QByteArray octets;
    qsizetype envoyes = 0;
  };

  // Time one byte takes on the simulated line.
  static THorloge::duration DureeOctet(const TSimOptions& o);

  // The line of this platform.
  bool LigneOuverte() const;
  // Waits for the line, a control request or the next due time. Returns
  // false when the wait itself fails.
  bool Attente(TInstant maintenant);
  // The control requests made since the last call, in order.
  QByteArray PrendControles();
  void LitLigne(TInstant maintenant);
  // Writes what the line takes now; 0 or less when it takes nothing.
  qsizetype EcritLigne(QByteArrayView octets);
  void LaisseLire();
  void FermeLigne();
  void Signale(char code);

  // Returns false when asked to stop.
  bool LitControles();
  void TraiteEvenements(TInstant maintenant);
  void Envoie(TInstant maintenant);
  qsizetype OctetsAEcrire(TInstant maintenant, TInstant* prochain) const;
  // When the next byte may go out, or nothing when no write waits.
  std::optional<TInstant> ProchaineEcheance(TInstant maintenant) const;
  void FinEnvoi(const char* suffixe);
  void EcritStatistiques();
  bool Inactif(TInstant maintenant) const;

  TSimOptions options_;
  TMoteurProtocole moteur_;
  TJournal journal_;
#ifdef _WIN32
  TPortSerieWin port_;
  std::mutex verrouControles_;
  QByteArray controles_;
#else
  TPseudoTerminal pty_;
  int maitre_ = -1;
  int controle_[2] = {-1, -1};
#endif
  std::thread fil_;
  std::deque<TEnvoi> file_;
  THorloge::duration dureeOctet_;
  TInstant ligneLibre_;
  TInstant derniereActivite_;
  bool ecritureBloquee_ = false;
  bool deconnexion_ = false;
  std::atomic<bool> ligneFermee_ = false;
  std::atomic<std::uint64_t> octetsRecus_ = 0;
  std::atomic<std::uint64_t> octetsEnvoyes_ = 0;
  std::atomic<std::uint64_t> commandes_ = 0;
};
