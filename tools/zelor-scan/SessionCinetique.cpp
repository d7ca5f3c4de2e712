// "zelor-scan cinetique": absorbance against time at one wavelength, on the
// reading schedule and with the files and fit of the window's kinetics.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>

#include <cmath>
#include <memory>

#include "app/Labutil.h"
#include "export/FichierCinetique.h"
#include "measure/AjustementCinetique.h"
#include "measure/Cinetique.h"
#include "measure/PlanningLectures.h"
#include "tools/zelor-scan/SessionScan.h"

namespace {

constexpr double NanosecondesParSeconde = 1e9;
constexpr double MillisecondesParSeconde = 1000;
const QString PasDeReponse = QStringLiteral("pas de réponse");

// Elapsed time in seconds, at nanosecond resolution. Every instant of the series and every planned
// wait is measured on this clock.
double Secondes(const QElapsedTimer& horloge) {
  return static_cast<double>(horloge.nsecsElapsed()) / NanosecondesParSeconde;
}

QString Decimal(double v, int chiffres) {
  return QString::number(v, 'f', chiffres);
}

// Four significant digits, used for the interval and exchange-time remark and for the fit results.
QString Significatif(double v) {
  constexpr int Chiffres = 4;
  return QString::number(v, 'g', Chiffres);
}

}  // namespace

// Range, baseline and the move to the wavelength are all settled before any reading. A refusal
// there returns carrying the lambda and interval already in the JSON. lambdaLecture is
// dereferenced unchecked, so it must be set for this command.
TIssueScan TSessionScan::Cinetique() {
  const int lambda = *demande_.lambdaLecture;
  TIssueScan issue;
  issue.json = {{"lambda", lambda}, {"intervalle", demande_.intervalle}};
  if (auto refus = PrepareLectureA(lambda, issue)) return *refus;

  TCinetique serie(lambda);
  // The baseline's value there was checked above (prolonged past its range
  // as the scan does).
  if (!demande_.brut) serie.FixeBlancLigneDeBase(spectro_.Blanc, lambda, lambda);
  QStringList manques;
  LecturesCinetique(serie, manques);
  // Progress is closed whatever ended the loop, before the file is written.
  progression_.Fin();
  return FinCinetique(serie, manques, issue);
}

// Returns at once when the planned instant has passed or a stop flag is set. Otherwise a local
// loop runs until the single-shot timer fires or arret_ quits it. Example: planned 2.0 s with
// 1.2345 s elapsed gives ceil(765.5) = 766 ms.
void TSessionScan::PatienteJusqua(const QElapsedTimer& horloge, double instant) {
  const auto resteMs = static_cast<int>(std::ceil((instant - Secondes(horloge)) * MillisecondesParSeconde));
  if (resteMs <= 0 || interrompu_ || abandonne_ || perdue_) return;
  QEventLoop boucle;
  QTimer minuteur;
  minuteur.setSingleShot(true);
  minuteur.setTimerType(Qt::PreciseTimer);
  connect(&minuteur, &QTimer::timeout, &boucle, &QEventLoop::quit);
  // A Ctrl+C, an abandon or a lost link ends the wait at once.
  arret_ = [&boucle] { boucle.quit(); };
  // boucle_ is exposed so that Fin can also end this wait. Both pointers are cleared before the
  // local loop goes out of scope, so no later stop reaches a dead loop.
  boucle_ = &boucle;
  minuteur.start(resteMs);
  boucle.exec();
  boucle_ = nullptr;
  arret_ = nullptr;
}

