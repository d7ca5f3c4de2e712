// Marker of a running copy of the program, and the request with which a new
// copy asks the running one to come to the front.
//
// The marker is a local socket in the abstract namespace: the system removes
// it when its process ends, even after a crash, so no stale marker can keep
// the program from starting. Its name carries the user id, so two users of
// one machine each run their own copy.
//
// On Windows (platform/win32/Win32SingleInstance.cpp) the marker is a named
// semaphore, likewise gone with its last holder, and the request is a
// restore command posted to the running copy's hidden application window:
// a top-level window of a class named after the marker, titled with the
// application title.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>

#ifndef _WIN32
#include <QLocalServer>
class QLocalSocket;
#endif

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Resultat {
    Premiere,        // this copy now holds the marker
    AutreRestauree,  // a running copy answered the restore request: end now
    SansReponse,     // the marker exists but nobody answered: start beside it
  };
  // On Windows a copy "answers" by having its application window: the
  // restore command is posted to it and not waited for, and a marker without
  // that window gives SansReponse.

  // Time a new copy waits for the running one to answer; it may still be
  // creating its windows. Not used on Windows.
  static constexpr std::chrono::milliseconds DelaiReponse{3000};

  explicit SingleInstance(const QString& marqueur, QObject* parent = nullptr,
                          std::chrono::milliseconds delaiReponse = DelaiReponse);
  ~SingleInstance() override;

  // Takes the marker, or asks the copy that holds it to restore its window.
  // `titre` is the application title, by which a copy's application window
  // is known where the request goes through windows (Windows); elsewhere it
  // is not needed.
  Resultat Verifie(const QString& titre = {});

#ifdef _WIN32
  // The class of the application window: one name for every copy that
  // shares the marker.
  static QString NomClasseFenetre(const QString& marqueur);
#else
  // The socket name: the marker and the user id.
  static QString NomSocket(const QString& marqueur);
#endif

 signals:
  // A later copy asked this one to restore its main window.
  void RestaurationDemandee();
  // The application window was told to minimise the program (Windows).
  void MinimisationDemandee();

 private:
#ifdef _WIN32
  void CreeFenetreApplication(const QString& titre);

  QString marqueur_;
  void* semaphore_ = nullptr;  // HANDLE, held until destruction
  void* fenetre_ = nullptr;    // HWND of the application window
#else
  Resultat DemandeRestauration();
  void NouvelleConnexion();
  void LitDemande(QLocalSocket* client);

  QString nom_;
  std::chrono::milliseconds delaiReponse_;
  QLocalServer serveur_;  // a child, so it follows moveToThread
#endif
};
