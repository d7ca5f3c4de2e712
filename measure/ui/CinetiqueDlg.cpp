/*
 * Runs a kinetic measurement: absorbance read at one wavelength at a fixed interval, for a
 * duration or a number of readings, shown as points against time and analysed by an initial slope
 * or a first-order fit. The dialog holds the controls while suivi_ holds the run; the constructor
 * ties suivi_'s clock, scheduling, wait and change callbacks to two QTimers and to this dialog.
 * Readings come back through NouvelleLecture, which plots them; state changes come through Change,
 * which closes a Zéro or a run. Every box shown to the user is reached through a std::function
 * member set here.
 */
#include "measure/ui/CinetiqueDlg.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/ChoixSorties.h"
#include "export/FichierCinetique.h"
#include "export/ImageSpectre.h"
#include "export/Jcamp.h"
#include "graph/QPainterCanvas.h"
#include "graph/TexteMesurial.h"
#include "measure/Affichage.h"
#include "measure/AjustementCinetique.h"
#include "measure/Tables.h"
#include "measure/ui/BoitesTextes.h"
#include "measure/ui/ZoneTrace.h"

namespace {
constexpr double IntervalleParDefautS = 1;
constexpr double DureeParDefautS = 60;
// One week, 604 800 s: the upper bound of every time spin box.
constexpr double DureeMaxiS = 7 * 24 * 3600;
constexpr int NombreParDefaut = 60;
constexpr int DecimalesTemps = 1;
constexpr int ChiffresResultats = 4;
constexpr double MillisecondesParSeconde = 1000;
constexpr double NanosecondesParSeconde = 1e9;
constexpr double SecondesParMinute = 60;
// The slope's default window: the first tenth of the run, or the first
// five readings when they take longer.
constexpr double FractionPente = 0.1;
constexpr std::size_t LecturesPenteMini = 5;
// Room left around the points, as a fraction of their span.
constexpr double MargeAxe = 0.05;
// A flatter series is widened to this span around its centre, so noise on a steady absorbance is
// not stretched over the full height.
constexpr double EtendueAbsMini = 0.1;
// The time axis runs 25 % past the latest reading, so the next readings land inside it without a
// full redraw each time.
constexpr double CroissanceAxeTemps = 1.25;
// Before readings arrive the axis still shows ten intervals, e.g. 0 to 10 s at 1 s.
constexpr int IntervallesVisiblesMini = 10;
constexpr int LargeurTraceMini = 480;
constexpr int HauteurTraceMini = 280;
constexpr char FiltreJcamp[] = "JCAMP-DX (*.jdx *.dx)";
constexpr char FiltreCsv[] = "CSV (*.csv)";

// Four significant digits in %g style: 0.0123456 gives 0.01235 and 123456 gives 1.235e+05.
QString Significatif(double v) {
  return QString::number(v, 'g', ChiffresResultats);
}

// With keyboard tracking off, valueChanged fires when an edit is committed, not on each keystroke,
// so the slope is not recomputed for half-typed times.
QDoubleSpinBox* SpinTemps(QWidget* parent) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setDecimals(DecimalesTemps);
  spin->setRange(0, DureeMaxiS);
  spin->setSuffix(QStringLiteral(" s"));
  spin->setKeyboardTracking(false);
  return spin;
}
}  // namespace