void TSessionScan::LecturesCinetique(TCinetique& serie, QStringList& manques) {
  // The time one reading takes on the link is computed from the port settings and the length of
  // the absorbance command. It lets the planning tell when the asked interval cannot be kept.
  const double echange = DureeEchangeLecture(spectro_.Baud, spectro_.DataBits, spectro_.Parity != TParite::Aucune,
                                             spectro_.StopBits, spectro_.GetAbs.size());
  TPlanningLectures planning(demande_.intervalle, echange);
  if (planning.IntervalleTropCourt() && Remarque) {
    Remarque(QStringLiteral("intervalle de %1 s plus court qu'une lecture sur la liaison (%2 s) : "
                            "les lectures se suivent au plus vite")
                 .arg(Significatif(demande_.intervalle), Significatif(echange)));
  }
  progression_.Debut(QStringLiteral("Cinétique"), 0, 0, 0);
  // Zero when no count was asked; it is only passed to the progress as the total.
  const int total = demande_.nbLectures.value_or(0);
  QElapsedTimer horloge;
  horloge.start();
  double derniereReponse = 0;
  // The loop ends on any of these: the reading count; a planned reading later than the duration by
  // more than kRetardTolereS; a stop flag or refusal; a lost link.
  for (int rang = 1;; ++rang) {
    if (demande_.nbLectures && rang > *demande_.nbLectures) break;
    if (demande_.duree && planning.Prevue() > *demande_.duree + kRetardTolereS) break;
    PatienteJusqua(horloge, planning.Prevue());
    // A Ctrl+C or a gone device is told through the event loop, which does
    // not run when the readings follow each other without a wait.
    QCoreApplication::processEvents();
    if (interrompu_ || abandonne_ || perdue_ || refus_) break;
    planning.LectureCommencee(Secondes(horloge));
    std::optional<double> brute;
    const qsizetype manquesAvant = manques.size();
    try {
      // A reply that is no absorbance stops the series, and its refusal is kept in refus_. A
      // missing reply or a no-reading token only adds a reason to manques and leaves brute empty.
      if (auto refus = LectureSimple(brute, manques)) {
        refus_ = *refus;
        break;
      }
    } catch (const ESerialError& erreur) {
      // A port error counts as a lost link: the flags are set, and the readings made so far are
      // kept for the file.
      PerteLiaison(QString::fromLocal8Bit(erreur.what()));
      break;
    }
    // Each reading is stamped with the time after its exchange, not with its start.
    const double instant = Secondes(horloge);
    serie.AjouteLecture(instant, brute);
    // The reading is silent only when it added "pas de réponse". A no-reading token is still an
    // answer and resets the silence clock.
    const bool muet = manques.size() > manquesAvant && manques.back() == PasDeReponse;
    if (!muet) derniereReponse = instant;
    const std::optional<double>& a = serie.Lectures().back().absorbance;
    progression_.Lecture(rang, total, serie.Lectures().back().t,
                         a ? QStringLiteral("A=%1").arg(Decimal(*a, spectro_.Precision)) : QStringLiteral("manquante"));
    // Example with attente 5 and readings every 2 s: replies stop after the reading at 10 s. At 16
    // s the gap is 6 > 5, so the link is declared lost. A series that never answered counts from
    // 0.
    if (muet && instant - derniereReponse > demande_.attente) {
      PerteLiaison(QStringLiteral("le spectro ne répond plus depuis %1 s").arg(demande_.attente));
      break;
    }
  }
}

