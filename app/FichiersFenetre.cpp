/*
 * Saves, opens, draws to a picture and prints the spectrum on the main window's graph. Each action
 * handler first asks one of the replaceable Choisit functions for the user's choice and returns at
 * once on cancel. It then calls the matching work method, which reports failure through the main
 * window's Message and success in its status panel. A successful file operation stores its folder
 * in the configuration for the next dialog, and ouvert_ keeps the last opened file so that
 * SpectreCourant reuses its provenance while the graph still shows exactly its data.
 */
#include "app/FichiersFenetre.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "app/IconesActions.h"
#include "app/Specmain.h"
#include "export/ChoixSorties.h"
#include "export/ImageSpectre.h"
#include "graph/Graphe.h"
#include "graph/TexteMesurial.h"
#include "graph/Tracable.h"
#include "instrument/Cfgspect.h"

namespace {

constexpr char kFiltreJcamp[] = "JCAMP-DX (*.jdx *.dx *.jcm)";
constexpr char kFiltreCsv[] = "CSV (*.csv)";
constexpr char kFiltreTexte[] = "Texte de l'export Mesurial (*.txt)";

// For a save or a picture, the filter the user picked goes with the path to AvecSuffixe; opening
// offers all spectrum extensions at once, then each format alone, then every file.
QString DialogueFichier(QWidget* parent, TFichiersFenetre::Choix choix, const QString& dossier) {
  QString filtre;
  switch (choix) {
    case TFichiersFenetre::Choix::Enregistrer: {
      const QString chemin =
          QFileDialog::getSaveFileName(parent, TFichiersFenetre::TitreEnregistrer, dossier,
                                       Filtres({kFiltreJcamp, kFiltreCsv, kFiltreTexte}), &filtre);
      return AvecSuffixe(chemin, filtre);
    }
    case TFichiersFenetre::Choix::Ouvrir:
      return QFileDialog::getOpenFileName(parent, TFichiersFenetre::TitreOuvrir, dossier,
                                          Filtres({"Spectres (*.jdx *.dx *.jcm *.csv *.txt)", kFiltreJcamp,
                                                   kFiltreCsv, kFiltreTexte, "Tous les fichiers (*)"}));
    case TFichiersFenetre::Choix::Image: {
      const QString chemin =
          QFileDialog::getSaveFileName(parent, TFichiersFenetre::TitreImage, dossier,
                                       Filtres({kFiltrePng, kFiltreSvg, kFiltrePdf}), &filtre);
      return AvecSuffixe(chemin, filtre);
    }
  }
  // Reached only for a value outside the three choices; the empty path reads as cancelled.
  return {};
}

// Both added buttons take the accept role; Cancel or closing the box leaves clickedButton matching
// neither, so the answer is nullopt.
std::optional<UniteY> QuestionTransmittance(QWidget* parent, const QString& nom) {
  QMessageBox question(
      QMessageBox::Question, QString::fromUtf8(TFichiersFenetre::TitreOuvrir),
      QStringLiteral("« %1 » donne une transmittance sans dire si elle est en fraction ou en "
                     "pourcentage, et toutes ses valeurs se lisent des deux façons.\n\n"
                     "Comment lire ces valeurs ?")
          .arg(nom),
      QMessageBox::Cancel, parent);
  const QAbstractButton* fraction =
      question.addButton(QStringLiteral("&Fraction (0–1)"), QMessageBox::AcceptRole);
  const QAbstractButton* pourcent =
      question.addButton(QStringLiteral("&Pourcentage (0–100)"), QMessageBox::AcceptRole);
  question.exec();
  if (question.clickedButton() == fraction) return UniteY::Transmittance;
  if (question.clickedButton() == pourcent) return UniteY::TransmittancePourcent;
  return std::nullopt;
}

// True only for a curve over the same inclusive range with equal values: premier 200 and dernier
// 800 compare 601 values exactly. Both tables must hold at least dernier + 1 entries.
bool MemesDonnees(const TFichierSpectre& s, const Tgraphe& g) {
  if (g.modeTrace != mtCourbe || g.premier != s.premier || g.dernier != s.dernier) return false;
  return std::equal(g.spectre.begin() + g.premier, g.spectre.begin() + g.dernier + 1,
                    s.spectre.begin() + s.premier);
}

QString Nom(const QString& chemin) {
  return QFileInfo(chemin).fileName();
}

}  // namespace

