// One run of zelor-scan: reads the configuration, opens the instrument's port
// (saying which program holds it when another one does), identifies the
// instrument, runs the asked command with the window's own procedures and
// says how it ended: an exit code, a French message and a JSON object.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "export/FichierSpectre.h"
#include "export/FichiersSpectre.h"
#include "export/TexteSpectre.h"
#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "measure/Tables.h"
#include "serial/ComPort.h"
#include "tools/zelor-scan/CodesSortie.h"
#include "tools/zelor-scan/LigneCommande.h"
#include "tools/zelor-scan/PiloteConsole.h"
#include "tools/zelor-scan/Progression.h"

class QElapsedTimer;
class QEventLoop;
class TBalayage;
class TCinetique;

// The points and the spectrum of a scan, as the window's graph holds them.
struct TSpectreMesure {
  std::array<double, NbCases> pointX{};
  std::array<double, NbCases> pointY{};
  std::array<double, NbCases> spectre{};
  std::uint16_t premier = 0;
  std::uint16_t dernier = 0;
  double valeurParam = ValeurIndefinie;

  TVueSpectre Vue() { return {pointX, pointY, spectre, premier, dernier, valeurParam}; }
  bool Vide() const { return dernier < premier; }
};

struct TIssueScan {
  int code = kTermine;
  QString message;  // French: what was done, or why not
  QJsonObject json;
};

class TSessionScan : public QObject {
  Q_OBJECT
 public:
  TSessionScan(TDemandeScan demande, TProgression& progression);
  ~TSessionScan() override;

  TIssueScan Execute();
  // Ctrl+C: the first stops the measurement (a scan keeps its points, a
  // baseline is not saved), the second abandons without writing anything.
  void Interrompt(int nombre);

  // Side notes for the user (standard error), left out with --quiet.
  std::function<void(const QString&)> Remarque;

 private:
  // A reply as it came (printable bytes, the closing check character
  // dropped) and its value, after the echo of the command.
  struct TReponseSpectro {
    std::string brute;
    std::string valeur;
  };

  TIssueScan Commande();
  TIssueScan Identifie();
  TIssueScan Blanc();
  TIssueScan Spectre();
  // Refuses bounds the scan dialog would not take, or without a baseline;
  // sets the bounds to scan (the configuration's last ones by default).
  std::optional<TIssueScan> BornesSpectre(TBalayage& balayage, int& debut, int& fin);
  // What the file keeps of a scan: the spectrum, the user's texts, the
  // instrument, the scan's and the baseline's ranges, the date.
  TFichierSpectre FichierMesure(const TSpectreMesure& mesure, TPlage balayage) const;
  TIssueScan Aller();
  // The refusal of a wavelength outside the instrument's range.
  std::optional<TIssueScan> HorsGamme(int lambda);
  // Refuses a wavelength outside the instrument's range, else takes the
  // instrument there; the failure when it did not get there.
  std::optional<TIssueScan> Deplace(int lambda);
  TIssueScan Lire();
  // "lire --lambda": K readings at the wavelength, their mean and spread,
  // minus the baseline there unless --brut.
  TIssueScan LireA(int lambda);
  // Refuses a wavelength the baseline does not cover (unless --brut); its
  // value there into the issue.
  std::optional<TIssueScan> LigneDeBaseA(int lambda, TIssueScan& issue);
  // What every measurement at one wavelength does first: the range and the
  // baseline checked, the instrument taken there. The refusal carries the
  // issue's JSON.
  std::optional<TIssueScan> PrepareLectureA(int lambda, TIssueScan& issue);
  // `refus` with the fields of `issue` it does not set itself.
  static TIssueScan AvecJson(const TIssueScan& issue, TIssueScan refus);
  // One reading: its value, or nothing for the instrument's "no reading"
  // answers and for no answer; the failure for a reply that is no reading.
  std::optional<TIssueScan> LectureSimple(std::optional<double>& valeur, QStringList& manques);
  // The wavelength the instrument is at, into the issue's JSON; the failure
  // when it gave none.
  std::optional<TIssueScan> LitLambda(TIssueScan& issue);
  // The absorbance reply into the issue: a reading, or the instrument's own
  // "no reading"; the failure when it is neither.
  std::optional<TIssueScan> LitAbsorbance(const TReponseSpectro& reponse, TIssueScan& issue);

