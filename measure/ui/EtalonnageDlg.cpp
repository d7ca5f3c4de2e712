/*
 * Calibration dialog. The user lists standards with their concentrations and measures each one's
 * absorbance at a single wavelength; the dialog fits a line through them, either through the
 * origin or with an intercept, and reads the unknowns' concentrations from that line. The rows
 * live in suivi_'s etalons and inconnus vectors. Rafraichit rebuilds both tables, the blank label,
 * the line text and the plot from them, and user edits flow back through itemChanged. A measure is
 * started through suivi_, which reports back by callbacks: Attente arms the Delai reply timer,
 * SurProgres updates the status, and SurFin calls FinMesure. Port events reach suivi_ only once
 * AssureActive agrees.
 */
#include "measure/ui/EtalonnageDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/ChoixSorties.h"
#include "export/FichierEtalonnage.h"
#include "export/ImageSpectre.h"
#include "graph/GrapheEnCache.h"
#include "graph/QPainterCanvas.h"
#include "graph/TexteMesurial.h"
#include "measure/Affichage.h"
#include "measure/Tables.h"
#include "measure/ui/ZoneTrace.h"

namespace {

// The plot: a cross of five points for each standard, the line as a row of
// points, all through the graph kernel so that pictures and prints show the
// same.
constexpr int kPointsDroite = 120;
// Points of each arm of a standard's cross, their step a fraction of each
// axis' span.
constexpr int kPointsBras = 3;
// Slots per standard: one centre point plus four arms of kPointsBras points each, 1 + 4 × 3 = 13.
constexpr int kPointsCroix = 1 + 4 * kPointsBras;
// Each arm step is 0.6 % of its axis' span, so with three steps an arm reaches 1.8 % of the span
// from the centre.
constexpr double kPasCroix = 0.006;
// The axes go this much beyond the highest concentration and absorbance.
constexpr double kMargeAxes = 1.1;
// Initial plot size in pixels. The Image button takes the plot's current size, so this is also the
// first size a picture gets.
constexpr int kLargeurTrace = 360;
constexpr int kLargeurTableaux = 520;
constexpr int kEspaceChamps = 24;
constexpr int kHauteurTrace = 260;
// Room for five rows and the header in each table.
constexpr int kHauteurTableaux = 170;

// Shared by the save and open dialogs; the open dialog adds an "all files" choice after it.
constexpr char kFiltreEtalonnage[] = "Étalonnage CSV (*.csv)";

// A concentration or absorbance as typed: "." or "," as decimal point.
std::optional<double> LitNombre(QString texte) {
  // The C locale makes parsing independent of the user's locale. With the comma swapped for a
  // point, "1,5" reads as 1.5, but a thousands-style "1,000" reads as 1.
  texte = texte.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = QLocale::c().toDouble(texte, &ok);
  // Fails on unparsable text, and the isfinite test also turns away any infinite or NaN value the
  // parse accepts.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString Court(double v) {
  // Shortest text that reads back as the same double, so 0.1 shows as "0.1" rather than a long
  // expansion.
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Texts of the graph and of the export are the program's 8-bit text.
QByteArray Latin1(const QString& texte) {
  // QString::toLatin1 replaces any character outside Latin-1 with '?'.
  return texte.toLatin1();
}

// A fresh item each time; the table owns it once setItem takes it. Editable only when asked, so
// computed columns cannot be typed over.
QTableWidgetItem* Cellule(const QString& texte, bool editable) {
  auto* item = new QTableWidgetItem(texte);
  Qt::ItemFlags drapeaux = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (editable) drapeaux |= Qt::ItemIsEditable;
  item->setFlags(drapeaux);
  return item;
}

// The selection comes first, then the current row. With neither, the result is -1, which callers
// read as "no row chosen".
int LigneChoisie(const QTableWidget* table) {
  const QList<QTableWidgetItem*> choisis = table->selectedItems();
  if (!choisis.isEmpty()) return choisis.front()->row();
  return table->currentRow();
}

void ChoisitLigne(QTableWidget* table, int ligne) {
  // Rows out of range are ignored, so passing -1 for an empty table does nothing.
  if (ligne >= 0 && ligne < table->rowCount()) table->selectRow(ligne);
}

}  // namespace

// pilote_ receives a closer that ends the dialog as accepted or rejected. suivi_ is built on
// pilote_, so it must follow it in member order.
TEtalonnageDlg::TEtalonnageDlg(TPilote& pilote, TVueBlanc blanc, std::function<TReglages()> reglages,
                               QWidget* parent)
    : TDialogueMesure(parent),
      reglages_(std::move(reglages)),
      blanc_(blanc),
      pilote_(pilote, nullptr, [this](bool ok) { QDialog::done(ok ? Accepted : Rejected); }),
      suivi_(pilote_) {
  setWindowTitle(QStringLiteral("Étalonnage"));
  setModal(true);
  setSizeGripEnabled(true);
  // Default user answers through message boxes and file dialogs. They are std::function members,
  // so other code can replace them.
  Message = [this](const QString& texte) { QMessageBox::information(this, windowTitle(), texte); };
  Confirme = [this](const QString& texte) {
    return QMessageBox::question(this, windowTitle(), texte, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };
  // Each Choix value has its own dialog; the open dialog returns an existing path, or an empty
  // string when cancelled.
  ChoisitFichier = [this](Choix choix, const QString& dossier) -> QString {
    switch (choix) {
      case Choix::Enregistrer:
        return ChoisitEnregistrement(this, QStringLiteral("Enregistrer l'étalonnage"), dossier,
                                     {kFiltreEtalonnage});
      case Choix::Ouvrir:
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Ouvrir un étalonnage"), dossier,
            QString::fromUtf8(kFiltreEtalonnage) + QStringLiteral(";;Tous les fichiers (*)"));
      case Choix::Image:
        // The suffix follows the chosen filter: an SVG asked for is no PNG.
        return ChoisitEnregistrement(this, QStringLiteral("Image de l'étalonnage"), dossier,
                                     {kFiltrePng, kFiltreSvg, kFiltrePdf});
    }
    // Reached only by a Choix value outside the switch; the empty path reads as cancelled.
    return {};
  };
  ChoisitImprimante = [this](QPrinter& imprimante) {
    QPrintDialog dialogue(&imprimante, this);
    return dialogue.exec() == QDialog::Accepted;
  };

  // The blank comes from the recorded baseline at that wavelength, unless LigneDeBaseFaite says no
  // baseline exists. When LigneDeBaseFaite is unset, the baseline is asked for anyway.
  suivi_.LigneDeBase = [this](int lambda) -> std::optional<double> {
    if (LigneDeBaseFaite && !LigneDeBaseFaite()) return std::nullopt;
    return BlancDeLigneDeBase(blanc_.Blanc, blanc_.BlancDebut, blanc_.BlancFin, lambda);
  };
  // suivi_ arms the reply timer while it waits for a reading and stops it once the reading comes;
  // a timeout reaches suivi_ through DelaiDepasse.
  suivi_.Attente = [this](bool arme) {
    if (arme)
      Delai->start();
    else
      Delai->stop();
  };
  suivi_.SurProgres = [this](int faites, int total) {
    StatutLbl->setText(QStringLiteral("Lecture %1 sur %2…").arg(faites).arg(total));
  };
  suivi_.SurFin = [this](const TFinSerie& fin) { FinMesure(fin); };

  graphe_.mondeY.nom = "A";
  graphe_.mondeX.nom = "c";
  // Widgets must exist before Connecte wires them and Rafraichit fills them.
  CreeControles();
  Connecte();
  Rafraichit();
}

TEtalonnageDlg::~TEtalonnageDlg() = default;

void TEtalonnageDlg::CreeControles() {
  // Single-shot reply timeout; it fires once per wait unless suivi_ stops it first.
  Delai = new QTimer(this);
  Delai->setSingleShot(true);
  Delai->setInterval(kDelaiReponseLectureMs);

  LambdaSE = new QSpinBox(this);
  LambdaSE->setSuffix(QStringLiteral(" nm"));
  // A new wavelength may clear the absorbances: it counts once typed.
  LambdaSE->setKeyboardTracking(false);
  BlancLbl = new QLabel(this);
  ZeroBtn = new QPushButton(QStringLiteral("&Zéro"), this);
  LecturesSE = new QSpinBox(this);
  LecturesSE->setRange(1, kLecturesParMesureMax);
  LecturesSE->setValue(kLecturesParMesureDefaut);
  UniteEdit = new QLineEdit(this);
  UniteEdit->setPlaceholderText(QStringLiteral("mol/L"));
  // The buddy makes the label's & shortcut move focus to its field.
  auto etiquette = [this](const QString& texte, QWidget* champ) {
    auto* l = new QLabel(texte, this);
    l->setBuddy(champ);
    return l;
  };
  auto* haut = new QVBoxLayout;
  auto* ligneLambda = new QHBoxLayout;
  ligneLambda->addWidget(etiquette(QStringLiteral("&Longueur d'onde :"), LambdaSE));
  ligneLambda->addWidget(LambdaSE);
  ligneLambda->addWidget(
      new QLabel(QStringLiteral("(changer de longueur d'onde efface les absorbances mesurées)"), this), 1);
  haut->addLayout(ligneLambda);
  auto* ligneBlanc = new QHBoxLayout;
  ligneBlanc->addWidget(BlancLbl, 1);
  ligneBlanc->addWidget(ZeroBtn);
  haut->addLayout(ligneBlanc);
  auto* ligneMesure = new QHBoxLayout;
  ligneMesure->addWidget(etiquette(QStringLiteral("Lectures par &mesure :"), LecturesSE));
  ligneMesure->addWidget(LecturesSE);
  ligneMesure->addSpacing(kEspaceChamps);
  ligneMesure->addWidget(etiquette(QStringLiteral("&Unité de concentration :"), UniteEdit));
  ligneMesure->addWidget(UniteEdit);
  ligneMesure->addStretch();
  haut->addLayout(ligneMesure);

  StatutLbl = new QLabel(this);
  EnregistrerBtn = new QPushButton(QStringLiteral("&Enregistrer l'étalonnage"), this);
  OuvrirBtn = new QPushButton(QStringLiteral("&Ouvrir un étalonnage"), this);
  MesurialBtn = new QPushButton(QStringLiteral("&Vers Mesurial"), this);
  ImageBtn = new QPushButton(QStringLiteral("&Image…"), this);
  ImprimerBtn = new QPushButton(QStringLiteral("Im&primer…"), this);
  StopBtn = new QPushButton(QStringLiteral("&Stop"), this);
  FermerBtn = new QPushButton(QStringLiteral("&Fermer"), this);
  auto* bas = new QHBoxLayout;
  for (QPushButton* b : {EnregistrerBtn, OuvrirBtn, MesurialBtn, ImageBtn, ImprimerBtn}) bas->addWidget(b);
  bas->addStretch();
  bas->addWidget(StopBtn);
  bas->addWidget(FermerBtn);

  auto* pile = new QVBoxLayout(this);
  pile->addLayout(haut);
  pile->addWidget(CreeTableaux(), 1);
  pile->addWidget(StatutLbl);
  pile->addLayout(bas);
  // QDialog makes push buttons auto-default; turning that off keeps Enter in a table editor or
  // spin box from pressing a button.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
}

QWidget* TEtalonnageDlg::CreeTableaux() {
  auto* etalons = new QGroupBox(QStringLiteral("Étalons"), this);
  // Four columns, reached through ColConcentration, ColAbsorbance, ColEcartType and ColLectures.
  EtalonsTbl = new QTableWidget(0, 4, etalons);
  EtalonsTbl->setHorizontalHeaderLabels({QStringLiteral("Concentration"), QStringLiteral("Absorbance"),
                                         QStringLiteral("Écart type"), QStringLiteral("N")});
  AjouterEtalonBtn = new QPushButton(QStringLiteral("Ajouter"), etalons);
  SupprimerEtalonBtn = new QPushButton(QStringLiteral("Supprimer"), etalons);
  MesurerEtalonBtn = new QPushButton(QStringLiteral("Mesurer"), etalons);
  OrigineRB = new QRadioButton(QStringLiteral("Par l'origine"), etalons);
  OrdonneeRB = new QRadioButton(QStringLiteral("Avec ordonnée"), etalons);
  OrigineRB->setChecked(true);
  // The group keeps the two fit models mutually exclusive.
  auto* groupe = new QButtonGroup(etalons);
  groupe->addButton(OrigineRB);
  groupe->addButton(OrdonneeRB);
  DroiteLbl = new QLabel(etalons);
  DroiteLbl->setWordWrap(true);
  auto* boutonsEtalons = new QHBoxLayout;
  for (QPushButton* b : {AjouterEtalonBtn, SupprimerEtalonBtn, MesurerEtalonBtn})
    boutonsEtalons->addWidget(b);
  boutonsEtalons->addStretch();
  auto* modele = new QHBoxLayout;
  modele->addWidget(OrigineRB);
  modele->addWidget(OrdonneeRB);
  modele->addStretch();
  auto* colonneEtalons = new QVBoxLayout(etalons);
  colonneEtalons->addWidget(EtalonsTbl, 1);
  colonneEtalons->addLayout(boutonsEtalons);
  colonneEtalons->addLayout(modele);
  colonneEtalons->addWidget(DroiteLbl);

  // The plot widget draws graphe_, which MajGraphe fills, so the screen, pictures and prints come
  // from the same graph.
  TraceBox = new TZoneTrace(graphe_, QSize(kLargeurTrace, kHauteurTrace), this);

  auto* inconnus = new QGroupBox(QStringLiteral("Inconnus"), this);
  InconnusTbl = new QTableWidget(0, 4, inconnus);
  InconnusTbl->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Absorbance"),
                                          QStringLiteral("Concentration"), QStringLiteral("Remarque")});
  AjouterInconnuBtn = new QPushButton(QStringLiteral("Ajouter"), inconnus);
  SupprimerInconnuBtn = new QPushButton(QStringLiteral("Supprimer"), inconnus);
  MesurerInconnuBtn = new QPushButton(QStringLiteral("Mesurer"), inconnus);
  auto* boutonsInconnus = new QHBoxLayout;
  for (QPushButton* b : {AjouterInconnuBtn, SupprimerInconnuBtn, MesurerInconnuBtn})
    boutonsInconnus->addWidget(b);
  boutonsInconnus->addStretch();
  auto* colonneInconnus = new QVBoxLayout(inconnus);
  colonneInconnus->addWidget(InconnusTbl, 1);
  colonneInconnus->addLayout(boutonsInconnus);

  // Whole-row, single selection, which is what LigneChoisie expects when it takes the first
  // selected item's row.
  for (QTableWidget* t : {EtalonsTbl, InconnusTbl}) {
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setVisible(true);
    t->setMinimumHeight(kHauteurTableaux);
  }
  auto* gauche = new QSplitter(Qt::Vertical, this);
  gauche->setMinimumWidth(kLargeurTableaux);
  gauche->addWidget(etalons);
  gauche->addWidget(inconnus);
  auto* partage = new QSplitter(Qt::Horizontal, this);
  partage->addWidget(gauche);
  partage->addWidget(TraceBox);
  // Extra width goes to the plot rather than the tables.
  partage->setStretchFactor(1, 1);
  return partage;
}