// The default choosers open real dialogs parented to the main window.
TFichiersFenetre::TFichiersFenetre(TSpectreMain& principale, Tspectro& spectro)
    : principale_(principale), spectro_(spectro) {
  ChoisitFichier = [this](Choix choix, const QString& dossier) {
    return DialogueFichier(&principale_, choix, dossier);
  };
  ChoisitTaille = [this](QSize initiale) { return DialogueTaille(&principale_, initiale); };
  ChoisitImprimante = [this](QPrinter& imprimante) {
    QPrintDialog dialogue(&imprimante, &principale_);
    return dialogue.exec() == QDialog::Accepted;
  };
  ChoisitTransmittance = [this](const QString& nom) { return QuestionTransmittance(&principale_, nom); };

  EnregistrerAction =
      CreeAction(QStringLiteral("Enregistrer…"), QStringLiteral("&Enregistrer…"), ImageEnregistrer,
                 QKeySequence(Qt::CTRL | Qt::Key_S), &TFichiersFenetre::Enregistrer);
  OuvrirAction = CreeAction(QStringLiteral("Ouvrir…"), QStringLiteral("O&uvrir…"), ImageOuvrir,
                            QKeySequence(Qt::CTRL | Qt::Key_O), &TFichiersFenetre::Ouvrir);
  ImageAction = CreeAction(QStringLiteral("Image…"), QStringLiteral("&Image…"), ImageImage, QKeySequence(),
                           &TFichiersFenetre::Image);
  ImprimerAction = CreeAction(QStringLiteral("Imprimer…"), QStringLiteral("Im&primer…"), ImageImprimer,
                              QKeySequence(Qt::CTRL | Qt::Key_P), &TFichiersFenetre::Imprimer);
  // The three actions that need a spectrum copy MesSaveAction's enabled state now and follow it
  // through the connection; OuvrirAction is not tied to it, so a file can be opened onto an empty
  // graph.
  for (QAction* action : {EnregistrerAction, ImageAction, ImprimerAction}) {
    action->setEnabled(principale_.MesSaveAction->isEnabled());
    connect(principale_.MesSaveAction, &QAction::enabledChanged, action, &QAction::setEnabled);
  }
  for (QAction* action : {EnregistrerAction, OuvrirAction, ImageAction, ImprimerAction}) {
    principale_.ActionToolBar1->addAction(action);
  }
  // The restored window still shows every button of the toolbar.
  principale_.resize(std::max(principale_.width(), principale_.ActionToolBar1->sizeHint().width()),
                     principale_.height());
}

// The main window owns the action as its parent; with this object as the connection's context, the
// connection goes away if this object is destroyed first.
QAction* TFichiersFenetre::CreeAction(const QString& legende, const QString& legendeBarre, int image,
                                      const QKeySequence& touches, void (TFichiersFenetre::*gestionnaire)()) {
  auto* action = new QAction(IconeAction(image), legende, &principale_);
  action->setIconText(legendeBarre);
  action->setShortcut(touches);
  connect(action, &QAction::triggered, this, gestionnaire);
  return action;
}

// An unset or vanished folder falls back to the home folder.
QString TFichiersFenetre::Dossier() const {
  const QString dossier = QString::fromStdString(spectro_.DossierFichiers);
  return !dossier.isEmpty() && QDir(dossier).exists() ? dossier : QDir::homePath();
}