TIssueScan TSessionScan::FinCinetique(const TCinetique& serie, const QStringList& manques, TIssueScan issue) {
  const QString quoi = QStringLiteral("cinétique");
  // An abandon writes nothing, even when readings were made.
  if (abandonne_) return *Interrompue(quoi);
  std::optional<TIssueScan> arret = Interrompue(quoi);
  // No reading at all means no file: the stop's result is returned, or kArrete when nothing
  // stopped the series.
  if (serie.Lectures().empty()) return arret.value_or(Echec(kArrete, QStringLiteral("aucune lecture faite : rien à écrire")));

  const int lambda = serie.Lambda();
  TFichierCinetique fichier;
  fichier.lambda = lambda;
  fichier.lectures = serie.Lectures();
  auto sansSpectre = std::make_unique<TSpectreMesure>();
  sansSpectre->premier = 1;  // empty: a series keeps no spectrum
  // FichierMesure is used here for the comment, parameter name and provenance only. Nothing is
  // copied from the empty spectrum, and the scan range is given as the single wavelength.
  fichier.faits = FichierMesure(*sansSpectre, {lambda, lambda});
  // The parameter value taken from the empty spectrum is replaced by the asked parameter's text
  // converted to a number.
  if (demande_.parametre) fichier.faits.valeurParam = TexteVersReel(demande_.parametre->valeur.toStdString());

  // Cut short, the series is kept beside the file asked for, as a scan is.
  const QString chemin = arret ? CheminPartiel(demande_.sortie) : demande_.sortie;
  // Dereferenced unchecked: Execute already refused a name without a csv or jdx format, and
  // CheminPartiel keeps the suffix.
  const FormatSpectre format = *FormatDuNom(chemin);
  QString erreur;
  if (!EnregistreCinetique(chemin, fichier, format, erreur)) {
    TIssueScan echec = Echec(kFichierNonEcrit, erreur);
    // A stopped series that also failed to write reports both reasons in one message.
    if (arret) echec.message = arret->message + " ; " + erreur;
    return echec;
  }
  const int nombre = static_cast<int>(serie.Lectures().size());
  const int manquantes = nombre - serie.NbValides();
  // Stopped but written: the stop's code is kept, with the full JSON and the message of a written
  // file.
  if (arret) {
    issue.code = arret->code;
  }
  issue.json["fichier"] = chemin;
  issue.json["format"] = NomFormat(format);
  issue.json["nombre"] = nombre;
  issue.json["manquantes"] = manquantes;
  issue.json["duree"] = serie.Lectures().back().t;

  QStringList lignes;
  const QString ecrit = QStringLiteral("cinétique à %1 nm : %2 lectures (%3 manquantes) écrite dans %4")
                            .arg(lambda)
                            .arg(nombre)
                            .arg(manquantes)
                            .arg(chemin);
  // Without a stop, the sentence gets a capital first letter. After a stop, it follows the stop's
  // message.
  lignes << (arret ? arret->message + " ; " + ecrit : ecrit.left(1).toUpper() + ecrit.mid(1));
  if (manquantes > 0) {
    QStringList raisons = manques;
    // Each distinct reason appears once, in the order first met. Three "pas de réponse" and one
    // "OVER" give "pas de réponse, OVER".
    raisons.removeDuplicates();
    lignes << QStringLiteral("Manquantes : %1 (%2)").arg(manquantes).arg(raisons.join(", "));
  }
  // The first-order fit is tried on every written series, a partial one included. A failed fit
  // sets ajustement to null with its reason; it does not fail the command.
  const TAjustementPremierOrdre fit = AjustePremierOrdre(serie.Lectures());
  if (fit.ok) {
    issue.json["ajustement"] = QJsonObject{{"k", fit.k},
                                           {"ecart_type_k", fit.ecartTypeK},
                                           {"demi_vie", fit.demiVie},
                                           {"rms", fit.rmsResidus},
                                           {"a0", fit.a0},
                                           {"a_infini", fit.aInfini},
                                           {"points", fit.points}};
    lignes << QStringLiteral("Premier ordre : k = %1 s⁻¹ ± %2, t½ = %3 s, RMS = %4")
                  .arg(Significatif(fit.k), Significatif(fit.ecartTypeK), Significatif(fit.demiVie),
                       Significatif(fit.rmsResidus));
  } else {
    issue.json["ajustement"] = QJsonValue();
    issue.json["ajustement_message"] = QString::fromStdString(fit.erreur);
    lignes << QStringLiteral("Premier ordre : %1").arg(QString::fromStdString(fit.erreur));
  }
  issue.message = lignes.join('\n');
  return issue;
}
