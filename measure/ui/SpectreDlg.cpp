/*
 * Scans a spectrum between two wavelength bounds: the dialog holds no scan state of its own but
 * hands every click, bound edit, port event and activation to balayage_, then calls Rafraichit to
 * copy that object's state back onto the widgets. pilote_ gets two callbacks: one reads the
 * parameter value typed in EditValeur as bytes, the other ends the modal dialog as accepted or
 * rejected. The scan object is built on pilote_, so its Stop and Cancel handlers close the dialog
 * through those callbacks. The text boxes for name, unit, value and title come from a shared
 * builder and are read back through the byte accessors.
 */
#include "measure/ui/SpectreDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

#include "graph/TexteMesurial.h"
#include "measure/ui/BoitesTextes.h"

namespace {
constexpr int IncrementBornes = 10;
// The graph's comment line is a short string.

void Reflete(QSpinBox* spin, const TBorne& borne, bool modifiable) {
  // Blocked so that setting the range or value, either of which can change the value, does not
  // fire valueChanged, which would call ChangeDebut/ChangeFin and Rafraichit again from inside
  // Rafraichit.
  const QSignalBlocker bloque(spin);
  spin->setRange(borne.Mini(), borne.Maxi());
  spin->setValue(borne.Valeur());
  spin->setEnabled(modifiable);
}

QSpinBox* SpinBorne(QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  // Arrows move a bound by 10 nm, e.g. 400 to 410.
  spin->setSingleStep(IncrementBornes);
  // Only a finished entry moves the other bound's limit, not every keystroke.
  spin->setKeyboardTracking(false);
  return spin;
}
}  // namespace

// balayage_ is given pilote_ from the same initialiser list, so pilote_ is built before it. The
// first Rafraichit runs before any FormActivate, so the widgets start from the scan object's
// initial state.
TSpectreDlg::TSpectreDlg(TPilote& pilote, TVueSpectre graphe, TVueSpectroBalayage spectro,
                         std::function<TReglages()> reglages, QWidget* parent)
    : TDialogueMesure(parent),
      reglages_(std::move(reglages)),
      pilote_(
          pilote, [this] { return OctetsSaisis(EditValeur->text()).toStdString(); },
          [this](bool ok) { QDialog::done(ok ? Accepted : Rejected); }),
      balayage_(pilote_, graphe, spectro) {
  setWindowTitle(QStringLiteral("Balayage du spectre"));
  setModal(true);
  setFont(QFont(QString::fromLatin1(NomPoliceMesurial)));
  CreeControles();
  Rafraichit();
}

void TSpectreDlg::CreeControles() {
  const TBoitesTextes textes = CreeBoitesTextes(this);
  QGroupBox* parametre = textes.parametre;
  QGroupBox* commentaire = textes.commentaire;
  EditNom = textes.nom;
  EditUnite = textes.unite;
  EditValeur = textes.valeur;
  EditTitre = textes.titre;

  auto* bornes = new QGroupBox(QStringLiteral("Bornes du spectre en nm"), this);
  DebutSE = SpinBorne(bornes);
  FinSE = SpinBorne(bornes);
  auto* ligneBornes = new QHBoxLayout(bornes);
  ligneBornes->addWidget(new QLabel(QStringLiteral("Début:"), bornes));
  ligneBornes->addWidget(DebutSE);
  ligneBornes->addWidget(new QLabel(QStringLiteral("Fin:"), bornes));
  ligneBornes->addWidget(FinSE);

  OKBtn = new QPushButton(QStringLiteral("Mettre la cuve avec l'échantillon puis cliquer ici"), this);
  OKBtn->setDefault(true);
  // The OK button keeps its room when Rafraichit hides it, so the widgets under it do not move up
  // and down during a scan.
  QSizePolicy politique = OKBtn->sizePolicy();
  politique.setRetainSizeWhenHidden(true);
  OKBtn->setSizePolicy(politique);
  CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
  StopBtn = new QPushButton(QStringLiteral("Stop"), this);
  // OK is the only default button, so Enter starts the scan and never triggers Cancel or Stop.
  for (QPushButton* bouton : {CancelBtn, StopBtn}) bouton->setAutoDefault(false);
  StatutLbl = new QLabel(this);
  StatutLbl->setWordWrap(true);

  auto* boutons = new QHBoxLayout;
  boutons->addWidget(StopBtn);
  boutons->addStretch();
  boutons->addWidget(CancelBtn);
  auto* pile = new QVBoxLayout(this);
  pile->addWidget(parametre);
  pile->addWidget(commentaire);
  pile->addWidget(bornes);
  pile->addWidget(OKBtn);
  pile->addWidget(StatutLbl);
  pile->addLayout(boutons);

  connect(OKBtn, &QPushButton::clicked, this, &TSpectreDlg::OKBtnClick);
  connect(StopBtn, &QPushButton::clicked, this, &TSpectreDlg::StopBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TSpectreDlg::CancelBtnClick);
  // A bound change goes to the scan object first, which may move the other bound's limits;
  // Rafraichit then shows the result in both spin boxes.
  connect(DebutSE, &QSpinBox::valueChanged, this, [this](int valeur) {
    balayage_.ChangeDebut(valeur);
    Rafraichit();
  });
  connect(FinSE, &QSpinBox::valueChanged, this, [this](int valeur) {
    balayage_.ChangeFin(valeur);
    Rafraichit();
  });
}

