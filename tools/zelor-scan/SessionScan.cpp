/*
 * Runs one zelor-scan command against the spectrophotometer without the window. Execute reads the
 * configuration, checks the output file and bounds, opens the port and identifies the instrument;
 * Commande then dispatches to one command, and after a blank Execute writes the baseline back.
 * Procedures shared with the window (blank, scan, move) are driven through pilote_ and the port's
 * data triggers, while Attend runs a local event loop until Fin. A lost link, a refused reply or a
 * Ctrl+C only sets flags, and the procedure is stopped later from that loop. Interrompue turns
 * those flags into the command's result, in a fixed order of priority.
 */
#include "tools/zelor-scan/SessionScan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <array>
#include <optional>

#include "app/Labutil.h"
#include "export/FichiersSpectre.h"
#include "export/FormatExport.h"
#include "graph/TexteMesurial.h"
#include "measure/Balayage.h"
#include "measure/BlancProcedure.h"
#include "measure/Commande.h"
#include "measure/Reglages.h"
#include "measure/Tables.h"
#include "platform/DetenteurPort.h"
#include "platform/DeviceMap.h"
#include "platform/DossiersUtilisateur.h"
#include "tools/zelor-scan/BilanLectures.h"
#include "tools/zelor-scan/ReponseSpectro.h"

namespace {

// The port's queues, as the window sets them.
constexpr uint16_t TailleFilesVoie = 1024;
constexpr int MillisecondesParSeconde = 1000;

const QString MessageOccupe = QStringLiteral("Spectro occupé : attendre puis recommencer");

// A bound given on the command line must be one its spin edit can hold.
bool Dans(const std::optional<int>& valeur, const TBorne& borne) {
  // A bound not given always passes. A given one must lie within the spin edit's limits, both ends
  // included.
  return !valeur || (*valeur >= borne.Mini() && *valeur <= borne.Maxi());
}

}  // namespace

QString NomFormat(FormatSpectre format) {
  switch (format) {
    case FormatSpectre::Jcamp:
      return QStringLiteral("jcamp-dx");
    case FormatSpectre::Csv:
      return QStringLiteral("csv");
    case FormatSpectre::Texte:
      break;
  }
  return QStringLiteral("texte");
}

// Refuses, before anything is measured, a file that could not be written.
QString SortieInscriptible(const QString& chemin) {
  // Checks run in order: a directory named as the file, a missing parent folder, an unwritable
  // parent, then an existing write-protected file. An empty string means the path can be written.
  const QFileInfo fichier(chemin);
  if (fichier.isDir()) return QStringLiteral("%1 est un dossier, pas un fichier").arg(chemin);
  const QFileInfo dossier(fichier.absolutePath());
  if (!dossier.isDir()) return QStringLiteral("le dossier %1 n'existe pas").arg(dossier.filePath());
  if (!dossier.isWritable()) return QStringLiteral("pas le droit d'écrire dans le dossier %1").arg(dossier.filePath());
  if (fichier.exists() && !fichier.isWritable())
    return QStringLiteral("%1 est protégé en écriture").arg(chemin);
  return {};
}

// "echantillon.jdx" → "echantillon-partiel.jdx" beside it, or
// "echantillon-partiel-2.jdx", "-3"… when the name is taken: never over a
// file already there, which may be a whole spectrum.
QString CheminPartiel(const QString& chemin) {
  const QFileInfo f(chemin);
  // A name without an extension gets none: "donnees" gives "donnees-partiel". completeBaseName
  // keeps inner dots, so "a.b.jdx" gives "a.b-partiel.jdx".
  const QString suffixe = f.suffix().isEmpty() ? QString() : "." + f.suffix();
  const QString base = f.completeBaseName() + QStringLiteral("-partiel");
  QString nom = base + suffixe;
  // Numbering starts at 2 and rises until a name is free in the same folder.
  for (int n = 2; QFileInfo::exists(f.dir().filePath(nom)); ++n)
    nom = base + '-' + QString::number(n) + suffixe;
  return f.dir().filePath(nom);
}