void TEtalonnageDlg::Connecte() {
  connect(Delai, &QTimer::timeout, this, &TEtalonnageDlg::DelaiDepasse);
  connect(LambdaSE, &QSpinBox::valueChanged, this, &TEtalonnageDlg::LambdaChange);
  connect(ZeroBtn, &QPushButton::clicked, this, &TEtalonnageDlg::ZeroBtnClick);
  connect(AjouterEtalonBtn, &QPushButton::clicked, this, &TEtalonnageDlg::AjouterEtalonClick);
  connect(SupprimerEtalonBtn, &QPushButton::clicked, this, &TEtalonnageDlg::SupprimerEtalonClick);
  connect(MesurerEtalonBtn, &QPushButton::clicked, this, &TEtalonnageDlg::MesurerEtalonClick);
  connect(AjouterInconnuBtn, &QPushButton::clicked, this, &TEtalonnageDlg::AjouterInconnuClick);
  connect(SupprimerInconnuBtn, &QPushButton::clicked, this, &TEtalonnageDlg::SupprimerInconnuClick);
  connect(MesurerInconnuBtn, &QPushButton::clicked, this, &TEtalonnageDlg::MesurerInconnuClick);
  // toggled fires on OrigineRB both when it is checked and when OrdonneeRB takes over, so either
  // switch refits the line.
  connect(OrigineRB, &QRadioButton::toggled, this, [this] { Rafraichit(); });
  // The unit only retitles the headers and the x axis; the fit and the tables' numbers are
  // unchanged.
  connect(UniteEdit, &QLineEdit::textChanged, this, [this] {
    MajEntetes();
    MajGraphe();
  });
  // The fill routines block table signals, so only user edits arrive at these handlers.
  connect(EtalonsTbl, &QTableWidget::itemChanged, this, &TEtalonnageDlg::ConcentrationEditee);
  connect(InconnusTbl, &QTableWidget::itemChanged, this, &TEtalonnageDlg::NomEdite);
  connect(StopBtn, &QPushButton::clicked, this, &TEtalonnageDlg::StopBtnClick);
  connect(FermerBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(EnregistrerBtn, &QPushButton::clicked, this, [this] {
    const QString chemin = ChoisitFichier(Choix::Enregistrer, Dossier());
    if (!chemin.isEmpty()) EnregistreSous(chemin);
  });
  connect(OuvrirBtn, &QPushButton::clicked, this, [this] {
    const QString chemin = ChoisitFichier(Choix::Ouvrir, Dossier());
    if (!chemin.isEmpty()) OuvreFichier(chemin);
  });
  connect(ImageBtn, &QPushButton::clicked, this, [this] {
    const QString chemin = ChoisitFichier(Choix::Image, Dossier());
    // The picture takes the plot's current on-screen size; EcritImageSous then clamps it.
    if (!chemin.isEmpty()) EcritImageSous(chemin, TraceBox->size());
  });
  connect(ImprimerBtn, &QPushButton::clicked, this, [this] {
    QPrinter imprimante(QPrinter::HighResolution);
    if (ChoisitImprimante(imprimante)) ImprimeSur(imprimante);
  });
  connect(MesurialBtn, &QPushButton::clicked, this, &TEtalonnageDlg::VersMesurialClick);
}

// ---- Activation and the wavelength ----

void TEtalonnageDlg::FormActivate() {
  // Settings are read afresh at each activation, so a changed instrument range or precision takes
  // effect here.
  reglagesCourants_ = reglages_();
  suivi_.FormActivate(reglagesCourants_);
  const int mini = LambdaDansTable(reglagesCourants_.MiniL);
  // maxi is never below mini, which std::clamp needs. For example, mini 400 with a table maximum
  // of 300 gives a range of 400–400.
  const int maxi = std::max(mini, LambdaDansTable(reglagesCourants_.MaxiL));
  int lambda = suivi_.Lambda();
  // Nothing measured yet: the spectrum on the graph says where to read.
  if (!suivi_.AbsorbancesMesurees() && LambdaMaxGraphe) {
    if (const std::optional<int> max = LambdaMaxGraphe()) lambda = *max;
  }
  lambda = std::clamp(lambda, mini, maxi);
  if (lambda != suivi_.Lambda()) suivi_.FixeLambda(lambda);
  {
    // Blocked so that setting the range and value does not run LambdaChange and its erase prompt.
    const QSignalBlocker bloque(LambdaSE);
    LambdaSE->setRange(mini, maxi);
    LambdaSE->setValue(lambda);
  }
  StatutLbl->clear();
  Rafraichit();
}

void TEtalonnageDlg::FormClose() {
  // Closing cancels any measure in progress and stops the reply timer, so no late event reaches
  // suivi_.
  suivi_.Annule();
  Delai->stop();
  MajBoutons();
}

void TEtalonnageDlg::LambdaChange(int lambda) {
  // Repeated values, such as the spin box being reset to the current wavelength, change nothing.
  if (lambda == suivi_.Lambda()) return;
  // A change is refused during a measure, or when the user declines to lose the absorbances; the
  // spin box then goes back quietly, without re-entering this handler.
  if (!suivi_.Libre() ||
      (suivi_.AbsorbancesMesurees() &&
       !Confirme(QStringLiteral("Les absorbances ont été lues à %1 nm : elles seront effacées.\n"
                                "Changer de longueur d'onde ?")
                     .arg(suivi_.Lambda())))) {
    const QSignalBlocker bloque(LambdaSE);
    LambdaSE->setValue(suivi_.Lambda());
    return;
  }
  suivi_.FixeLambda(lambda);
  Rafraichit();
}

void TEtalonnageDlg::DonneeRecue(THandle handle) {
  // Events go to suivi_ only while AssureActive returns true.
  if (AssureActive()) suivi_.DonneeRecue(handle);
}

void TEtalonnageDlg::DelaiDepasse() {
  if (AssureActive()) suivi_.DelaiDepasse();
}

// ---- Measures ----

void TEtalonnageDlg::Mesure(TCibleMesure cible, int ligne) {
  // One measure at a time; clicks made during a run are dropped.
  if (!AssureActive() || !suivi_.Libre()) return;
  // Before the request: a line already failed ends the measure at once.
  StatutLbl->setText(QStringLiteral("Mesure en cours…"));
  // When the request fails, the "in progress" text is cleared again. If the measure ended at once,
  // FinMesure has already written its own status and refreshed.
  if (!suivi_.Mesure(cible, ligne, LecturesSE->value())) StatutLbl->clear();
  MajBoutons();
}

void TEtalonnageDlg::ZeroBtnClick() {
  if (!AssureActive() || !suivi_.Libre()) return;
  // A cancelled prompt leaves the blank unchanged.
  if (!Confirme(QStringLiteral("Placer la cuve de blanc puis OK"))) return;
  Mesure(TCibleMesure::Zero, 0);
}

void TEtalonnageDlg::MesurerEtalonClick() {
  const int ligne = LigneChoisie(EtalonsTbl);
  if (ligne < 0) {
    Message(QStringLiteral("Choisir l'étalon à mesurer dans le tableau."));
    return;
  }
  Mesure(TCibleMesure::Etalon, ligne);
}

void TEtalonnageDlg::MesurerInconnuClick() {
  const int ligne = LigneChoisie(InconnusTbl);
  if (ligne < 0) {
    Message(QStringLiteral("Choisir l'inconnu à mesurer dans le tableau."));
    return;
  }
  // Unknowns need a valid fit, and the fit's own error text says why one is missing.
  const TDroiteEtalonnage d = Droite();
  if (!d.ok) {
    Message(QStringLiteral("Pas de droite d'étalonnage : %1").arg(QString::fromStdString(d.erreur)));
    return;
  }
  Mesure(TCibleMesure::Inconnu, ligne);
}

void TEtalonnageDlg::StopBtnClick() {
  // Does nothing when no measure is running, so the "stopped" status only follows a real stop.
  if (suivi_.Libre()) return;
  suivi_.Annule();
  Delai->stop();
  StatutLbl->setText(QStringLiteral("Mesure arrêtée"));
  MajBoutons();
}

void TEtalonnageDlg::FinMesure(const TFinSerie& fin) {
  const QString pourquoi = QString::fromUtf8(fin.pourquoi.c_str());
  // Four outcomes in order of precedence: line lost, no valid reading, some readings missing, all
  // readings good. For example, 10 readings asked with 2 missing shows "2 lecture(s) manquante(s)"
  // with the reason.
  if (fin.interrompue) {
    // The main window tells the user about the line.
    StatutLbl->setText(QStringLiteral("Mesure interrompue : le spectrophotomètre ne répond plus"));
  } else if (!fin.ok) {
    StatutLbl->setText(QStringLiteral("Aucune lecture valable"));
    const QString texte =
        QStringLiteral("Aucune lecture valable (%1) : %2")
            .arg(pourquoi, fin.cible == TCibleMesure::Zero ? QStringLiteral("le blanc reste inchangé.")
                                                           : QStringLiteral("la ligne reste inchangée."));
    // Told from the event loop, outside the port's trigger event that ended
    // the measure.
    QMetaObject::invokeMethod(
        this, [this, texte] { Message(texte); }, Qt::QueuedConnection);
  } else if (fin.manquantes > 0) {
    StatutLbl->setText(QStringLiteral("Mesure faite : %1 lecture(s) manquante(s) laissée(s) de côté (%2)")
                           .arg(fin.manquantes)
                           .arg(pourquoi));
  } else {
    StatutLbl->setText(QStringLiteral("Mesure faite"));
  }
  Rafraichit();
}

// ---- Tables ----

void TEtalonnageDlg::AjouterEtalonClick() {
  // Appends an empty standard, then selects the new last row with its concentration cell current,
  // ready for typing.
  suivi_.etalons.emplace_back();
  Rafraichit();
  const int ligne = EtalonsTbl->rowCount() - 1;
  ChoisitLigne(EtalonsTbl, ligne);
  EtalonsTbl->setCurrentCell(ligne, ColConcentration);
}

void TEtalonnageDlg::SupprimerEtalonClick() {
  const int ligne = LigneChoisie(EtalonsTbl);
  // Refused while a measure runs, and when no row is chosen or the row is beyond the data.
  if (!suivi_.Libre() || ligne < 0 || ligne >= static_cast<int>(suivi_.etalons.size())) return;
  suivi_.etalons.erase(suivi_.etalons.begin() + ligne);
  Rafraichit();
}

void TEtalonnageDlg::AjouterInconnuClick() {
  TLigneInconnu inconnu;
  // Named after the count plus one, so names can repeat: with three unknowns, deleting one and
  // adding another gives a second "Inconnu 3".
  inconnu.nom = QStringLiteral("Inconnu %1").arg(suivi_.inconnus.size() + 1).toStdString();
  suivi_.inconnus.push_back(inconnu);
  Rafraichit();
  ChoisitLigne(InconnusTbl, InconnusTbl->rowCount() - 1);
}

void TEtalonnageDlg::SupprimerInconnuClick() {
  const int ligne = LigneChoisie(InconnusTbl);
  if (!suivi_.Libre() || ligne < 0 || ligne >= static_cast<int>(suivi_.inconnus.size())) return;
  suivi_.inconnus.erase(suivi_.inconnus.begin() + ligne);
  Rafraichit();
}

void TEtalonnageDlg::ConcentrationEditee(QTableWidgetItem* item) {
  // Only concentration edits on rows that hold data are handled.
  if (item->column() != ColConcentration || item->row() >= static_cast<int>(suivi_.etalons.size())) return;
  const QString texte = item->text().trimmed();
  std::optional<double> c = LitNombre(texte);
  // Empty text clears the concentration silently. Invalid or negative text clears it too, with a
  // status message: "-2" is cleared, while "1,50" is stored as 1.5 and redisplayed as "1.5".
  if (!texte.isEmpty() && (!c || *c < 0)) {
    StatutLbl->setText(
        QStringLiteral("Concentration « %1 » invalide : un nombre positif ou nul est attendu").arg(texte));
    c.reset();
  }
  suivi_.etalons[item->row()].concentration = c;
  {
    // The item stays: the table may still be inside its editor's end.
    const QSignalBlocker bloque(EtalonsTbl);
    // Writes back the normalised text, or blank when cleared. Signals are blocked so the change
    // does not re-enter this handler.
    item->setText(c ? Court(*c) : QString());
  }
  // Only the parts that depend on concentrations are refreshed; RemplitEtalons would replace the
  // item still being edited.
  RemplitInconnus();
  MajDroite();
  MajGraphe();
}

void TEtalonnageDlg::NomEdite(QTableWidgetItem* item) {
  if (item->column() != ColNom || item->row() >= static_cast<int>(suivi_.inconnus.size())) return;
  // Names are stored as typed, with no trimming or check.
  suivi_.inconnus[item->row()].nom = item->text().toStdString();
}

QString TEtalonnageDlg::Nombre(double v) const {
  // At least one significant digit: a Precision of 0 or below shows as 1.
  return QString::number(v, 'g', std::max(1, reglagesCourants_.Precision));
}

void TEtalonnageDlg::MajEntetes() {
  const QString unite = UniteEdit->text().trimmed();
  const QString concentration =
      unite.isEmpty() ? QStringLiteral("Concentration") : QStringLiteral("Concentration (%1)").arg(unite);
  // The header items exist because setHorizontalHeaderLabels created them.
  EtalonsTbl->horizontalHeaderItem(ColConcentration)->setText(concentration);
  InconnusTbl->horizontalHeaderItem(ColConcentrationInconnu)->setText(concentration);
}

void TEtalonnageDlg::RemplitEtalons() {
  const QSignalBlocker bloque(EtalonsTbl);
  // The selected row is kept across the rebuild. If the last row was removed, the selection moves
  // to the new last row; on an empty table it becomes -1 and is ignored.
  const int choisie = LigneChoisie(EtalonsTbl);
  EtalonsTbl->setRowCount(static_cast<int>(suivi_.etalons.size()));
  for (int i = 0; i < static_cast<int>(suivi_.etalons.size()); ++i) {
    const TLigneEtalon& e = suivi_.etalons[i];
    EtalonsTbl->setItem(i, ColConcentration,
                        Cellule(e.concentration ? Court(*e.concentration) : QString(), true));
    // Lectures column: the readings count, with any missing readings noted; it stays blank until
    // the standard is measured.
    QString n;
    if (e.mesure) {
      n = QString::number(e.mesure->lectures);
      if (e.manquantes > 0) n += QStringLiteral(" (%1 manquante(s))").arg(e.manquantes);
    }
    EtalonsTbl->setItem(i, ColAbsorbance, Cellule(e.mesure ? Nombre(e.mesure->moyenne) : QString(), false));
    EtalonsTbl->setItem(i, ColEcartType, Cellule(e.mesure ? Nombre(e.mesure->ecartType) : QString(), false));
    EtalonsTbl->setItem(i, ColLectures, Cellule(n, false));
  }
  ChoisitLigne(EtalonsTbl, std::min(choisie, EtalonsTbl->rowCount() - 1));
}

void TEtalonnageDlg::RemplitInconnus() {
  const QSignalBlocker bloque(InconnusTbl);
  const int choisie = LigneChoisie(InconnusTbl);
  // Fitted once for all rows. Without a valid fit, the concentration column stays blank while the
  // absorbance still shows.
  const TDroiteEtalonnage d = Droite();
  InconnusTbl->setRowCount(static_cast<int>(suivi_.inconnus.size()));
  for (int i = 0; i < static_cast<int>(suivi_.inconnus.size()); ++i) {
    const TLigneInconnu& u = suivi_.inconnus[i];
    QString a, c, remarque;
    if (u.mesure) {
      a = Nombre(u.mesure->moyenne);
      if (d.ok) {
        const TConcentration conc = ConcentrationInconnue(d, u.mesure->moyenne);
        c = Nombre(conc.concentration);
        // Values flagged out of range are still computed and shown, with the remark added.
        if (conc.horsGamme) remarque = QString::fromUtf8(kHorsGamme);
      }
      if (u.manquantes > 0) {
        if (!remarque.isEmpty()) remarque += QStringLiteral(" ; ");
        remarque += QStringLiteral("%1 lecture(s) manquante(s)").arg(u.manquantes);
      }
    }
    InconnusTbl->setItem(i, ColNom, Cellule(QString::fromStdString(u.nom), true));
    InconnusTbl->setItem(i, ColAbsorbanceInconnu, Cellule(a, false));
    InconnusTbl->setItem(i, ColConcentrationInconnu, Cellule(c, false));
    InconnusTbl->setItem(i, ColRemarque, Cellule(remarque, false));
  }
  ChoisitLigne(InconnusTbl, std::min(choisie, InconnusTbl->rowCount() - 1));
}

// ---- Blank, line and plot ----

void TEtalonnageDlg::MajBlanc() {
  // The label follows the blank source suivi_ reports; only a Zero reading carries a value to
  // show.
  const TBlancLambda b = suivi_.Blanc();
  const int lambda = suivi_.Lambda();
  switch (b.source) {
    case TSourceBlanc::LigneDeBase:
      BlancLbl->setText(QStringLiteral("Blanc : ligne de base à %1 nm").arg(lambda));
      break;
    case TSourceBlanc::LectureZero:
      BlancLbl->setText(
          QStringLiteral("Blanc : lecture Zéro à %1 nm (A=%2)").arg(lambda).arg(Nombre(b.valeur)));
      break;
    case TSourceBlanc::Aucun:
      BlancLbl->setText(QStringLiteral("Blanc : aucun (absorbances brutes)"));
      break;
  }
}

TModeleDroite TEtalonnageDlg::Modele() const {
  return OrdonneeRB->isChecked() ? TModeleDroite::AvecOrdonnee : TModeleDroite::ParOrigine;
}

TDroiteEtalonnage TEtalonnageDlg::Droite() const {
  return suivi_.Droite(Modele());
}

QString TEtalonnageDlg::TexteDroite(const TDroiteEtalonnage& d) const {
  // For example, slope 0.25, intercept -0.012 and precision 3 give "A = 0.25 × c − 0.012". The
  // true minus sign is swapped for a hyphen only in the Mesurial export.
  QString texte = QStringLiteral("A = %1 × c").arg(Nombre(d.pente));
  if (d.modele == TModeleDroite::AvecOrdonnee) {
    texte += d.ordonnee < 0 ? QStringLiteral(" − %1").arg(Nombre(-d.ordonnee))
                            : QStringLiteral(" + %1").arg(Nombre(d.ordonnee));
  }
  // R² always shows four decimals, whatever the precision setting.
  return texte + QStringLiteral("    R² = %1").arg(QString::number(d.r2, 'f', 4));
}

void TEtalonnageDlg::MajDroite() {
  const TDroiteEtalonnage d = Droite();
  DroiteLbl->setText(d.ok ? TexteDroite(d) : QString::fromStdString(d.erreur));
}

void TEtalonnageDlg::MajGraphe() {
  const std::vector<TEtalon> etalons = suivi_.EtalonsMesures();
  const TDroiteEtalonnage d = Droite();
  graphe_.mondeX.unite = Latin1(UniteEdit->text().trimmed()).toStdString();
  graphe_.modeTrace = mtPoints;
  // Every slot is reset before this call's points are placed, so points from an earlier plot do
  // not remain.
  graphe_.pointX.fill(0);
  graphe_.pointY.fill(0);

  // The bounds start at 0, so 0 always lies on both axes; negative absorbances extend the y axis
  // down.
  double cMax = 0, aMin = 0, aMax = 0;
  for (const TEtalon& e : etalons) {
    cMax = std::max(cMax, e.concentration);
    aMin = std::min(aMin, e.absorbance);
    aMax = std::max(aMax, e.absorbance);
  }
  // For example, standards up to c = 2 with A up to 0.5 give axes 0–2.2 and 0–0.55. With no
  // positive value, each maximum defaults to 1.
  if (cMax <= 0) cMax = 1;
  if (aMax <= 0) aMax = 1;
  const double xMax = cMax * kMargeAxes;
  const double yMin = aMin < 0 ? aMin * kMargeAxes : 0;
  const double yMax = aMax * kMargeAxes;
  graphe_.SetBornes(0, yMin, xMax, yMax);

  int slot = 0;
  if (d.ok) {
    // The line is sampled as 121 evenly spaced concentrations from 0 to xMax. Only points inside
    // the y bounds are kept, and slot counts only the kept points.
    for (int i = 0; i <= kPointsDroite; ++i) {
      const double c = xMax * i / kPointsDroite;
      const double a = d.pente * c + d.ordonnee;
      if (a >= graphe_.mondeY.mini && a <= graphe_.mondeY.maxi) graphe_.PlacePoint(slot++, c, a);
    }
  }
  // Crosses while they fit; past that each standard is one point.
  const bool croix = slot + kPointsCroix * static_cast<int>(etalons.size()) <= NbSlots;
  // Arm steps are taken from the bounds SetBornes has just set.
  const double px = (graphe_.mondeX.maxi - graphe_.mondeX.mini) * kPasCroix;
  const double py = (graphe_.mondeY.maxi - graphe_.mondeY.mini) * kPasCroix;
  for (const TEtalon& e : etalons) {
    // The centre point is always placed; the four arms follow only when crosses fit.
    graphe_.PlacePoint(slot++, e.concentration, e.absorbance);
    for (int pas = 1; croix && pas <= kPointsBras; ++pas) {
      graphe_.PlacePoint(slot++, e.concentration - pas * px, e.absorbance);
      graphe_.PlacePoint(slot++, e.concentration + pas * px, e.absorbance);
      graphe_.PlacePoint(slot++, e.concentration, e.absorbance - pas * py);
      graphe_.PlacePoint(slot++, e.concentration, e.absorbance + pas * py);
    }
  }
  TraceBox->update();
}

void TEtalonnageDlg::MajBoutons() {
  const bool libre = suivi_.Libre();
  // Inputs are disabled while a measure runs, and Stop is enabled only then.
  for (QWidget* w : std::initializer_list<QWidget*>{
           LambdaSE, ZeroBtn, LecturesSE, AjouterEtalonBtn, SupprimerEtalonBtn, MesurerEtalonBtn,
           AjouterInconnuBtn, SupprimerInconnuBtn, MesurerInconnuBtn, OuvrirBtn, OrigineRB, OrdonneeRB}) {
    w->setEnabled(libre);
  }
  StopBtn->setEnabled(!libre);
}

void TEtalonnageDlg::Rafraichit() {
  // The headers come first so the tables' titles match the unit; the buttons come last, after all
  // content follows suivi_.
  MajEntetes();
  RemplitEtalons();
  RemplitInconnus();
  MajBlanc();
  MajDroite();
  MajGraphe();
  MajBoutons();
}

// ---- Files, pictures, print and export ----

QString TEtalonnageDlg::Dossier() const {
  // Falls back to the home folder when no folder is remembered or the remembered one has since
  // disappeared.
  return !dossier_.isEmpty() && QDir(dossier_).exists() ? dossier_ : QDir::homePath();
}

void TEtalonnageDlg::RetientDossier(const QString& chemin) {
  dossier_ = QFileInfo(chemin).absolutePath();
}

bool TEtalonnageDlg::EnregistreSous(const QString& chemin) {
  TFichierEtalonnage e;
  // Only the wavelength, unit, model and the standards as EtalonsMesures returns them are saved;
  // unknowns and the blank are not.
  e.lambda = suivi_.Lambda();
  e.unite = UniteEdit->text().trimmed();
  e.modele = Modele();
  e.etalons = suivi_.EtalonsMesures();
  QString erreur;
  if (!EnregistreEtalonnage(chemin, e, erreur)) {
    Message(QStringLiteral("Étalonnage non enregistré : %1").arg(erreur));
    return false;
  }
  RetientDossier(chemin);
  StatutLbl->setText(QStringLiteral("Enregistré : %1").arg(QFileInfo(chemin).fileName()));
  return true;
}

bool TEtalonnageDlg::OuvreFichier(const QString& chemin) {
  // Refused during a measure, because it replaces the standards.
  if (!suivi_.Libre()) return false;
  const QString nom = QFileInfo(chemin).fileName();
  const TLectureEtalonnage lu = OuvreEtalonnage(chemin);
  if (!lu.etalonnage) {
    Message(QStringLiteral("Impossible d'ouvrir « %1 » :\n%2").arg(nom, lu.erreur));
    return false;
  }
  const TFichierEtalonnage& e = *lu.etalonnage;
  // Checked against the range FormActivate set from the instrument's settings.
  if (e.lambda < LambdaSE->minimum() || e.lambda > LambdaSE->maximum()) {
    Message(QStringLiteral("Impossible d'ouvrir « %1 » : %2 nm est hors de la gamme du spectrophotomètre.")
                .arg(nom)
                .arg(e.lambda));
    return false;
  }
  // The user is asked only when measured absorbances would be lost.
  if (suivi_.AbsorbancesMesurees() &&
      !Confirme(QStringLiteral("Remplacer les étalons mesurés par ceux de « %1 » ?").arg(nom)))
    return false;
  suivi_.FixeLambda(e.lambda);
  // The blank of the day the file was made is not this cuvette's.
  suivi_.OublieZero();
  suivi_.etalons.clear();
  for (const TEtalon& t : e.etalons) {
    TLigneEtalon ligne;
    ligne.concentration = t.concentration;
    // Each standard's mean, standard deviation and readings count come from the file, so it shows
    // as already measured.
    ligne.mesure = TMoyenneLectures{t.absorbance, t.ecartType, t.lectures};
    suivi_.etalons.push_back(ligne);
  }
  {
    // The blockers stay in force to the end of this block. Checking OrdonneeRB unchecks OrigineRB,
    // whose toggled signal is still blocked; the single Rafraichit call afterwards updates
    // everything.
    const QSignalBlocker bloqueLambda(LambdaSE);
    LambdaSE->setValue(e.lambda);
    const QSignalBlocker bloqueUnite(UniteEdit);
    UniteEdit->setText(e.unite);
    const QSignalBlocker bloqueModele(OrigineRB);
    OrigineRB->setChecked(e.modele == TModeleDroite::ParOrigine);
    OrdonneeRB->setChecked(e.modele == TModeleDroite::AvecOrdonnee);
  }
  RetientDossier(chemin);
  Rafraichit();
  StatutLbl->setText(QStringLiteral("Étalonnage ouvert : lire le blanc (Zéro) avant de mesurer"));
  return true;
}

bool TEtalonnageDlg::EcritImageSous(const QString& chemin, QSize taille) {
  const std::optional<FormatImage> format = FormatImageDuNom(chemin);
  // The default text covers an unknown suffix; EcritImage may replace it with its own reason.
  QString erreur = QStringLiteral("format inconnu (PNG, SVG ou PDF)");
  // The size is clamped on each side between kCoteMinImage and kCoteMaxImage.
  taille =
      taille.expandedTo(QSize(kCoteMinImage, kCoteMinImage)).boundedTo(QSize(kCoteMaxImage, kCoteMaxImage));
  if (!format || !EcritImage(graphe_, chemin, taille, *format, erreur)) {
    Message(QStringLiteral("Image non écrite : %1").arg(erreur));
    return false;
  }
  RetientDossier(chemin);
  StatutLbl->setText(QStringLiteral("Image écrite : %1").arg(QFileInfo(chemin).fileName()));
  return true;
}

bool TEtalonnageDlg::ImprimeSur(QPrinter& imprimante) {
  // The printout carries a wavelength title plus the line's text or fit error as shown in
  // DroiteLbl.
  if (ImprimeGraphe(graphe_, imprimante, QStringLiteral("Étalonnage à %1 nm").arg(suivi_.Lambda()),
                    DroiteLbl->text()))
    return true;
  Message(QString::fromUtf8(kImpressionImpossible));
  return false;
}

void TEtalonnageDlg::VersMesurialClick() {
  const std::vector<TEtalon> etalons = suivi_.EtalonsMesures();
  // Without measured standards the user is told; without a VersMesurial handler the click silently
  // does nothing.
  if (etalons.empty()) {
    Message(QStringLiteral("Aucun étalon mesuré à envoyer."));
    return;
  }
  if (!VersMesurial) return;
  // c and a outlive the VersMesurial call in this scope, so the export's columns stay valid even
  // if they only refer to these vectors.
  std::vector<double> c;
  std::vector<std::optional<double>> a;
  for (const TEtalon& e : etalons) {
    c.push_back(e.concentration);
    a.emplace_back(e.absorbance);
  }
  SpectreExport s;
  s.nomX = "c";
  s.nomY = "A";
  s.uniteX = Latin1(UniteEdit->text().trimmed());
  // Absorbance is sent with no unit.
  s.uniteY = QByteArray();
  s.colonneX = c;
  s.colonneY = a;
  QString commentaire = QStringLiteral("Étalonnage à %1 nm").arg(suivi_.Lambda());
  if (const TDroiteEtalonnage d = Droite(); d.ok) commentaire += QStringLiteral(" : ") + TexteDroite(d);
  // The export is 8-bit: the minus sign goes as a hyphen.
  s.commentaire = Latin1(commentaire.replace(QChar(0x2212), QLatin1Char('-')));
  VersMesurial(std::move(s));
}
