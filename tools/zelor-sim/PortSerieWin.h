// A COM port as the Windows simulator serves the instrument on it: opened
// with overlapped I/O so that waiting for the program's bytes, writing the
// replies and waking the loop from another thread never block one another.
#pragma once

#include <windows.h>

#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <optional>

class TPortSerieWin {
 public:
  TPortSerieWin();
  ~TPortSerieWin();
  TPortSerieWin(const TPortSerieWin&) = delete;
  TPortSerieWin& operator=(const TPortSerieWin&) = delete;

  // Opens port nom (COM9) at baud, with the instrument's 7 data bits, even
  // parity and 2 stop bits. Returns false with a French message.
  bool Ouvre(const QString& nom, int baud, QString* erreur);
  // Drops DTR first, so that a program watching its modem lines sees the
  // instrument go.
  void Ferme();
  bool Ouvert() const { return port_ != INVALID_HANDLE_VALUE; }
  // Why the line settings could not be made, when the port serves anyway.
  const QString& Avertissement() const { return avertissement_; }

  // Returns once bytes have come in, Reveille() was called or delai has
  // run out (nothing: no limit). Returns false when the port fails.
  bool Attend(std::optional<std::chrono::milliseconds> delai);
  // Safe from any thread and from a console control handler.
  void Reveille();

  // What has come in, without waiting; -1 on failure.
  qsizetype Lit(char* tampon, qsizetype taille);
  // Waits for the driver to take the bytes; returns how many it took.
  qsizetype Ecrit(QByteArrayView octets);
  // Bytes written that have not left the port yet.
  int EnAttenteDEnvoi();

 private:
  int EnAttenteDeLecture();
  bool LanceAttente();
  void FinAttente();

  HANDLE port_ = INVALID_HANDLE_VALUE;
  HANDLE reveil_ = nullptr;
  HANDLE attenteFinie_ = nullptr;
  HANDLE lectureFinie_ = nullptr;
  HANDLE ecritureFinie_ = nullptr;
  OVERLAPPED attente_{};
  DWORD evenements_ = 0;
  bool attenteEnCours_ = false;
  bool scrute_ = false;
  QString avertissement_;  // the driver cannot wait for received bytes
};