void TSpectreDlg::Rafraichit() {
  OKBtn->setVisible(balayage_.OKBtnVisible());
  // Shown but greyed when the range between the bounds is too small to scan.
  OKBtn->setEnabled(balayage_.GammeSuffisante());
  Reflete(DebutSE, balayage_.DebutSE(), balayage_.BornesModifiables());
  Reflete(FinSE, balayage_.FinSE(), balayage_.BornesModifiables());
  StatutLbl->setText(Statut());
  // An empty status hides the label, so it takes no space.
  StatutLbl->setVisible(!balayage_.Statut().empty());
}

void TSpectreDlg::LimitesInstrument(int miniL, int maxiL) {
  balayage_.LimitesInstrument(miniL, maxiL);
  Rafraichit();
}

// Truncated as characters before the byte conversion, so the limit counts characters of the typed
// title.
QByteArray TSpectreDlg::Commentaire() const {
  return OctetsSaisis(EditTitre->text().left(LongueurCommentaireMaxi));
}

QByteArray TSpectreDlg::NomParam() const {
  return OctetsSaisis(EditNom->text());
}

QByteArray TSpectreDlg::UniteParam() const {
  return OctetsSaisis(EditUnite->text());
}

QString TSpectreDlg::Statut() const {
  return VersUnicode(balayage_.Statut());
}

void TSpectreDlg::FormActivate() {
  balayage_.FormActivate(reglages_());
  Rafraichit();
}

void TSpectreDlg::FormClose() {
  balayage_.FormClose();
  Rafraichit();
}

void TSpectreDlg::DonneeRecue(THandle handle) {
  if (!AssureActive()) return;
  balayage_.DonneeRecue(handle);
  Rafraichit();
}

void TSpectreDlg::OKBtnClick() {
  if (!AssureActive()) return;
  balayage_.OKBtnClick();
  Rafraichit();
}

void TSpectreDlg::StopBtnClick() {
  if (!AssureActive()) return;
  balayage_.StopBtnClick();  // closes through the pilot with the OK result
  Rafraichit();
}

void TSpectreDlg::CancelBtnClick() {
  // Only visibility is checked here, unlike the other handlers, which go through AssureActive.
  if (!isVisible()) return;
  balayage_.CancelBtnClick();  // closes through the pilot with the cancel result
  Rafraichit();
}

// Escape goes through the same path as the Cancel button, so the scan object handles the
// cancellation itself.
void TSpectreDlg::reject() {
  CancelBtnClick();
}

// Closing the window ends a visible dialog as rejected without going through CancelBtnClick; an
// already hidden one is left as it is.
void TSpectreDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  if (isVisible()) QDialog::done(Rejected);  // hiding runs FormClose
}
