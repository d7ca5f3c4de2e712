// "Étalonnage": calibration at one wavelength. Standards of known
// concentration are read, the line A = k·c (+ b) is fitted through them and
// the concentration of unknowns follows from their absorbance. The readings
// go through TSuiviEtalonnage; this dialog shows the tables, the line and
// its plot, and keeps the calibration in files, pictures and the export.
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "export/FormatExport.h"
#include "graph/Graphe.h"
#include "measure/BlancProcedure.h"
#include "measure/SuiviEtalonnage.h"
#include "measure/ui/DialogueMesure.h"
#include "measure/ui/PiloteDialogue.h"

class QPrinter;

// Most readings one measure may average.
inline constexpr int kLecturesParMesureMax = 20;

class TEtalonnageDlg : public TDialogueMesure {
  Q_OBJECT

 public:
  enum class Choix { Enregistrer, Ouvrir, Image };
  enum ColonneEtalon { ColConcentration, ColAbsorbance, ColEcartType, ColLectures };
  enum ColonneInconnu { ColNom, ColAbsorbanceInconnu, ColConcentrationInconnu, ColRemarque };

  // `pilote`: the main window's link and panels; `blanc`: the recorded
  // baseline; `reglages`: the current settings, read at each activation.
  TEtalonnageDlg(TPilote& pilote, TVueBlanc blanc, std::function<TReglages()> reglages,
                 QWidget* parent = nullptr);
  ~TEtalonnageDlg() override;

  // The port's data-trigger event; handles of other dialogs are ignored.
  void DonneeRecue(THandle handle);
  // The reply limit ran out (the timer's end; tests call it directly).
  void DelaiDepasse();

  // λmax of the spectrum on the main window's graph, when it shows one.
  std::function<std::optional<int>()> LambdaMaxGraphe;
  // Whether the baseline was recorded since the instrument was identified:
  // an older one is not used as the blank, as the scan does not use it.
  std::function<bool()> LigneDeBaseFaite;
  // "Vers Mesurial": sends the standards; false when cancelled or failed.
  std::function<bool(SpectreExport)> VersMesurial;
  // The user's answers; tests replace them. A message with OK; a question
  // with OK and Cancel (true: OK); a path (empty: cancelled); a printer
  // (false: cancelled).
  std::function<void(const QString&)> Message;
  std::function<bool(const QString&)> Confirme;
  std::function<QString(Choix choix, const QString& dossier)> ChoisitFichier;
  std::function<bool(QPrinter& imprimante)> ChoisitImprimante;

  const TSuiviEtalonnage& Suivi() const { return suivi_; }
  TDroiteEtalonnage Droite() const;
  const Tgraphe& Graphe() const { return graphe_; }

  void ZeroBtnClick();
  void AjouterEtalonClick();
  void SupprimerEtalonClick();
  void MesurerEtalonClick();
  void AjouterInconnuClick();
  void SupprimerInconnuClick();
  void MesurerInconnuClick();
  void StopBtnClick();
  bool EnregistreSous(const QString& chemin);
  bool OuvreFichier(const QString& chemin);
  bool EcritImageSous(const QString& chemin, QSize taille);
  bool ImprimeSur(QPrinter& imprimante);
  void VersMesurialClick();

  QSpinBox* LambdaSE = nullptr;
  QLabel* BlancLbl = nullptr;
  QPushButton* ZeroBtn = nullptr;
  QSpinBox* LecturesSE = nullptr;
  QLineEdit* UniteEdit = nullptr;
  QTableWidget* EtalonsTbl = nullptr;
  QPushButton* AjouterEtalonBtn = nullptr;
  QPushButton* SupprimerEtalonBtn = nullptr;
  QPushButton* MesurerEtalonBtn = nullptr;
  QRadioButton* OrigineRB = nullptr;
  QRadioButton* OrdonneeRB = nullptr;
  QLabel* DroiteLbl = nullptr;
  QWidget* TraceBox = nullptr;
  QTableWidget* InconnusTbl = nullptr;
  QPushButton* AjouterInconnuBtn = nullptr;
  QPushButton* SupprimerInconnuBtn = nullptr;
  QPushButton* MesurerInconnuBtn = nullptr;
  QPushButton* EnregistrerBtn = nullptr;
  QPushButton* OuvrirBtn = nullptr;
  QPushButton* MesurialBtn = nullptr;
  QPushButton* ImageBtn = nullptr;
  QPushButton* ImprimerBtn = nullptr;
  QPushButton* StopBtn = nullptr;
  QPushButton* FermerBtn = nullptr;
  QLabel* StatutLbl = nullptr;
  QTimer* Delai = nullptr;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void CreeControles();
  QWidget* CreeTableaux();
  void Connecte();
  void Rafraichit();
  void MajEntetes();
  void RemplitEtalons();
  void RemplitInconnus();
  void MajBlanc();
  void MajDroite();
  void MajGraphe();
  void MajBoutons();
  void LambdaChange(int lambda);
  void ConcentrationEditee(QTableWidgetItem* item);
  void NomEdite(QTableWidgetItem* item);
  void FinMesure(const TFinSerie& fin);
  void Mesure(TCibleMesure cible, int ligne);
  TModeleDroite Modele() const;
  QString Dossier() const;
  void RetientDossier(const QString& chemin);
  QString TexteDroite(const TDroiteEtalonnage& d) const;
  QString Nombre(double v) const;

  std::function<TReglages()> reglages_;
  TVueBlanc blanc_;
  TPiloteDialogue pilote_;
  TSuiviEtalonnage suivi_;
  TReglages reglagesCourants_;
  Tgraphe graphe_;
  QString dossier_;
};