// Called only after a success, so a failed or cancelled attempt keeps the remembered folder.
void TFichiersFenetre::RetientDossier(const QString& chemin) {
  spectro_.DossierFichiers = QFileInfo(chemin).absolutePath().toStdString();
}

// Without a Message handler on the main window, failures pass silently.
void TFichiersFenetre::Signale(const QString& texte) const {
  if (principale_.Message) principale_.Message(texte);
}

bool TFichiersFenetre::EstLeSpectreOuvert(const Tgraphe& graphe) const {
  return ouvert_ && MemesDonnees(*ouvert_, graphe);
}

// Starts from the opened file when the graph still shows its data, keeping its ranges, instrument
// and date; otherwise stamps the identified instrument and ranges afresh. Either way the data,
// range, texts, parameter value and precision then come from the graph, the scan dialog and the
// configuration.
TFichierSpectre TFichiersFenetre::SpectreCourant() const {
  const Tgraphe& g = *principale_.Graphe;
  TFichierSpectre s;
  if (EstLeSpectreOuvert(g)) {
    s = *ouvert_;
  } else {
    const TProtocole::TIdentification& id = principale_.Identification;
    FixeProvenance(s, id.nom, id.numero, id.version, {spectro_.Debut, spectro_.Fin},
                   {spectro_.BlancDebut, spectro_.BlancFin});
  }
  s.spectre = g.spectre;
  s.premier = g.premier;
  s.dernier = g.dernier;
  const TTextesBalayage textes = TextesBalayage ? TextesBalayage() : TTextesBalayage{};
  // A comment carried by the graph takes precedence over the scan dialog's box.
  s.commentaire = g.commentaire.empty() ? textes.commentaire : VersUnicode(g.commentaire.Vue());
  s.nomParam = textes.nomParam;
  s.uniteParam = textes.uniteParam;
  s.valeurParam = g.valeurParam;
  s.precision = spectro_.Precision;
  return s;
}

bool TFichiersFenetre::EnregistreSous(const QString& chemin) {
  // A name without a known suffix is saved as JCAMP-DX.
  const FormatSpectre format = FormatDuNom(chemin).value_or(FormatSpectre::Jcamp);
  QString erreur;
  if (!EnregistreSpectre(chemin, SpectreCourant(), format, ContexteDuProgramme(QDateTime::currentDateTime()),
                         erreur)) {
    Signale(QStringLiteral("Spectre non enregistré : %1").arg(erreur));
    return false;
  }
  RetientDossier(chemin);
  principale_.PanelStatus->setText(QStringLiteral("Enregistré : %1").arg(Nom(chemin)));
  return true;
}

void TFichiersFenetre::PlaceDansGraphe(const TFichierSpectre& s) {
  Tgraphe& g = *principale_.Graphe;
  g.spectre = s.spectre;
  g.premier = static_cast<std::uint16_t>(s.premier);
  g.dernier = static_cast<std::uint16_t>(s.dernier);
  g.valeurParam = s.valeurParam;
  g.pointX.fill(0);
  g.pointY.fill(0);
  g.modeTrace = mtCourbe;
  // The axes widen to show the whole spectrum; the next identification sets
  // the instrument's range again.
  double haut = spectro_.MaxiA;
  double bas = 0;
  for (int w = s.premier; w <= s.dernier; ++w) {
    const double a = s.spectre[w];
    if (ValeurManquante(a)) continue;
    haut = std::max(haut, a);
    bas = std::min(bas, a);
  }
  // The X range covers both the current world and the file's first and last index, so it can only
  // grow.
  g.SetBornes(std::min(g.mondeX.mini, double(s.premier)), bas, std::max(g.mondeX.maxi, double(s.dernier)),
              haut);
}

