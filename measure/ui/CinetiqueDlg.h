// "Cinétique": absorbance against time at one wavelength. The run itself is
// TSuiviCinetique; the dialog holds its inputs, the blank's "Zéro", the plot
// of the readings, the results (initial slope, first-order fit) and the
// series' files, picture, printing and "Vers Mesurial".
#pragma once

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "export/FichierSpectre.h"
#include "export/FormatExport.h"
#include "graph/Graphe.h"
#include "measure/SuiviCinetique.h"
#include "measure/ui/DialogueMesure.h"
#include "measure/ui/PiloteDialogue.h"

class QPrinter;

// Beyond this time the plot's time axis is in minutes.
inline constexpr double kSecondesAvantMinutes = 600;

class TCinetiqueDlg : public TDialogueMesure {
  Q_OBJECT

 public:
  static constexpr const char* TitreEnregistrer = "Enregistrer la cinétique";
  static constexpr const char* TitreImage = "Image de la cinétique";

  // `pilote`: the main window's link, port and panels; `reglages`: the
  // current settings (with the instrument's range), read at each activation.
  TCinetiqueDlg(TPilote& pilote, std::function<TReglages()> reglages, QWidget* parent = nullptr);
  ~TCinetiqueDlg() override;

  // The port's data-trigger event; handles of other dialogs are ignored.
  void DonneeRecue(THandle handle);
  // The line was lost: the run stops, its readings kept, and the dialog says so.
  void ArretLiaison();

  // What the window gives: the recorded baseline's table (empty without
  // one); the time of one reading on the line at its settings (s); the
  // instrument and the date a saved series comes from; the export.
  std::function<std::span<const double>()> LigneDeBase;
  std::function<double()> DureeEchange;
  std::function<void(TFichierSpectre&)> Provenance;
  std::function<bool(SpectreExport)> VersMesurial;

  // The clock and the reading timer (s); tests replace them to drive time.
  std::function<double()> Horloge;
  std::function<void(std::optional<double> dansS)> ProgrammeLecture;
  // The user's answers; tests replace them. "Placer la cuve de blanc puis
  // OK" (false: cancelled); a path (empty: cancelled) for the series or the
  // picture; the picture's size; the printer (false: cancelled); a failure
  // told in a box.
  std::function<bool()> ConfirmeZero;
  std::function<QString(const QString& dossier)> ChoisitFichier;
  std::function<QString(const QString& dossier)> ChoisitImage;
  std::function<std::optional<QSize>(QSize initiale)> ChoisitTaille;
  std::function<bool(QPrinter& imprimante)> ChoisitImprimante;
  std::function<void(const QString& texte)> Message;

  const TSuiviCinetique& Suivi() const { return suivi_; }
  const Tgraphe& Graphe() const { return graphe_; }
  QString Statut() const;
  QString TexteBlanc() const;

  void ZeroBtnClick();
  void DemarrerBtnClick();
  void ArreterBtnClick();
  void AjusterBtnClick();
  void EnregistrerBtnClick();
  void MesurialBtnClick();
  void ImageBtnClick();
  void ImprimerBtnClick();
  // The reading timer ran out.
  void Echeance();

  // The work behind the file buttons, each telling the user of a failure.
  bool EnregistreSous(const QString& chemin);
  bool EcritImageSous(const QString& chemin, QSize taille);
  bool ImprimeSur(QPrinter& imprimante);
  // The series as "Vers Mesurial" sends it; its columns point into `x`
  // and `y`.
  SpectreExport Export(std::vector<double>& x, std::vector<std::optional<double>>& y) const;

  QSpinBox* LambdaSE = nullptr;
  QDoubleSpinBox* IntervalleSE = nullptr;
  QRadioButton* DureeRB = nullptr;
  QDoubleSpinBox* DureeSE = nullptr;
  QRadioButton* NombreRB = nullptr;
  QSpinBox* NombreSE = nullptr;
  QLineEdit* EditNom = nullptr;
  QLineEdit* EditUnite = nullptr;
  QLineEdit* EditValeur = nullptr;
  QLineEdit* EditTitre = nullptr;
  QLabel* BlancLbl = nullptr;
  QPushButton* ZeroBtn = nullptr;
  QPushButton* DemarrerBtn = nullptr;
  QPushButton* ArreterBtn = nullptr;
  QLabel* StatutLbl = nullptr;
  QWidget* Trace = nullptr;
  QDoubleSpinBox* T1SE = nullptr;
  QDoubleSpinBox* T2SE = nullptr;
  QLabel* PenteLbl = nullptr;
  QPushButton* AjusterBtn = nullptr;
  QLabel* AjustementLbl = nullptr;
  QPushButton* EnregistrerBtn = nullptr;
  QPushButton* MesurialBtn = nullptr;
  QPushButton* ImageBtn = nullptr;
  QPushButton* ImprimerBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void CreeControles();
  QWidget* CreeEntrees();
  QWidget* CreeResultats();
  void Rafraichit();
  void NouvelleLecture();
  void Retrace();
  void PlacePoint(std::size_t rang);
  bool BornesDepassees(const TLectureCinetique& l) const;
  void BornesPourSerie();
  void FenetrePenteParDefaut();
  void CalculePente();
  void FinCourse();
  void ZeroFini();
  TFichierSpectre Faits() const;
  void Signale(const QString& texte) const;

  std::function<TReglages()> reglages_;
  TPiloteDialogue pilote_;
  TSuiviCinetique suivi_;
  TReglages reglagesActifs_;
  QElapsedTimer horloge_;
  QTimer minuteurLecture_;
  QTimer minuteurReponse_;
  Tgraphe graphe_;
  int pas_ = 1;           // every pas_-th reading has a point slot
  bool minutes_ = false;  // time axis in minutes
  QString message_;       // the last run's end, a refused blank...
  QString dossier_;
  bool zeroDemande_ = false;   // a "Zéro" is on its way
  bool courseLancee_ = false;  // a run started whose end is not yet told
};