// An explicit option wins, made absolute. Next comes ZELOR_INI, left to NomFichierIni. Otherwise
// the user file is used that belongs to a program named zelor in this executable's folder.
QString FichierIniScan(const QString& option) {
  if (!option.isEmpty()) return QFileInfo(option).absoluteFilePath();
  if (qEnvironmentVariableIsSet("ZELOR_INI")) return NomFichierIni();
  const QString programme =
      NomFichierIniPour(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelor")));
  // Where the program keeps it when it may not write beside itself.
  const QString fichier = FichierIniUtilisateur(programme, DossierConfigurationUtilisateur());
  SignaleFichierIni(programme, fichier, "zelor-scan");
  return fichier;
}

// The guard timer declares the link lost after attente seconds of waiting without progress; with
// attente 5 that is 5000 ms. pilote_'s callbacks route errors, refused replies, progress and the
// end of a procedure into the session's flags and progress display.
TSessionScan::TSessionScan(TDemandeScan demande, TProgression& progression)
    : demande_(std::move(demande)), progression_(progression) {
  garde_.setSingleShot(true);
  garde_.setInterval(demande_.attente * MillisecondesParSeconde);
  connect(&garde_, &QTimer::timeout, this, [this] {
    PerteLiaison(QStringLiteral("le spectro ne répond plus depuis %1 s").arg(demande_.attente));
  });
  pilote_.SurErreur = [this](const std::string& erreur) { PerteLiaison(QString::fromLocal8Bit(erreur)); };
  pilote_.SurFin = [this](bool) { Fin(); };
  // Only progress holds the guard off: an instrument that keeps sending what
  // the procedure does not wait for is as lost as a silent one.
  pilote_.SurDemande = [this] {
    // Restarted only while it runs, so a request made outside Attend never arms the guard.
    if (garde_.isActive()) garde_.start();
  };
  pilote_.SurReponseIncorrecte = [this](const std::string& reponse, const QString& pourquoi) {
    ReponseRefusee(reponse, pourquoi);
  };
  pilote_.SurLecture = [this](int lambda, const std::string& absorbance) {
    progression_.Point(lambda, VersUnicode(absorbance));
  };
}

TSessionScan::~TSessionScan() {
  try {
    // Closing a port whose device has vanished can throw, and a destructor must not let the
    // exception out.
    voie_.SetOpen(false);
  } catch (const ESerialError&) {
    // Closing a port whose device is gone: nothing more to do.
  }
}

QString TSessionScan::NomPort() const {
  return QString::fromStdString(DeviceLabel(spectro_.Com));
}

TIssueScan TSessionScan::Echec(int code, const QString& message) {
  TIssueScan issue;
  issue.code = code;
  issue.message = message;
  return issue;
}

void TSessionScan::PrepareVoie() {
  voie_.SetInSize(TailleFilesVoie);
  voie_.SetOutSize(TailleFilesVoie);
  voie_.SetAutoOpen(false);
  voie_.SetPromptForPort(false);
  voie_.SetTracing(tlOff);
  voie_.SetLogging(tlOff);
  // Bytes available go to protocole_. Data triggers go to whatever handler Attend installed in
  // donnee_, and do nothing when none is installed. This must be set up before IdentifieSpectro
  // opens the port.
  voie_.SetOnTriggerAvail([this](TCustomComPort& voie, uint16_t count) { protocole_.TriggerAvail(voie, count); });
  voie_.SetOnTriggerData([this](TCustomComPort&, uint16_t handle) {
    if (donnee_) donnee_(handle);
  });
  voie_.SetOnDeviceGone([this](TCustomComPort&) {
    PerteLiaison(QStringLiteral("la voie série ne répond plus (câble ou adaptateur débranché ?)"));
  });
}

TIssueScan TSessionScan::Execute() {
  ini_ = FichierIniScan(demande_.ini);
  // Settings are read before any check, because the blank's bounds, the baseline range and the
  // port below come from them.
  spectro_.LitIni(ini_);
  // The configured port is kept so that a --port used for this run is restored before EcritIni
  // writes the settings back.
  const std::uint16_t comFichier = spectro_.Com;

  if (demande_.commande == TCommandeScan::Cinetique) {
    const std::optional<FormatSpectre> format = FormatDuNom(demande_.sortie);
    // A kinetics file must be CSV or JCAMP-DX. Plain text is refused before the port is even
    // opened.
    if (!format || *format == FormatSpectre::Texte)
      return Echec(kLigneIncorrecte, QStringLiteral("format de %1 inconnu pour une cinétique : extension .csv ou .jdx attendue")
                                         .arg(demande_.sortie));
    if (const QString pourquoi = SortieInscriptible(demande_.sortie); !pourquoi.isEmpty())
      return Echec(kFichierNonEcrit, pourquoi);
  }
  if (demande_.commande == TCommandeScan::Spectre) {
    if (!FormatDuNom(demande_.sortie))
      return Echec(kLigneIncorrecte, QStringLiteral("format de %1 inconnu : extension .jdx, .csv ou .txt attendue")
                                         .arg(demande_.sortie));
    if (const QString pourquoi = SortieInscriptible(demande_.sortie); !pourquoi.isEmpty())
      return Echec(kFichierNonEcrit, pourquoi);
  }
  if (demande_.commande == TCommandeScan::Blanc) {
    // The procedure's own bound limits, fixed whatever the instrument.
    TBlancProcedure blanc(pilote_, TVueBlanc{spectro_.BlancDebut, spectro_.BlancFin, spectro_.Blanc});
    // The limits come from a procedure built on the same settings, before the instrument is
    // opened. Bad bounds therefore fail without touching the port.
    const TBorne& d = blanc.DebutSE();
    const TBorne& f = blanc.FinSE();
    if (!Dans(demande_.debut, d) || !Dans(demande_.fin, f))
      return Echec(kLigneIncorrecte, QStringLiteral("bornes du blanc hors limites : début de %1 à %2 nm, fin de %3 à %4 nm")
                                         .arg(d.Mini())
                                         .arg(d.Maxi())
                                         .arg(f.Mini())
                                         .arg(f.Maxi()));
  }

  if (demande_.port) spectro_.Com = static_cast<std::uint16_t>(*demande_.port);
  // Port 0 means no port was chosen, either in the file or on the command line.
  if (spectro_.Com == 0)
    return Echec(kIntrouvable, QStringLiteral("aucun port choisi dans %1 : indiquer --port COMn").arg(ini_));
  PrepareVoie();
  std::optional<TIssueScan> echec;
  // A port that cannot be opened throws. PortInutilisable turns the error into kIntrouvable with
  // its reason.
  try {
    echec = IdentifieSpectro();
  } catch (const ESerialError& erreur) {
    return PortInutilisable(erreur);
  }
  // A Ctrl+C read during identification ends the run here, even when identification succeeded.
  if (interrompu_ || abandonne_) return Echec(kArrete, QStringLiteral("arrêté avant toute mesure"));
  if (echec) return *echec;
  // The baseline stored for the instrument's whole range, not only for the
  // range the file's own keys name.
  spectro_.LitBlanc(ini_);

  TIssueScan issue = Commande();
  spectro_.Com = comFichier;
  // The baseline is saved only after a finished blank. A failed save turns that success into
  // kFichierNonEcrit.
  if (issue.code == kTermine && demande_.commande == TCommandeScan::Blanc && !spectro_.EcritIni(ini_))
    return Echec(kFichierNonEcrit, QStringLiteral("ligne de base mesurée mais %1 n'a pas pu être enregistré").arg(ini_));
  return issue;
}

TIssueScan TSessionScan::Commande() {
  switch (demande_.commande) {
    case TCommandeScan::Identifie:
      return Identifie();
    case TCommandeScan::Blanc:
      return Blanc();
    case TCommandeScan::Spectre:
      return Spectre();
    case TCommandeScan::Aller:
      return Aller();
    case TCommandeScan::Lire:
      return Lire();
    case TCommandeScan::Cinetique:
      return Cinetique();
    case TCommandeScan::Aide:
      break;
  }
  // Aide and any value not listed give a default-built result.
  return {};
}

TIssueScan TSessionScan::PortInutilisable(const ESerialError& erreur) {
  // Three cases: a port held elsewhere; a number with no known device path; a path that exists but
  // fails, reported with the serial error's text.
  if (erreur.ErrorCode() == ecAlreadyOpen)
    return Echec(kIntrouvable, QString::fromStdString(MessagePortTenu(spectro_.Com)));
  const std::optional<std::string> chemin = DevicePathFor(spectro_.Com);
  if (!chemin) {
    return Echec(kIntrouvable,
                 QStringLiteral("le port %1 n'existe pas sur cette machine (voir docs/device-map.md)").arg(NomPort()));
  }
  return Echec(kIntrouvable, QStringLiteral("%1 (%2) inutilisable : %3")
                                 .arg(NomPort(), QString::fromStdString(*chemin), QString::fromLocal8Bit(erreur.what())));
}

std::optional<TIssueScan> TSessionScan::IdentifieSpectro() {
  protocole_.ConfigureVoie();
  voie_.SetOpen(true);
  // The reset byte then the status command, cut to the status line length. Only LiaisonOk is
  // looked at afterwards; the reply text is not.
  protocole_.LitTexte(CoupeChaine(std::string(1, static_cast<char>(spectro_.Reset)) + spectro_.Status,
                                  TProtocole::LongueurLigneStatut));
  if (!protocole_.LiaisonOk)
    return Echec(
        kIntrouvable,
        QStringLiteral("Spectro non trouvé sur %1 : pas de réponse à la demande d'état").arg(NomPort()));
  TReponseSpectro numero, nom, version, mini, maxi;
  // Five requests, in this order. The first failure ends identification with its refusal, so a
  // lost link is reported for the command that met it.
  const std::pair<const std::string&, TReponseSpectro&> demandes[] = {
      {spectro_.GetNumero, numero}, {spectro_.GetNom, nom},    {spectro_.GetVersion, version},
      {spectro_.GetLmini, mini},    {spectro_.GetLmaxi, maxi},
  };
  for (const auto& [commande, reponse] : demandes) {
    if (auto echec = Demande(commande, reponse)) return echec;
  }
  const std::tuple<const std::string&, const TReponseSpectro&, QString> textes[] = {
      {spectro_.GetNumero, numero, QStringLiteral("numéro vide")},
      {spectro_.GetNom, nom, QStringLiteral("nom vide")},
      {spectro_.GetVersion, version, QStringLiteral("version vide")}};
  for (const auto& [commande, reponse, vide] : textes) {
    // A reply of spaces only counts as empty, as an empty one does.
    if (reponse.valeur.find_first_not_of(' ') == std::string::npos)
      return ReponseIncorrecte(commande, reponse, vide);
  }
  if (auto echec = LitGamme(mini, maxi)) return echec;
  identification_.trouve = true;
  identification_.nom = nom.valeur;
  identification_.numero = numero.valeur;
  identification_.version = version.valeur;
  identification_.titre =
      CoupeChaine(nom.valeur + "N\xb0" + numero.valeur + "  Version:" + version.valeur, LongueurChaine);
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::LitGamme(const TReponseSpectro& mini, const TReponseSpectro& maxi) {
  // Both ends must be plain numbers, and a negative low end is refused before any rounding.
  const std::optional<double> basse = NombreSeul(mini.valeur);
  if (!basse) return ReponseIncorrecte(spectro_.GetLmini, mini, QStringLiteral("pas de nombre"));
  const std::optional<double> haute = NombreSeul(maxi.valeur);
  if (!haute) return ReponseIncorrecte(spectro_.GetLmaxi, maxi, QStringLiteral("pas de nombre"));
  if (*basse < 0) return ReponseIncorrecte(spectro_.GetLmini, mini, QStringLiteral("gamme impossible"));
  // The window's bounds, without the span it invents for a range it cannot use.
  const int miniL =
      std::clamp(ArrondiEntier(*basse), TProtocole::LambdaMiniAppareil, TProtocole::LambdaMiniLue);
  const int maxiL = ArrondiEntier(*haute);
  // The low end is clamped between the protocol's two minimum constants, so only the high end can
  // make the range empty. Its rounded value must exceed the clamped low end.
  if (maxiL <= miniL) return ReponseIncorrecte(spectro_.GetLmaxi, maxi, QStringLiteral("gamme impossible"));
  spectro_.MiniL = miniL;
  spectro_.MaxiL = maxiL;
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::Demande(const std::string& commande, TReponseSpectro& reponse) {
  // The window's protocol keeps a reply from its fourth character on, past
  // the echo of its own commands: here the echo is kept and checked.
  Tspectro avecEcho = spectro_;
  // Only the copy changes, so protocole_ keeps the settings it was built with.
  avecEcho.DebutReponse = 1;
  TProtocole protocole(voie_, avecEcho);
  // LiaisonOk is carried into the temporary protocol and back. A failure here is therefore seen by
  // protocole_, and LectureSimple has to set it true again to retry.
  protocole.LiaisonOk = protocole_.LiaisonOk;
  reponse.brute = protocole.LitTexte(commande);
  protocole_.LiaisonOk = protocole.LiaisonOk;
  if (!protocole.LiaisonOk)
    return Echec(
        kLiaisonPerdue,
        QStringLiteral("pas de réponse complète du spectro à %1").arg(QString::fromStdString(commande)));
  const std::optional<std::string> valeur = ValeurRepondue(commande, reponse.brute);
  // A complete reply that does not start with the echo is refused, rather than read as the answer
  // to this command.
  if (!valeur)
    return ReponseIncorrecte(commande, reponse, QStringLiteral("ce n'est pas la réponse à cette demande"));
  reponse.valeur = *valeur;
  return std::nullopt;
}

TIssueScan TSessionScan::ReponseIncorrecte(const std::string& commande, const TReponseSpectro& reponse,
                                           const QString& pourquoi) {
  // In one pass: the instrument's text is not searched for place-holders.
  return Echec(kReponseIncorrecte,
               QStringLiteral("le spectro a répondu « %1 » à %2 : %3")
                   .arg(VersUnicode(reponse.brute), QString::fromStdString(commande), pourquoi));
}

bool TSessionScan::SpectroPret() {
  try {
    // A port error while asking counts as not ready. The caller then gives the busy message, not a
    // lost link.
    return protocole_.SpectroPret();
  } catch (const ESerialError&) {
    return false;
  }
}

// ---------------------------------------------------------------- waiting

void TSessionScan::Attend(std::function<void()> arret, std::function<void(std::uint16_t)> donnee) {
  arret_ = std::move(arret);
  donnee_ = std::move(donnee);
  // When the procedure has already finished or was stopped before the wait, no loop runs. The
  // guard is stopped and the callbacks cleared either way.
  if (!termine_ && !perdue_ && !refus_ && !abandonne_) {
    QEventLoop boucle;
    boucle_ = &boucle;
    // The guard starts with the loop. From here on, attente seconds without progress count as a
    // lost link.
    garde_.start();
    boucle.exec();
    boucle_ = nullptr;
  }
  garde_.stop();
  arret_ = nullptr;
  donnee_ = nullptr;
  // Progress is closed on every way out, whether the loop ran or not.
  progression_.Fin();
}

void TSessionScan::Fin() {
  // termine_ is set even outside a wait, so a later Attend returns at once.
  termine_ = true;
  if (boucle_) boucle_->quit();
}

void TSessionScan::PerteLiaison(const QString& pourquoi) {
  // LiaisonOk is cleared on every call, but only the first reason is kept and only one stop is
  // scheduled.
  protocole_.LiaisonOk = false;
  if (perdue_) return;
  perdue_ = true;
  pourquoiPerdue_ = pourquoi;
  ArreteDiffere();
}

void TSessionScan::ReponseRefusee(const std::string& reponse, const QString& pourquoi) {
  // Only the first fault counts: a refusal after a lost link, or after another refusal, is
  // dropped.
  if (perdue_ || refus_) return;
  // The raw reply is wrapped with an empty value, and the message names the absorbance command as
  // the one answered.
  refus_ = ReponseIncorrecte(spectro_.GetAbs, {reponse, {}}, pourquoi);
  ArreteDiffere();
}

void TSessionScan::ArreteDiffere() {
  // Outside the call that met the fault: the procedure is stopped from the
  // event loop, keeping what it measured.
  QTimer::singleShot(0, this, [this] {
    // arret_ is read when the timer fires, so the stop goes to whatever procedure is waiting at
    // that moment. Fin then ends the wait even if the procedure does not.
    if (arret_) arret_();
    Fin();
  });
}

void TSessionScan::Interrompt(int nombre) {
  // The flags are set at once: two Ctrl+C read together abandon, whatever
  // the deferred stop of the first one does before the loop ends.
  interrompu_ = true;
  // nombre is the count of Ctrl+C read together. From 2 on, the work is dropped rather than
  // stopped.
  if (nombre >= 2) abandonne_ = true;
  QTimer::singleShot(0, this, [this] {
    // An abandon ends the wait directly. A single Ctrl+C calls the procedure's stop and leaves
    // ending the wait to it.
    if (abandonne_) {
      Fin();
    } else if (arret_) {
      arret_();
    }
  });
}

std::optional<TIssueScan> TSessionScan::Interrompue(const QString& quoi) {
  // Priority is abandon, then lost link, then refused reply, then a plain Ctrl+C. A Ctrl+C after a
  // lost link therefore reports the link.
  if (abandonne_) return Echec(kArrete, QStringLiteral("%1 abandonné : rien n'a été écrit").arg(quoi));
  if (perdue_) return Echec(kLiaisonPerdue, QStringLiteral("liaison perdue pendant la mesure : %1").arg(pourquoiPerdue_));
  if (refus_) return *refus_;
  if (interrompu_) return Echec(kArrete, QStringLiteral("%1 arrêté par l'utilisateur").arg(quoi));
  return std::nullopt;
}

// ---------------------------------------------------------------- commands

TIssueScan TSessionScan::Identifie() {
  TIssueScan issue;
  // Only reports what IdentifieSpectro stored; no further request is sent to the instrument.
  const QString nom = VersUnicode(identification_.nom);
  const QString numero = VersUnicode(identification_.numero);
  const QString version = VersUnicode(identification_.version);
  issue.json["nom"] = nom;
  issue.json["numero"] = numero;
  issue.json["version"] = version;
  issue.json["lambda_min"] = spectro_.MiniL;
  issue.json["lambda_max"] = spectro_.MaxiL;
  // In one pass: the instrument's texts are not searched for place-holders.
  issue.message = QStringLiteral("Nom : %1\nNuméro : %2\nVersion : %3\nGamme : %4 à %5 nm\nPort : %6")
                      .arg(nom, numero, version, QString::number(spectro_.MiniL),
                           QString::number(spectro_.MaxiL), NomPort());
  return issue;
}

TIssueScan TSessionScan::Blanc() {
  // Checked before the procedure is built: a busy instrument refuses the blank with kIntrouvable.
  if (!SpectroPret()) return Echec(kIntrouvable, MessageOccupe);
  TBlancProcedure blanc(pilote_, TVueBlanc{spectro_.BlancDebut, spectro_.BlancFin, spectro_.Blanc});
  blanc.FormActivate(ReglagesDe(spectro_));
  if (demande_.debut) blanc.DebutSE().FixeValeur(*demande_.debut);
  if (demande_.fin) blanc.FinSE().FixeValeur(*demande_.fin);
  const int debut = blanc.DebutSE().Valeur();
  const int fin = blanc.FinSE().Valeur();
  // A Ctrl+C during setup stops here, before the procedure starts measuring.
  if (auto arret = Interrompue(QStringLiteral("blanc"))) return *arret;
  progression_.Debut(QStringLiteral("Blanc"), debut, fin, debut);
  blanc.OKBtnClick();
  // A stop calls the dialog's Esc, and data triggers are fed to the procedure until Fin.
  Attend([&blanc] { blanc.EscBtnClick(); }, [&blanc](std::uint16_t h) { blanc.DonneeRecue(h); });
  if (auto arret = Interrompue(QStringLiteral("blanc"))) {
    arret->message += QStringLiteral(" ; ligne de base non enregistrée");
    return *arret;
  }
  // The wait can end with no flag set and still no baseline; BlancFait tells those cases apart.
  if (!pilote_.BlancFait()) return Echec(kArrete, QStringLiteral("blanc annulé : ligne de base non enregistrée"));
  TIssueScan issue;
  issue.json["debut"] = debut;
  issue.json["fin"] = fin;
  issue.json["ini"] = ini_;
  issue.message = QStringLiteral("Ligne de base enregistrée de %1 à %2 nm dans %3").arg(debut).arg(fin).arg(ini_);
  return issue;
}

std::optional<TIssueScan> TSessionScan::BornesSpectre(TBalayage& balayage, int& debut, int& fin) {
  // The bounds as the dialog takes them: inside the instrument's range and
  // apart by the dialog's gap; the configuration's last ones by default.
  if (!GammeBalayable(spectro_.MiniL, spectro_.MaxiL))
    return Echec(kLigneIncorrecte, VersUnicode(MessageGammeEtroite(spectro_.MiniL, spectro_.MaxiL)));
  balayage.LimitesInstrument(spectro_.MiniL, spectro_.MaxiL);
  const int voulu = demande_.debut.value_or(spectro_.Debut);
  // ChangeDebut is applied before and after ChangeFin. A start clamped against the old end is
  // asked again once the end has moved.
  balayage.ChangeDebut(voulu);
  balayage.ChangeFin(demande_.fin.value_or(spectro_.Fin));
  balayage.ChangeDebut(voulu);
  debut = balayage.DebutSE().Valeur();
  fin = balayage.FinSE().Valeur();
  // A bound the dialog changed was not allowed as asked. Bounds left to default are accepted as
  // adjusted.
  if ((demande_.debut && *demande_.debut != debut) || (demande_.fin && *demande_.fin != fin)) {
    // The gap reported is the end's minimum minus the start: a start of 400 with an end minimum of
    // 410 gives 10 nm.
    return Echec(kLigneIncorrecte,
                 QStringLiteral("bornes %1 à %2 nm refusées : le spectro mesure de %3 à %4 nm, "
                                "avec %5 nm d'écart au moins entre les bornes")
                     .arg(demande_.debut.value_or(debut))
                     .arg(demande_.fin.value_or(fin))
                     .arg(balayage.DebutSE().Mini())
                     .arg(balayage.FinSE().Maxi())
                     .arg(balayage.FinSE().Mini() - debut));
  }
  for (int w = debut; w <= fin; ++w) {
    // Every wavelength of the range needs a defined baseline value, including those where the
    // stored baseline is prolonged.
    if (spectro_.Blanc[w] == ValeurIndefinie) {
      return Echec(kLigneIncorrecte,
                   QStringLiteral("pas de ligne de base à %1 nm dans %2 : lancer d'abord « zelor-scan blanc »")
                       .arg(w)
                       .arg(ini_));
    }
  }
  if ((debut < spectro_.BlancDebut || fin > spectro_.BlancFin) && Remarque) {
    Remarque(QStringLiteral("la ligne de base a été mesurée de %1 à %2 nm ; au-delà, elle est prolongée")
                 .arg(spectro_.BlancDebut)
                 .arg(spectro_.BlancFin));
  }
  spectro_.Debut = debut;
  spectro_.Fin = fin;
  return std::nullopt;
}

TIssueScan TSessionScan::Spectre() {
  TSpectreMesure mesure;
  TBalayage balayage(pilote_, mesure.Vue(), TVueSpectroBalayage{spectro_.Debut, spectro_.Fin, spectro_.Blanc});
  int debut = 0;
  int fin = 0;
  if (auto refus = BornesSpectre(balayage, debut, fin)) return *refus;
  // Bounds are checked before the busy test, so a wrong command line fails without asking the
  // instrument.
  if (!SpectroPret()) return Echec(kIntrouvable, MessageOccupe);

  balayage.FormActivate(ReglagesDe(spectro_));
  if (auto arret = Interrompue(QStringLiteral("spectre"))) return *arret;
  // The parameter's value is given to the procedure before it starts.
  if (demande_.parametre) pilote_.FixeValeurParam(OctetsSaisis(demande_.parametre->valeur).toStdString());
  balayage.OKBtnClick();
  // Progress starts at whichever end the scan runs from.
  progression_.Debut(QStringLiteral("Spectre"), debut, fin, balayage.Croissant() ? debut : fin);
  Attend([&balayage] { balayage.StopBtnClick(); }, [&balayage](std::uint16_t h) { balayage.DonneeRecue(h); });
  // An abandon writes nothing, even the points already measured.
  if (abandonne_) return *Interrompue(QStringLiteral("spectre"));
  if (!balayage.Statut().empty() && Remarque) Remarque(VersUnicode(balayage.Statut()));

  TFichierSpectre fichier = FichierMesure(mesure, {debut, fin});
  std::optional<TIssueScan> arret = Interrompue(QStringLiteral("spectre"));
  // With no point measured, the result is the stop's, or kArrete when nothing stopped the scan.
  if (fichier.Vide()) return arret.value_or(Echec(kArrete, QStringLiteral("aucun point mesuré : rien à écrire")));
  // A spectrum cut short (a lost link, Ctrl+C) is kept beside the file asked
  // for, never under its name: a script must not take it for a whole one.
  const QString chemin = arret ? CheminPartiel(demande_.sortie) : demande_.sortie;
  const FormatSpectre format = *FormatDuNom(chemin);
  QString erreur;
  if (!EnregistreSpectre(chemin, fichier, format, ContexteDuProgramme(fichier.date), erreur)) {
    TIssueScan echec = Echec(kFichierNonEcrit, erreur);
    if (arret) echec.message = arret->message + " ; " + erreur;
    return echec;
  }
  // A stopped but written scan keeps the stop's code, and the file fields are added to its JSON.
  TIssueScan issue = arret.value_or(TIssueScan{});
  issue.json["fichier"] = chemin;
  issue.json["format"] = NomFormat(format);
  issue.json["debut"] = debut;
  issue.json["fin"] = fin;
  issue.json["premier"] = fichier.premier;
  issue.json["dernier"] = fichier.dernier;
  issue.json["points"] = balayage.NbPoints();
  const QString ecrit = QStringLiteral("spectre de %1 à %2 nm (%3 points mesurés) écrit dans %4")
                            .arg(fichier.premier)
                            .arg(fichier.dernier)
                            .arg(balayage.NbPoints())
                            .arg(chemin);
  issue.message = arret ? arret->message + " ; " + ecrit : ecrit.left(1).toUpper() + ecrit.mid(1);
  return issue;
}

TFichierSpectre TSessionScan::FichierMesure(const TSpectreMesure& mesure, TPlage balayage) const {
  TFichierSpectre fichier;
  // Only premier..dernier is copied, both inclusive, at the same indices. Example: premier 400 and
  // dernier 402 copy entries 400, 401 and 402. An empty measurement leaves the file's spectrum as
  // built by default.
  if (!mesure.Vide()) {
    fichier.premier = mesure.premier;
    fichier.dernier = mesure.dernier;
    std::copy(mesure.spectre.begin() + mesure.premier, mesure.spectre.begin() + mesure.dernier + 1,
              fichier.spectre.begin() + mesure.premier);
  }
  fichier.commentaire = demande_.commentaire;
  if (demande_.parametre) {
    fichier.nomParam = demande_.parametre->nom;
    fichier.uniteParam = demande_.parametre->unite;
  }
  fichier.valeurParam = mesure.valeurParam;
  FixeProvenance(fichier, identification_.nom, identification_.numero, identification_.version, balayage,
                 {spectro_.BlancDebut, spectro_.BlancFin});
  fichier.precision = spectro_.Precision;
  return fichier;
}

TIssueScan TSessionScan::Aller() {
  if (auto refus = Deplace(demande_.lambda)) return *refus;
  TIssueScan issue;
  issue.json["lambda"] = demande_.lambda;
  issue.message = QStringLiteral("Spectro à %1 nm").arg(demande_.lambda);
  return issue;
}

std::optional<TIssueScan> TSessionScan::HorsGamme(int lambda) {
  // The instrument's limits pass through LambdaDansTable, the same function LigneDeBaseA uses, so
  // the limits reported are those of the table.
  const int mini = LambdaDansTable(spectro_.MiniL);
  const int maxi = LambdaDansTable(spectro_.MaxiL);
  if (lambda < mini || lambda > maxi) {
    return Echec(kLigneIncorrecte, QStringLiteral("%1 nm hors de la gamme du spectro (%2 à %3 nm)")
                                       .arg(lambda)
                                       .arg(mini)
                                       .arg(maxi));
  }
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::Deplace(int lambda) {
  if (auto refus = HorsGamme(lambda)) return refus;
  TCommande commande(pilote_);
  commande.FormActivate(ReglagesDe(spectro_));
  commande.LambdaSBChange(lambda);
  if (auto arret = Interrompue(QStringLiteral("déplacement"))) return *arret;
  commande.GOTOBtnClick();
  // A visible GOTO button right after the click means no move is pending, so no wait is needed.
  if (!commande.GOTOBtnVisible()) {
    // Stopped, the move is no longer waited for: its acknowledgement would
    // find no trigger.
    Attend(
        [this, &commande] {
          commande.FormClose();
          Fin();
        },
        [this, &commande](std::uint16_t h) {
          commande.DonneeRecue(h);
          // The button becoming visible again marks the acknowledgement, and the wait ends then.
          if (commande.GOTOBtnVisible()) Fin();
        });
    // Closed after every wait; the stop callback also closes it before calling Fin.
    commande.FormClose();
  }
  // Returns the stop result, if any, even when the move itself completed.
  return Interrompue(QStringLiteral("déplacement"));
}

TIssueScan TSessionScan::Lire() {
  // With a wavelength, the reading goes through LireA. Without one, the current wavelength is
  // asked and a single absorbance is read, with no baseline subtracted.
  if (demande_.lambdaLecture) return LireA(*demande_.lambdaLecture);
  // A value not read is null, whatever stopped the reading.
  TIssueScan issue;
  issue.json = {{"lambda", QJsonValue()}, {"absorbance", QJsonValue()}};
  // Every refusal keeps the JSON filled so far; for example, lambda may be set while absorbance is
  // still null.
  const auto echec = [&issue](TIssueScan refus) {
    refus.json = issue.json;
    return refus;
  };
  TReponseSpectro reponse;
  try {
    std::optional<TIssueScan> refus = LitLambda(issue);
    if (!refus) refus = Demande(spectro_.GetAbs, reponse);
    // A lost link on either request is reported as no answer to the measurement.
    if (refus && refus->code == kLiaisonPerdue)
      refus->message = QStringLiteral("le spectro ne répond pas à la demande de mesure");
    if (refus) return echec(*refus);
  } catch (const ESerialError& erreur) {
    return echec(Echec(kLiaisonPerdue,
                       QStringLiteral("liaison perdue : %1").arg(QString::fromLocal8Bit(erreur.what()))));
  }
  if (auto refus = LitAbsorbance(reponse, issue)) return echec(*refus);
  return issue;
}

std::optional<TIssueScan> TSessionScan::LitLambda(TIssueScan& issue) {
  TReponseSpectro reponse;
  if (auto refus = Demande(spectro_.GetL, reponse)) return refus;
  const std::optional<double> lambda = NombreSeul(reponse.valeur);
  if (!lambda) return ReponseIncorrecte(spectro_.GetL, reponse, QStringLiteral("pas de nombre"));
  // A wavelength below 0 or above the instrument's high end is impossible.
  if (*lambda < 0 || *lambda > spectro_.MaxiL)
    return ReponseIncorrecte(spectro_.GetL, reponse, QStringLiteral("longueur d'onde impossible"));
  issue.json["lambda"] = ArrondiEntier(*lambda);
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::LitAbsorbance(const TReponseSpectro& reponse, TIssueScan& issue) {
  const QString lambdaTexte = QStringLiteral("λ=%1 nm").arg(issue.json["lambda"].toInt());
  const QString texte = VersUnicode(reponse.valeur);
  // A no-reading token is a success: the absorbance stays null and the token text is kept.
  if (SansLecture(reponse.valeur)) {
    // An answer, but no reading.
    issue.json["reponse"] = texte;
    issue.message = QStringLiteral("%1  pas de lecture (%2)").arg(lambdaTexte, texte);
    return std::nullopt;
  }
  if (auto refus = RefusAbsorbance(reponse.valeur, spectro_.MiniA, spectro_.MaxiA))
    return ReponseIncorrecte(spectro_.GetAbs, reponse, *refus);
  // RefusAbsorbance returned nothing and the reply is no token, so the reply holds a number here.
  const double absorbance = *NombreSeul(reponse.valeur);
  issue.json["absorbance"] = absorbance;
  issue.message =
      QStringLiteral("%1  A=%2").arg(lambdaTexte, QString::number(absorbance, 'g', spectro_.Precision));
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::LigneDeBaseA(int lambda, TIssueScan& issue) {
  issue.json["brut"] = demande_.brut;
  issue.json["ligne_de_base"] = QJsonValue();
  // Raw readings need no baseline, and ligne_de_base stays null.
  if (demande_.brut) return std::nullopt;
  const int w = LambdaDansTable(lambda);
  // A wavelength that LambdaDansTable moves counts as having no baseline, the same as an undefined
  // value.
  if (w != lambda || spectro_.Blanc[w] == ValeurIndefinie) {
    return Echec(kLigneIncorrecte,
                 QStringLiteral("pas de ligne de base à %1 nm dans %2 : lancer d'abord « zelor-scan blanc », "
                                "ou lire l'absorbance brute avec --brut")
                     .arg(lambda)
                     .arg(ini_));
  }
  if ((w < spectro_.BlancDebut || w > spectro_.BlancFin) && Remarque) {
    Remarque(QStringLiteral("la ligne de base a été mesurée de %1 à %2 nm ; au-delà, elle est prolongée")
                 .arg(spectro_.BlancDebut)
                 .arg(spectro_.BlancFin));
  }
  issue.json["ligne_de_base"] = spectro_.Blanc[w];
  return std::nullopt;
}

std::optional<TIssueScan> TSessionScan::LectureSimple(std::optional<double>& valeur, QStringList& manques) {
  // Reset first, so every return without a reading leaves it empty.
  valeur.reset();
  TReponseSpectro reponse;
  if (auto refus = Demande(spectro_.GetAbs, reponse)) {
    if (refus->code != kLiaisonPerdue) return refus;
    // No whole answer: a missing reading, and the link is tried again.
    protocole_.LiaisonOk = true;
    // This text must stay equal to PasDeReponse and to the text LireA looks for; both detect
    // silence by comparing strings.
    manques << QStringLiteral("pas de réponse");
    return std::nullopt;
  }
  if (SansLecture(reponse.valeur)) {
    manques << VersUnicode(reponse.valeur);
    return std::nullopt;
  }
  if (auto refus = RefusAbsorbance(reponse.valeur, spectro_.MiniA, spectro_.MaxiA))
    return ReponseIncorrecte(spectro_.GetAbs, reponse, *refus);
  valeur = *NombreSeul(reponse.valeur);
  return std::nullopt;
}

TIssueScan TSessionScan::AvecJson(const TIssueScan& issue, TIssueScan refus) {
  // Keys present in issue overwrite the same keys in refus.
  for (auto it = issue.json.begin(); it != issue.json.end(); ++it) refus.json.insert(it.key(), it.value());
  return refus;
}

std::optional<TIssueScan> TSessionScan::PrepareLectureA(int lambda, TIssueScan& issue) {
  // Order: range, then baseline, then the move. Only the move talks to the instrument, so bad
  // input fails before anything is sent.
  std::optional<TIssueScan> refus = HorsGamme(lambda);
  if (!refus) refus = LigneDeBaseA(lambda, issue);
  if (!refus) refus = Deplace(lambda);
  if (refus) return AvecJson(issue, std::move(*refus));
  return std::nullopt;
}

TIssueScan TSessionScan::LireA(int lambda) {
  TIssueScan issue;
  issue.json = {{"lambda", lambda}, {"absorbance", QJsonValue()}, {"ecart_type", QJsonValue()}};
  const auto echec = [&issue](TIssueScan refus) { return AvecJson(issue, std::move(refus)); };
  if (auto refus = PrepareLectureA(lambda, issue)) return *refus;

  // Without a count, LecturesParDefaut readings are made and averaged.
  const int nombre = demande_.nbLectures.value_or(LecturesParDefaut);
  std::vector<std::optional<double>> lectures;
  QStringList manques;
  QJsonArray json;
  try {
    for (int i = 0; i < nombre; ++i) {
      // Stop flags are checked before each reading. A Ctrl+C between readings returns at once,
      // without the list of readings made.
      if (auto arret = Interrompue(QStringLiteral("relevé"))) return echec(*arret);
      std::optional<double> valeur;
      if (auto refus = LectureSimple(valeur, manques)) return echec(*refus);
      lectures.push_back(valeur);
      json.append(valeur ? QJsonValue(*valeur) : QJsonValue());
    }
  } catch (const ESerialError& erreur) {
    return echec(Echec(kLiaisonPerdue,
                       QStringLiteral("liaison perdue : %1").arg(QString::fromLocal8Bit(erreur.what()))));
  }
  const TBilanLectures bilan = BilanLectures(lectures);
  issue.json["lectures"] = json;
  issue.json["nombre"] = bilan.nombre;
  issue.json["manquantes"] = bilan.manquantes;
  if (!bilan.moyenne) {
    // Every reading missing: nothing to give, and never a 0.
    const bool muet = manques.contains(QStringLiteral("pas de réponse"));
    manques.removeDuplicates();
    const QString pourquoi = QStringLiteral("aucune lecture à %1 nm sur %2 (%3)")
                                 .arg(lambda)
                                 .arg(nombre)
                                 .arg(manques.join(", "));
    return echec(Echec(muet ? kLiaisonPerdue : kReponseIncorrecte, pourquoi));
  }
  // Example: a mean of 0.512 with a baseline of 0.030 gives 0.482. With --brut, nothing is
  // subtracted.
  const double blanc = demande_.brut ? 0 : issue.json["ligne_de_base"].toDouble();
  const double absorbance = *bilan.moyenne - blanc;
  issue.json["absorbance"] = absorbance;
  if (bilan.ecartType) issue.json["ecart_type"] = *bilan.ecartType;

  const auto nombreTexte = [this](double v) { return QString::number(v, 'f', spectro_.Precision); };
  QStringList lignes;
  lignes << QStringLiteral("Longueur d'onde : %1 nm").arg(lambda);
  lignes << QStringLiteral("Absorbance : %1%2")
                .arg(nombreTexte(absorbance), demande_.brut ? QStringLiteral(" (brute)") : QString());
  lignes << QStringLiteral("Écart type : %1")
                .arg(bilan.ecartType ? nombreTexte(*bilan.ecartType) : QStringLiteral("—"));
  // Valid readings are the count minus the missing ones; 5 readings with 1 missing show "4 sur 5".
  lignes << QStringLiteral("Lectures : %1 sur %2").arg(bilan.nombre - bilan.manquantes).arg(bilan.nombre);
  if (bilan.manquantes > 0) {
    manques.removeDuplicates();
    lignes << QStringLiteral("Manquantes : %1 (%2)").arg(bilan.manquantes).arg(manques.join(", "));
  }
  if (!demande_.brut) lignes << QStringLiteral("Ligne de base : %1 soustraite").arg(nombreTexte(blanc));
  issue.message = lignes.join('\n');
  return issue;
}