// pilote_ wraps the shared driver with two hooks: the parameter value box read as typed bytes, and
// a way to close the dialog as accepted or rejected.
TCinetiqueDlg::TCinetiqueDlg(TPilote& pilote, std::function<TReglages()> reglages, QWidget* parent)
    : TDialogueMesure(parent),
      reglages_(std::move(reglages)),
      pilote_(
          pilote, [this] { return OctetsSaisis(EditValeur->text()).toStdString(); },
          [this](bool ok) { QDialog::done(ok ? Accepted : Rejected); }),
      suivi_(pilote_) {
  setWindowTitle(QStringLiteral("Cinétique"));
  setModal(true);
  setSizeGripEnabled(true);

  // Horloge counts seconds from the dialog's construction: 1 500 000 000 ns elapsed gives 1.5.
  horloge_.start();
  Horloge = [this] { return static_cast<double>(horloge_.nsecsElapsed()) / NanosecondesParSeconde; };
  minuteurLecture_.setSingleShot(true);
  minuteurLecture_.setTimerType(Qt::PreciseTimer);
  connect(&minuteurLecture_, &QTimer::timeout, this, &TCinetiqueDlg::Echeance);
  // Each reading is scheduled anew on a single-shot timer, and nullopt stops it. The delay is
  // rounded up to whole milliseconds so the timer never fires early: 0.25 s gives 250 ms, 0.0004 s
  // gives 1 ms.
  ProgrammeLecture = [this](std::optional<double> dans) {
    if (!dans) {
      minuteurLecture_.stop();
      return;
    }
    minuteurLecture_.start(static_cast<int>(std::ceil(*dans * MillisecondesParSeconde)));
  };
  minuteurReponse_.setSingleShot(true);
  minuteurReponse_.setInterval(kDelaiReponseLectureMs);
  // Started while suivi_ waits for a reply; its timeout reaches suivi_ as DelaiDepasse only if the
  // dialog is active.
  connect(&minuteurReponse_, &QTimer::timeout, this, [this] {
    if (AssureActive()) suivi_.DelaiDepasse();
  });
  // Cancel declines the Zéro.
  ConfirmeZero = [this] {
    return QMessageBox::information(this, windowTitle(), QStringLiteral("Placer la cuve de blanc puis OK"),
                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  ChoisitFichier = [this](const QString& dossier) {
    return ChoisitEnregistrement(this, QString::fromUtf8(TitreEnregistrer), dossier,
                                 {FiltreJcamp, FiltreCsv});
  };
  ChoisitImage = [this](const QString& dossier) {
    return ChoisitEnregistrement(this, QString::fromUtf8(TitreImage), dossier,
                                 {kFiltrePng, kFiltreSvg, kFiltrePdf});
  };
  ChoisitTaille = [this](QSize initiale) { return DialogueTaille(this, initiale); };
  ChoisitImprimante = [this](QPrinter& imprimante) {
    QPrintDialog dialogue(&imprimante, this);
    return dialogue.exec() == QDialog::Accepted;
  };
  Message = [this](const QString& texte) { QMessageBox::warning(this, windowTitle(), texte); };

  // These look up the dialog's members at call time, so replacing Horloge or ProgrammeLecture
  // after construction still reaches suivi_.
  suivi_.Horloge = [this] { return Horloge(); };
  suivi_.Programme = [this](std::optional<double> dans) { ProgrammeLecture(dans); };
  suivi_.Attente = [this](bool attend) {
    if (attend) {
      minuteurReponse_.start();
    } else {
      minuteurReponse_.stop();
    }
  };
  // Without a LigneDeBase hook suivi_ gets an empty span.
  suivi_.LigneDeBase = [this] { return LigneDeBase ? LigneDeBase() : std::span<const double>(); };
  suivi_.SurLecture = [this](const std::string&) { NouvelleLecture(); };
  // Order matters: a finished Zéro sets its message first, a run that stopped after Démarrer gets
  // FinCourse once, because courseLancee_ is cleared before it, and only then are the controls and
  // status text refreshed to show both.
  suivi_.Change = [this] {
    if (zeroDemande_ && suivi_.EtatCourant() != TSuiviCinetique::Etat::Zero) ZeroFini();
    if (courseLancee_ && !suivi_.EnCours()) {
      courseLancee_ = false;
      FinCourse();
    }
    Rafraichit();
  };

  // Retrace runs before Rafraichit: with the X axis still unnamed, it sets the bounds for an empty
  // series.
  graphe_.modeTrace = mtPoints;
  graphe_.mondeY.nom = "A";
  graphe_.mondeY.unite = "";
  CreeControles();
  Retrace();
  Rafraichit();
}

TCinetiqueDlg::~TCinetiqueDlg() = default;

QWidget* TCinetiqueDlg::CreeEntrees() {
  auto* entrees = new QWidget(this);
  auto* mesure = new QGroupBox(QStringLiteral("Mesure"), entrees);
  LambdaSE = new QSpinBox(mesure);
  LambdaSE->setSuffix(QStringLiteral(" nm"));
  IntervalleSE = new QDoubleSpinBox(mesure);
  IntervalleSE->setDecimals(DecimalesTemps);
  IntervalleSE->setRange(kIntervalleMiniS, kIntervalleMaxiS);
  IntervalleSE->setSingleStep(kIntervalleMiniS);
  IntervalleSE->setValue(IntervalleParDefautS);
  IntervalleSE->setSuffix(QStringLiteral(" s"));
  DureeRB = new QRadioButton(QStringLiteral("Durée"), mesure);
  DureeSE = SpinTemps(mesure);
  DureeSE->setMinimum(0);
  DureeSE->setValue(DureeParDefautS);
  NombreRB = new QRadioButton(QStringLiteral("Nombre de lectures"), mesure);
  NombreSE = new QSpinBox(mesure);
  // Capped at the number of points a JCAMP-DX file can keep.
  NombreSE->setRange(1, static_cast<int>(kPointsMaxJcamp));
  NombreSE->setValue(NombreParDefaut);
  DureeRB->setChecked(true);
  // The group keeps one of Durée and Nombre checked; Rafraichit enables only the box of the
  // checked one.
  auto* groupe = new QButtonGroup(mesure);
  groupe->addButton(DureeRB);
  groupe->addButton(NombreRB);
  auto* grille = new QGridLayout(mesure);
  // The & mnemonic with setBuddy moves the focus to the wavelength box on Alt+L.
  auto* lambdaLbl = new QLabel(QStringLiteral("&Longueur d'onde"), mesure);
  lambdaLbl->setBuddy(LambdaSE);
  grille->addWidget(lambdaLbl, 0, 0);
  grille->addWidget(LambdaSE, 0, 1);
  grille->addWidget(new QLabel(QStringLiteral("Intervalle"), mesure), 1, 0);
  grille->addWidget(IntervalleSE, 1, 1);
  grille->addWidget(DureeRB, 2, 0);
  grille->addWidget(DureeSE, 2, 1);
  grille->addWidget(NombreRB, 3, 0);
  grille->addWidget(NombreSE, 3, 1);

  // The text boxes come from the layout shared with other measuring dialogs; the dialog keeps its
  // own pointers to read them later.
  const TBoitesTextes textes = CreeBoitesTextes(entrees);
  QGroupBox* parametre = textes.parametre;
  QGroupBox* commentaire = textes.commentaire;
  EditNom = textes.nom;
  EditUnite = textes.unite;
  EditValeur = textes.valeur;
  EditTitre = textes.titre;

  BlancLbl = new QLabel(entrees);
  ZeroBtn = new QPushButton(QStringLiteral("&Zéro"), entrees);
  auto* blanc = new QHBoxLayout;
  blanc->addWidget(BlancLbl, 1);
  blanc->addWidget(ZeroBtn);

  auto* pile = new QVBoxLayout(entrees);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->addWidget(mesure);
  pile->addWidget(parametre);
  pile->addWidget(commentaire);
  pile->addLayout(blanc);
  pile->addStretch();
  return entrees;
}

QWidget* TCinetiqueDlg::CreeResultats() {
  auto* resultats = new QGroupBox(QStringLiteral("Résultats"), this);
  T1SE = SpinTemps(resultats);
  T2SE = SpinTemps(resultats);
  PenteLbl = new QLabel(resultats);
  PenteLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  AjusterBtn = new QPushButton(QStringLiteral("A&juster (premier ordre)"), resultats);
  AjustementLbl = new QLabel(resultats);
  AjustementLbl->setWordWrap(true);
  AjustementLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  PenteLbl->setWordWrap(true);
  // The fit's two lines keep their room before any fit is made: the dialog
  // does not grow when the text comes.
  AjustementLbl->setMinimumHeight(2 * AjustementLbl->fontMetrics().lineSpacing());
  // Each result on its own line under its controls: k with its error, t½,
  // A0, A∞ and the RMS do not fit beside a button.
  auto* fenetre = new QHBoxLayout;
  fenetre->addWidget(new QLabel(QStringLiteral("Pente de"), resultats));
  fenetre->addWidget(T1SE);
  fenetre->addWidget(new QLabel(QStringLiteral("à"), resultats));
  fenetre->addWidget(T2SE);
  fenetre->addStretch(1);
  auto* ajustement = new QHBoxLayout;
  ajustement->addWidget(AjusterBtn);
  ajustement->addStretch(1);
  auto* pile = new QVBoxLayout(resultats);
  pile->addLayout(fenetre);
  pile->addWidget(PenteLbl);
  pile->addLayout(ajustement);
  pile->addWidget(AjustementLbl);
  return resultats;
}

void TCinetiqueDlg::CreeControles() {
  Trace = new TZoneTrace(graphe_, QSize(LargeurTraceMini, HauteurTraceMini), this);

  DemarrerBtn = new QPushButton(QStringLiteral("&Démarrer"), this);
  // Démarrer is the default button and the others are not auto-default, so Enter starts a run
  // whichever of them has the focus.
  DemarrerBtn->setDefault(true);
  ArreterBtn = new QPushButton(QStringLiteral("&Arrêter"), this);
  StatutLbl = new QLabel(this);
  StatutLbl->setWordWrap(true);
  EnregistrerBtn = new QPushButton(QStringLiteral("&Enregistrer…"), this);
  MesurialBtn = new QPushButton(QStringLiteral("&Vers Mesurial"), this);
  ImageBtn = new QPushButton(QStringLiteral("&Image…"), this);
  ImprimerBtn = new QPushButton(QStringLiteral("Im&primer…"), this);
  CloseBtn = new QPushButton(QStringLiteral("&Fermer"), this);
  for (QPushButton* bouton : {ArreterBtn, EnregistrerBtn, MesurialBtn, ImageBtn, ImprimerBtn, CloseBtn}) {
    bouton->setAutoDefault(false);
  }

  auto* marche = new QHBoxLayout;
  marche->addWidget(DemarrerBtn);
  marche->addWidget(ArreterBtn);
  auto* gauche = new QVBoxLayout;
  gauche->addWidget(CreeEntrees(), 1);
  gauche->addLayout(marche);
  auto* droite = new QVBoxLayout;
  droite->addWidget(Trace, 1);
  droite->addWidget(StatutLbl);
  droite->addWidget(CreeResultats());
  auto* haut = new QHBoxLayout;
  haut->addLayout(gauche);
  haut->addLayout(droite, 1);
  auto* bas = new QHBoxLayout;
  for (QPushButton* bouton : {EnregistrerBtn, MesurialBtn, ImageBtn, ImprimerBtn}) bas->addWidget(bouton);
  bas->addStretch();
  bas->addWidget(CloseBtn);
  auto* pile = new QVBoxLayout(this);
  pile->addLayout(haut, 1);
  pile->addLayout(bas);

  connect(ZeroBtn, &QPushButton::clicked, this, &TCinetiqueDlg::ZeroBtnClick);
  connect(DemarrerBtn, &QPushButton::clicked, this, &TCinetiqueDlg::DemarrerBtnClick);
  connect(ArreterBtn, &QPushButton::clicked, this, &TCinetiqueDlg::ArreterBtnClick);
  connect(AjusterBtn, &QPushButton::clicked, this, &TCinetiqueDlg::AjusterBtnClick);
  connect(EnregistrerBtn, &QPushButton::clicked, this, &TCinetiqueDlg::EnregistrerBtnClick);
  connect(MesurialBtn, &QPushButton::clicked, this, &TCinetiqueDlg::MesurialBtnClick);
  connect(ImageBtn, &QPushButton::clicked, this, &TCinetiqueDlg::ImageBtnClick);
  connect(ImprimerBtn, &QPushButton::clicked, this, &TCinetiqueDlg::ImprimerBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Settings that change the blank label or the interval warning refresh the controls; the two
  // slope bounds recompute the slope.
  connect(LambdaSE, &QSpinBox::valueChanged, this, [this] { Rafraichit(); });
  connect(IntervalleSE, &QDoubleSpinBox::valueChanged, this, [this] { Rafraichit(); });
  connect(DureeRB, &QRadioButton::toggled, this, [this] { Rafraichit(); });
  connect(T1SE, &QDoubleSpinBox::valueChanged, this, [this] { CalculePente(); });
  connect(T2SE, &QDoubleSpinBox::valueChanged, this, [this] { CalculePente(); });
}

// The blank shown is the one for the box's wavelength, not the last run's, so the label follows
// the spin box before a run starts; with no blank the readings stay raw absorbances.
QString TCinetiqueDlg::TexteBlanc() const {
  const int lambda = LambdaSE->value();
  const TBlancLambda blanc = suivi_.BlancPour(lambda);
  switch (blanc.source) {
    case TSourceBlanc::LigneDeBase:
      return QStringLiteral("Blanc : ligne de base à %1 nm").arg(lambda);
    case TSourceBlanc::LectureZero:
      return QStringLiteral("Blanc : lecture Zéro à %1 nm (%2)")
          .arg(lambda)
          .arg(QString::fromLatin1(TexteAbs(blanc.valeur, reglagesActifs_.Precision)));
    case TSourceBlanc::Aucun:
      break;
  }
  return QStringLiteral("Blanc : aucun (absorbances brutes)");
}

// message_ comes first, then a warning when TPlanningLectures finds the interval shorter than one
// exchange on the link, in which case readings follow each other as fast as the link allows.
QString TCinetiqueDlg::Statut() const {
  QStringList lignes;
  if (!message_.isEmpty()) lignes << message_;
  // The run's interval while it runs, the box's before the next one.
  const bool enCours = suivi_.EnCours();
  const double intervalle = enCours ? suivi_.Parametres().intervalle : IntervalleSE->value();
  const double echange = enCours ? suivi_.Parametres().dureeEchange : (DureeEchange ? DureeEchange() : 0);
  if (TPlanningLectures(intervalle, echange).IntervalleTropCourt()) {
    lignes << QStringLiteral(
                  "Intervalle de %1 s plus court qu'une lecture sur la liaison (%2 s) : "
                  "les lectures se suivent au plus vite")
                  .arg(Significatif(intervalle), Significatif(echange));
  }
  return lignes.join(QLatin1Char('\n'));
}

// Inputs, Zéro and Démarrer work only in the Repos state, so they stay locked during a Zéro
// reading as well as during a run; Arrêter works only while a run is on; the results, exports and
// slope bounds need Repos and at least one reading.
void TCinetiqueDlg::Rafraichit() {
  const bool enCours = suivi_.EnCours();
  const bool repos = suivi_.EtatCourant() == TSuiviCinetique::Etat::Repos;
  for (QWidget* entree : std::initializer_list<QWidget*>{LambdaSE, IntervalleSE, DureeRB, NombreRB, EditNom,
                                                         EditUnite, EditValeur, EditTitre}) {
    entree->setEnabled(repos);
  }
  DureeSE->setEnabled(repos && DureeRB->isChecked());
  NombreSE->setEnabled(repos && NombreRB->isChecked());
  ZeroBtn->setEnabled(repos);
  DemarrerBtn->setEnabled(repos);
  ArreterBtn->setEnabled(enCours);
  const bool serie = repos && !suivi_.Serie().Lectures().empty();
  for (QWidget* bouton : std::initializer_list<QWidget*>{AjusterBtn, EnregistrerBtn, MesurialBtn, ImageBtn,
                                                         ImprimerBtn, T1SE, T2SE}) {
    bouton->setEnabled(serie);
  }
  BlancLbl->setText(TexteBlanc());
  StatutLbl->setText(Statut());
}

void TCinetiqueDlg::FormActivate() {
  // Settings are read again on each activation.
  reglagesActifs_ = reglages_();
  {
    // The blocker keeps the range change, which may clamp the value, from calling Rafraichit
    // before suivi_ has the new settings.
    const QSignalBlocker bloque(LambdaSE);
    LambdaSE->setRange(LambdaDansTable(reglagesActifs_.MiniL), LambdaDansTable(reglagesActifs_.MaxiL));
  }
  suivi_.FormActivate(reglagesActifs_);
  message_.clear();
  Rafraichit();
}

void TCinetiqueDlg::FormClose() {
  suivi_.FormClose();
  // Stopping the response timer here keeps a late timeout from reaching suivi_ after it has been
  // closed.
  minuteurReponse_.stop();
  Rafraichit();
}

void TCinetiqueDlg::DonneeRecue(THandle handle) {
  if (!AssureActive()) return;
  suivi_.DonneeRecue(handle);
}

void TCinetiqueDlg::Echeance() {
  if (AssureActive()) suivi_.Echeance();
}

void TCinetiqueDlg::ArretLiaison() {
  // A cut link is passed on even when the dialog is not active.
  suivi_.Coupe();
}

void TCinetiqueDlg::ZeroBtnClick() {
  if (!AssureActive() || suivi_.EtatCourant() != TSuiviCinetique::Etat::Repos) return;
  if (ConfirmeZero && !ConfirmeZero()) return;
  message_.clear();
  // zeroDemande_ tells Change to call ZeroFini once suivi_ leaves the Zéro state.
  zeroDemande_ = true;
  suivi_.Zero(LambdaSE->value());
  Rafraichit();
}

void TCinetiqueDlg::ZeroFini() {
  zeroDemande_ = false;
  // Only a missing blank reading leaves a message; a good one shows through the blank label that
  // Rafraichit updates.
  if (suivi_.DernierZero() == TSuiviCinetique::IssueZero::Manquante) {
    message_ = QStringLiteral("Lecture du blanc manquante (%1) : blanc inchangé")
                   .arg(VersUnicode(suivi_.PourquoiZeroManquant()));
  }
}

void TCinetiqueDlg::DemarrerBtnClick() {
  if (!AssureActive() || suivi_.EtatCourant() != TSuiviCinetique::Etat::Repos) return;
  TParametresCinetique p;
  p.lambda = LambdaSE->value();
  p.intervalle = IntervalleSE->value();
  if (DureeRB->isChecked()) {
    p.duree = DureeSE->value();
    // The count is duration / interval + 1, a reading at t = 0 and one per interval: 60 s at 1 s
    // makes 61. Above kPointsMaxJcamp the run is refused with a message.
    if (*p.duree / p.intervalle + 1 > static_cast<double>(kPointsMaxJcamp)) {
      message_ = QStringLiteral("Durée trop longue : plus de %1 lectures, ce qu'un fichier ne peut garder")
                     .arg(kPointsMaxJcamp);
      Rafraichit();
      return;
    }
  } else {
    p.nombre = NombreSE->value();
  }
  p.dureeEchange = DureeEchange ? DureeEchange() : 0;
  message_.clear();
  AjustementLbl->clear();
  PenteLbl->clear();
  // A new run draws one reading per slot and in seconds again. courseLancee_ is set before Demarre
  // so that a run ending inside Demarre still reaches FinCourse through Change.
  pas_ = 1;
  minutes_ = false;
  courseLancee_ = true;
  suivi_.Demarre(p);
  // Bounds come after Demarre because BornesPourSerie reads the new run's interval from suivi_.
  BornesPourSerie();
  Retrace();
  Rafraichit();
}

void TCinetiqueDlg::ArreterBtnClick() {
  if (!AssureActive() || !suivi_.EnCours()) return;
  // The end of the run comes back through Change, which calls FinCourse.
  suivi_.Arrete();
}

// pas_ readings share one graph slot and only the first of each is drawn. With NbSlots = N,
// reading N + 1 doubles pas_ to 2, so ranks 0, 2, 4… fill slots 0, 1, 2… A switch to minutes, once
// t passes kSecondesAvantMinutes, or a point outside the axes also forces new bounds and a full
// redraw; otherwise only the new point is placed.
void TCinetiqueDlg::NouvelleLecture() {
  const std::vector<TLectureCinetique>& l = suivi_.Serie().Lectures();
  const std::size_t rang = l.size() - 1;
  const bool enMinutes = l.back().t > kSecondesAvantMinutes;
  if (l.size() > static_cast<std::size_t>(NbSlots) * static_cast<std::size_t>(pas_) ||
      enMinutes != minutes_ || BornesDepassees(l.back())) {
    while (l.size() > static_cast<std::size_t>(NbSlots) * static_cast<std::size_t>(pas_)) pas_ *= 2;
    minutes_ = enMinutes;
    BornesPourSerie();
    Retrace();
  } else {
    PlacePoint(rang);
    Rect zone;
    const int slot = static_cast<int>(rang / static_cast<std::size_t>(pas_));
    // Only a reading that starts its slot is drawn, and only its marker's rectangle is repainted;
    // QRect's two-point form includes both corners, so one is taken off Rect's right and bottom.
    if (rang % static_cast<std::size_t>(pas_) == 0 && graphe_.RectMarque(slot, zone)) {
      Trace->update(QRect(QPoint(zone.left, zone.top), QPoint(zone.right - 1, zone.bottom - 1)));
    }
  }
}

void TCinetiqueDlg::PlacePoint(std::size_t rang) {
  if (rang % static_cast<std::size_t>(pas_) != 0) return;
  const TLectureCinetique& l = suivi_.Serie().Lectures()[rang];
  if (!l.absorbance) return;  // missing: its slot stays empty
  const double x = minutes_ ? l.t / SecondesParMinute : l.t;
  // A reading at t = 0 is given as Tgraphe::PointAZeroNm, so it differs from the 0 that Retrace
  // writes into every cleared slot.
  graphe_.PlacePoint(static_cast<int>(rang / static_cast<std::size_t>(pas_)),
                     x == 0 ? Tgraphe::PointAZeroNm : x, *l.absorbance);
}

bool TCinetiqueDlg::BornesDepassees(const TLectureCinetique& l) const {
  const double x = minutes_ ? l.t / SecondesParMinute : l.t;
  if (x > graphe_.mondeX.maxi) return true;
  // A reading without absorbance can only overflow the time axis.
  return l.absorbance && (*l.absorbance < graphe_.mondeY.mini || *l.absorbance > graphe_.mondeY.maxi);
}

// Time axis: at least ten intervals, or 1.25 times the latest reading, so last t = 20 s gives 25
// s. Absorbance axis: the valid readings' range, widened to 0.1 if flatter, plus 5 % each side:
// 0.30 to 0.32 becomes 0.26 to 0.36, then 0.255 to 0.365. With no valid reading it is -0.055 to
// 0.055.
void TCinetiqueDlg::BornesPourSerie() {
  const std::vector<TLectureCinetique>& lectures = suivi_.Serie().Lectures();
  const double intervalle = suivi_.Parametres().intervalle;
  double tMax = IntervallesVisiblesMini * intervalle;
  double aMin = 0;
  double aMax = 0;
  bool premiere = true;
  for (const TLectureCinetique& l : lectures) {
    tMax = std::max(tMax, l.t * CroissanceAxeTemps);
    if (!l.absorbance) continue;
    aMin = premiere ? *l.absorbance : std::min(aMin, *l.absorbance);
    aMax = premiere ? *l.absorbance : std::max(aMax, *l.absorbance);
    premiere = false;
  }
  if (aMax - aMin < EtendueAbsMini) {
    const double centre = (aMin + aMax) / 2;
    aMin = centre - EtendueAbsMini / 2;
    aMax = centre + EtendueAbsMini / 2;
  }
  const double marge = (aMax - aMin) * MargeAxe;
  // In minutes only the time bound is divided by 60; absorbances keep their scale.
  const double echelle = minutes_ ? SecondesParMinute : 1;
  graphe_.mondeX.nom = "t";
  graphe_.mondeX.unite = minutes_ ? "min" : "s";
  graphe_.SetBornes(0, aMin - marge, tMax / echelle, aMax + marge);
}

// Every slot is cleared and refilled from the whole series; bounds are set here only when the X
// axis has no name yet, and otherwise left to the callers.
void TCinetiqueDlg::Retrace() {
  graphe_.pointX.fill(0);
  graphe_.pointY.fill(0);
  const std::size_t n = suivi_.Serie().Lectures().size();
  for (std::size_t i = 0; i < n; ++i) PlacePoint(i);
  if (graphe_.mondeX.nom.Vue().empty()) BornesPourSerie();
  Trace->update();
}

void TCinetiqueDlg::FinCourse() {
  const int n = static_cast<int>(suivi_.Serie().Lectures().size());
  const int manquantes = n - suivi_.Serie().NbValides();
  // Fin::Aucune leaves the message and the slope window as they were; any other end sets both.
  switch (suivi_.FinCourse()) {
    case TSuiviCinetique::Fin::Terminee:
      message_ = QStringLiteral("Mesure terminée : %1 lectures (%2 manquantes)").arg(n).arg(manquantes);
      break;
    case TSuiviCinetique::Fin::Arretee:
      message_ = QStringLiteral("Mesure arrêtée : %1 lectures gardées").arg(n);
      break;
    case TSuiviCinetique::Fin::LiaisonPerdue:
      message_ = QStringLiteral("Liaison perdue : mesure interrompue, %1 lectures gardées").arg(n);
      break;
    case TSuiviCinetique::Fin::Aucune:
      return;
  }
  FenetrePenteParDefaut();
}

void TCinetiqueDlg::FenetrePenteParDefaut() {
  const std::vector<TLectureCinetique>& l = suivi_.Serie().Lectures();
  if (l.empty()) return;
  // The window ends at the larger of a tenth of the run and the fifth reading's time: 60 readings
  // at 1 s give max(5.9, 4) = 5.9 s; with 3 readings the third reading's time is used.
  const double dixieme = l.back().t * FractionPente;
  const double cinquieme = l[std::min(l.size(), LecturesPenteMini) - 1].t;
  {
    // Both boxes are set under signal blockers so the slope is computed once, just below, and not
    // after each value.
    const QSignalBlocker b1(T1SE);
    const QSignalBlocker b2(T2SE);
    T1SE->setValue(0);
    T2SE->setValue(std::max(dixieme, cinquieme));
  }
  CalculePente();
}

void TCinetiqueDlg::CalculePente() {
  // The slope over the readings between the two times, or PenteInitiale's error text.
  const TPenteInitiale pente = PenteInitiale(suivi_.Serie().Lectures(), T1SE->value(), T2SE->value());
  if (!pente.ok) {
    PenteLbl->setText(QString::fromStdString(pente.erreur));
    return;
  }
  PenteLbl->setText(QStringLiteral("dA/dt = %1 s⁻¹ ± %2 (%3 lectures)")
                        .arg(Significatif(pente.pente), Significatif(pente.ecartType))
                        .arg(pente.points));
}

void TCinetiqueDlg::AjusterBtnClick() {
  if (suivi_.EnCours()) return;
  // The first-order fit uses the whole series, not the slope window.
  const TAjustementPremierOrdre fit = AjustePremierOrdre(suivi_.Serie().Lectures());
  if (!fit.ok) {
    AjustementLbl->setText(QString::fromStdString(fit.erreur));
    return;
  }
  AjustementLbl->setText(QStringLiteral("k = %1 s⁻¹ ± %2, t½ = %3 s\nA0 = %4, A∞ = %5, RMS = %6")
                             .arg(Significatif(fit.k), Significatif(fit.ecartTypeK),
                                  Significatif(fit.demiVie), Significatif(fit.a0), Significatif(fit.aInfini),
                                  Significatif(fit.rmsResidus)));
}

TFichierSpectre TCinetiqueDlg::Faits() const {
  TFichierSpectre faits;
  faits.premier = 1;  // empty: a series keeps no spectrum
  faits.dernier = 0;
  faits.date = QDateTime::currentDateTime();
  faits.proprietaire = NomDuCompte();
  // Provenance runs before the dialog's own fields, so the comment, parameter and precision set
  // below take precedence; the comment is cut to LongueurCommentaireMaxi characters and the value
  // is parsed from the typed bytes.
  if (Provenance) Provenance(faits);
  faits.commentaire = EditTitre->text().left(LongueurCommentaireMaxi);
  faits.nomParam = EditNom->text();
  faits.uniteParam = EditUnite->text();
  faits.valeurParam = TexteVersReel(OctetsSaisis(EditValeur->text()).toStdString());
  faits.precision = reglagesActifs_.Precision;
  return faits;
}

void TCinetiqueDlg::Signale(const QString& texte) const {
  if (Message) Message(texte);
}

bool TCinetiqueDlg::EnregistreSous(const QString& chemin) {
  // The format comes from the file name, and the text format is refused, leaving JCAMP-DX and CSV.
  // The default error covers an unknown name and EnregistreCinetique may replace it; on success
  // the folder is kept for the next file dialog.
  const std::optional<FormatSpectre> format = FormatDuNom(chemin);
  QString erreur = QStringLiteral("format inconnu (JCAMP-DX ou CSV)");
  TFichierCinetique fichier;
  fichier.lambda = suivi_.Serie().Lambda();
  fichier.lectures = suivi_.Serie().Lectures();
  fichier.faits = Faits();
  if (!format || *format == FormatSpectre::Texte || !EnregistreCinetique(chemin, fichier, *format, erreur)) {
    Signale(QStringLiteral("Cinétique non enregistrée : %1").arg(erreur));
    return false;
  }
  dossier_ = QFileInfo(chemin).absolutePath();
  return true;
}

void TCinetiqueDlg::EnregistrerBtnClick() {
  if (suivi_.EnCours() || suivi_.Serie().Lectures().empty() || !ChoisitFichier) return;
  const QString chemin = ChoisitFichier(dossier_);
  // An empty path means the file dialog was cancelled.
  if (!chemin.isEmpty()) EnregistreSous(chemin);
}

// Times always go out in seconds, even when the graph shows minutes, and missing absorbances stay
// as empty values so both columns keep one entry per reading; the caller's x and y are refilled
// too.
SpectreExport TCinetiqueDlg::Export(std::vector<double>& x, std::vector<std::optional<double>>& y) const {
  x.clear();
  y.clear();
  for (const TLectureCinetique& l : suivi_.Serie().Lectures()) {
    x.push_back(l.t);
    y.push_back(l.absorbance);
  }
  const TFichierSpectre faits = Faits();
  SpectreExport s;
  s.commentaire = OctetsSaisis(faits.commentaire);
  s.nomX = "t";
  s.nomY = "A";
  s.uniteX = "s";
  s.colonneX = x;
  s.colonneY = y;
  s.nomParam = OctetsSaisis(faits.nomParam);
  s.uniteParam = OctetsSaisis(faits.uniteParam);
  s.valeurParam = faits.valeurParam;
  s.precision = faits.precision;
  return s;
}

void TCinetiqueDlg::MesurialBtnClick() {
  if (suivi_.EnCours() || suivi_.Serie().Lectures().empty() || !VersMesurial) return;
  std::vector<double> x;
  std::vector<std::optional<double>> y;
  VersMesurial(Export(x, y));
}

bool TCinetiqueDlg::EcritImageSous(const QString& chemin, QSize taille) {
  // PNG, SVG or PDF is chosen from the name; a failure is shown through Message and the folder is
  // kept only on success.
  const std::optional<FormatImage> format = FormatImageDuNom(chemin);
  QString erreur = QStringLiteral("format inconnu (PNG, SVG ou PDF)");
  if (!format || !EcritImage(graphe_, chemin, taille, *format, erreur)) {
    Signale(QStringLiteral("Image non écrite : %1").arg(erreur));
    return false;
  }
  dossier_ = QFileInfo(chemin).absolutePath();
  return true;
}

void TCinetiqueDlg::ImageBtnClick() {
  if (suivi_.Serie().Lectures().empty() || !ChoisitImage) return;
  const QString chemin = ChoisitImage(dossier_);
  if (chemin.isEmpty()) return;
  // ChoisitTaille returning nothing cancels; without that hook the image takes the plot's size.
  const std::optional<QSize> taille = ChoisitTaille ? ChoisitTaille(Trace->size()) : Trace->size();
  if (taille) EcritImageSous(chemin, *taille);
}

bool TCinetiqueDlg::ImprimeSur(QPrinter& imprimante) {
  // The title uses the series' wavelength, which may differ from the box's once the run is over.
  if (ImprimeGraphe(graphe_, imprimante, QStringLiteral("Cinétique à %1 nm").arg(suivi_.Serie().Lambda()),
                    EditTitre->text()))
    return true;
  Signale(QString::fromUtf8(kImpressionImpossible));
  return false;
}

void TCinetiqueDlg::ImprimerBtnClick() {
  if (suivi_.Serie().Lectures().empty() || !ChoisitImprimante) return;
  // High resolution draws at the printer's own resolution rather than the screen's.
  QPrinter imprimante(QPrinter::HighResolution);
  if (ChoisitImprimante(imprimante)) ImprimeSur(imprimante);
}