  // "cinetique": one reading each interval at the wavelength, the series
  // written to the file and fitted.
  TIssueScan Cinetique();
  // Takes the readings of a kinetics run into `serie` until the count or the
  // duration is reached, the user stops or the link is lost.
  void LecturesCinetique(TCinetique& serie, QStringList& manques);
  // Runs the event loop until `instant` (s on `horloge`) or a Ctrl+C.
  void PatienteJusqua(const QElapsedTimer& horloge, double instant);
  // The series' file (beside the one asked for when cut short), its fit,
  // and the issue whose JSON `issue` started.
  TIssueScan FinCinetique(const TCinetique& serie, const QStringList& manques, TIssueScan issue);

  // Opens the port and identifies the instrument as the window does, but
  // takes only real answers: the failure when it is not there, does not
  // answer whole or answers something else.
  std::optional<TIssueScan> IdentifieSpectro();
  // The instrument's range from its answers (MiniL, MaxiL), held to the
  // window's lowest bound; refused when it holds no wavelength.
  std::optional<TIssueScan> LitGamme(const TReponseSpectro& mini, const TReponseSpectro& maxi);
  // Asks `commande`; the failure when no whole reply came (3) or the reply
  // is not the answer to it (6).
  std::optional<TIssueScan> Demande(const std::string& commande, TReponseSpectro& reponse);
  TIssueScan ReponseIncorrecte(const std::string& commande, const TReponseSpectro& reponse,
                               const QString& pourquoi);

  TIssueScan Echec(int code, const QString& message);
  TIssueScan PortInutilisable(const ESerialError& erreur);
  bool SpectroPret();
  void PrepareVoie();
  // Runs the event loop until the procedure ends, the link is lost or the
  // user abandons; `arret` stops the procedure for a Ctrl+C or a lost link.
  void Attend(std::function<void()> arret, std::function<void(std::uint16_t)> donnee);
  void Fin();
  void PerteLiaison(const QString& pourquoi);
  // A reading of the procedure that is no real answer: the measurement is
  // stopped as for a lost link.
  void ReponseRefusee(const std::string& reponse, const QString& pourquoi);
  // Stops the procedure from the event loop, keeping what it measured.
  void ArreteDiffere();
  // The issue of a run that did not end normally; nothing when it did.
  std::optional<TIssueScan> Interrompue(const QString& quoi);
  QString NomPort() const;

  TDemandeScan demande_;
  TProgression& progression_;
  QString ini_;
  Tspectro spectro_;
  TComPort voie_;
  TProtocole protocole_{voie_, spectro_};
  TPiloteConsole pilote_{protocole_, voie_, spectro_};
  TProtocole::TIdentification identification_;

  QEventLoop* boucle_ = nullptr;
  QTimer garde_;  // no answer from the instrument for this long: link lost
  std::function<void()> arret_;
  std::function<void(std::uint16_t)> donnee_;
  bool termine_ = false;
  bool interrompu_ = false;  // first Ctrl+C
  bool abandonne_ = false;   // second Ctrl+C
  bool perdue_ = false;
  QString pourquoiPerdue_;
  std::optional<TIssueScan> refus_;  // a reading that was no real answer
};

// The format's name in the JSON object.
QString NomFormat(FormatSpectre format);
// Why the file could not be written, checked before anything is measured;
// empty when it can.
QString SortieInscriptible(const QString& chemin);
// Where a measurement cut short is kept: beside the file asked for, under a
// name no file has yet.
QString CheminPartiel(const QString& chemin);

// The configuration file: --ini, else ZELOR_INI, else the window's zelor.INI
// beside this program (on Windows, when that folder cannot be written, the
// one the window keeps in %APPDATA%\zelor).
QString FichierIniScan(const QString& option);