// A file whose transmittance unit is ambiguous is read a second time with the user's unit; every
// failure returns before the graph, the texts or ouvert_ change.
bool TFichiersFenetre::OuvreFichier(const QString& chemin) {
  TLectureSpectre lecture = OuvreSpectre(chemin);
  if (lecture.transmittanceAmbigue) {
    // Only the user knows; cancelling leaves the graph as it is.
    const std::optional<UniteY> transmittance = ChoisitTransmittance(Nom(chemin));
    if (!transmittance) return false;
    lecture = OuvreSpectre(chemin, {transmittance});
  }
  if (!lecture.spectre) {
    Signale(QStringLiteral("Impossible d'ouvrir « %1 » :\n%2").arg(Nom(chemin), lecture.erreur));
    return false;
  }
  const TFichierSpectre& s = *lecture.spectre;
  if (std::string pourquoi;
      !Tracable(std::span(s.spectre).subspan(s.premier, s.dernier - s.premier + 1), pourquoi)) {
    Signale(QStringLiteral("Impossible d'ouvrir « %1 » :\n%2")
                .arg(Nom(chemin), QString::fromStdString(pourquoi)));
    return false;
  }
  PlaceDansGraphe(s);
  if (FixeTextes) {
    FixeTextes(TTextesBalayage{s.commentaire, s.nomParam, s.uniteParam},
               TexteValeur(spectro_.Precision, s.valeurParam));
  }
  // Set after the graph is filled, so both hold the same data and a later save keeps the file's
  // provenance.
  ouvert_ = s;
  RetientDossier(chemin);
  principale_.PaintBox->update();
  principale_.MajActions();
  principale_.PanelStatus->setText(QStringLiteral("Ouvert : %1").arg(Nom(chemin)));
  // Reading remarks are shown only once the file is on the graph.
  if (!lecture.remarques.isEmpty()) {
    Signale(
        QStringLiteral("« %1 » ouvert :\n%2").arg(Nom(chemin), lecture.remarques.join(QLatin1Char('\n'))));
  }
  return true;
}

bool TFichiersFenetre::EcritImageSous(const QString& chemin, QSize taille) {
  const std::optional<FormatImage> format = FormatImageDuNom(chemin);
  // Preset so that a name without a known picture suffix still reports a reason.
  QString erreur = QStringLiteral("format inconnu (PNG, SVG ou PDF)");
  if (!format || !EcritImage(*principale_.Graphe, chemin, taille, *format, erreur)) {
    Signale(QStringLiteral("Image non écrite : %1").arg(erreur));
    return false;
  }
  RetientDossier(chemin);
  principale_.PanelStatus->setText(QStringLiteral("Image écrite : %1").arg(Nom(chemin)));
  return true;
}

bool TFichiersFenetre::ImprimeSur(QPrinter& imprimante) {
  // The printout is captioned with the window title and the comment SpectreCourant gives.
  if (ImprimeGraphe(*principale_.Graphe, imprimante, principale_.windowTitle(), SpectreCourant().commentaire))
    return true;
  Signale(QString::fromUtf8(kImpressionImpossible));
  return false;
}

void TFichiersFenetre::Enregistrer() {
  const QString chemin = ChoisitFichier(Choix::Enregistrer, Dossier());
  // An empty path means the dialog was cancelled.
  if (!chemin.isEmpty()) EnregistreSous(chemin);
}

void TFichiersFenetre::Ouvrir() {
  const QString chemin = ChoisitFichier(Choix::Ouvrir, Dossier());
  if (!chemin.isEmpty()) OuvreFichier(chemin);
}

void TFichiersFenetre::Image() {
  const QString chemin = ChoisitFichier(Choix::Image, Dossier());
  if (chemin.isEmpty()) return;
  // The proposed size is the paint box's current size; nullopt cancels.
  const std::optional<QSize> taille = ChoisitTaille(principale_.PaintBox->size());
  if (taille) EcritImageSous(chemin, *taille);
}

void TFichiersFenetre::Imprimer() {
  QPrinter imprimante(QPrinter::HighResolution);
  if (ChoisitImprimante(imprimante)) ImprimeSur(imprimante);
}
