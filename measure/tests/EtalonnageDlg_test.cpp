/*
 * Tests of TEtalonnageDlg through EtalonnageBanc, whose TFauxPilote answers each read with the
 * absorbance of the Cuve (fond + pente × concentration) or a forced reply. The dialog's message,
 * confirmation and graph-maximum hooks are captured in the bench. MesureEtalon and MesureInconnu
 * select a row, click measure and pump the replies. The tests cover choosing the wavelength, the
 * blank label, the line and the unknowns' concentrations, missing readings and timeouts, refused
 * lines, asking before clearing on a wavelength change, saving and opening, images and printing,
 * closing mid-measure and a line that has already failed.
 */
#include "measure/ui/EtalonnageDlg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <array>
#include <memory>

#include "export/FichierEtalonnage.h"
#include "measure/Tables.h"
#include "measure/tests/FauxPilote.h"
#include "measure/tests/OutilsDialogue.h"

namespace {

// The sample in the cuvette: its absorbance is `pente` per unit of
// concentration, plus what the blank cuvette reads.
struct Cuve {
  double concentration = 0;
  // Matches the slope 0.25 that StandardsGiveTheLineAndUnknownsTheirConcentration expects once the
  // background is removed by Zero.
  double pente = 0.25;
  double fond = 0.02;
  // Checked first by the read hook, so any non-empty text replaces the computed absorbance.
  std::string force;  // a reply that replaces the reading ("UNDER"...)
};

struct EtalonnageBanc {
  EtalonnageBanc() {
    reglages.MiniL = 190;
    reglages.MaxiL = 1100;
    reglages.Precision = 6;
    pilote.lambdaInitial = 500;
    // std::to_string writes six decimals: at concentration 2, 0.02 + 0.25 × 2 gives "0.520000".
    pilote.lecture = [this](int) {
      if (!cuve.force.empty()) return cuve.force;
      return std::to_string(cuve.fond + cuve.pente * cuve.concentration);
    };
    ligneDeBase.fill(ValeurIndefinie);
    // Built after the fields it is given are set and the baseline filled; the tests later change
    // `ligneDeBase` and expect the dialog to see it.
    dlg = std::make_unique<TEtalonnageDlg>(pilote, TVueBlanc{blancDebut, blancFin, ligneDeBase},
                                           [this] { return reglages; });
    dlg->Message = [this](const QString& t) { messages.push_back(t); };
    dlg->Confirme = [this](const QString& t) {
      questions.push_back(t);
      return reponse;
    };
    // An empty value stands for no spectrum on the graph.
    dlg->LambdaMaxGraphe = [this] { return lambdaMax; };
  }

  // The replies, then what the dialog left to the event loop.
  void Pompe() {
    pilote.Pompe(*dlg);
    QCoreApplication::processEvents();
  }

  // Returns the new row, the table's last, after typing the concentration into its cell.
  int AjouteEtalon(const QString& concentration) {
    dlg->AjouterEtalonBtn->click();
    const int ligne = dlg->EtalonsTbl->rowCount() - 1;
    dlg->EtalonsTbl->item(ligne, TEtalonnageDlg::ColConcentration)->setText(concentration);
    return ligne;
  }

  void MesureEtalon(int ligne, double c) {
    cuve.concentration = c;
    dlg->EtalonsTbl->selectRow(ligne);
    dlg->MesurerEtalonBtn->click();
    Pompe();
  }

  void MesureInconnu(int ligne, double c) {
    cuve.concentration = c;
    dlg->InconnusTbl->selectRow(ligne);
    dlg->MesurerInconnuBtn->click();
    Pompe();
  }

  // The cell must exist; a row or column without an item would dereference null.
  QString Texte(QTableWidget* t, int ligne, int colonne) const { return t->item(ligne, colonne)->text(); }

  TFauxPilote pilote;
  TReglages reglages;
  Cuve cuve;
  int blancDebut = 400;
  int blancFin = 800;
  std::array<double, NbCases> ligneDeBase{};
  std::optional<int> lambdaMax = 520;
  bool reponse = true;
  std::vector<QString> messages, questions;
  std::unique_ptr<TEtalonnageDlg> dlg;
};

// The first opening, with λmax 430, sets the previous wavelength. Without a spectrum that 430
// stays; 1050 is clamped to LambdaMaxTable, and 250 rises to the 300 minimum. The range is the
// instrument's, capped by the table.
TEST(EtalonnageDlgTest, WavelengthFromTheGraphsMaximumWithinTheInstrument) {
  struct Cas {
    const char* nom;
    int miniL, maxiL;
    std::optional<int> lambdaMax;
    int attendue;
  };
  const std::vector<Cas> cas = {
      {"lambda max", 190, 1100, 520, 520},
      {"sans spectre : la derniere", 190, 1100, std::nullopt, 430},
      {"au-dela de la table", 190, 1100, 1050, LambdaMaxTable},
      {"sous la gamme", 300, 900, 250, 300},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EtalonnageBanc b;
    b.reglages.MiniL = c.miniL;
    b.reglages.MaxiL = c.maxiL;
    b.lambdaMax = 430;
    Ouvre(*b.dlg);
    b.dlg->FermerBtn->click();
    b.lambdaMax = c.lambdaMax;
    Ouvre(*b.dlg);
    EXPECT_EQ(b.dlg->LambdaSE->value(), c.attendue);
    EXPECT_EQ(b.dlg->Suivi().Lambda(), c.attendue);
    EXPECT_EQ(b.dlg->LambdaSE->minimum(), c.miniL);
    EXPECT_EQ(b.dlg->LambdaSE->maximum(), std::min(c.maxiL, LambdaMaxTable));
  }
}

// The label must name each blank source in turn: none, then the baseline once LigneDeBaseFaite is
// true, then the Zero reading.
TEST(EtalonnageDlgTest, BlankLabelFollowsItsSource) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  EXPECT_EQ(b.dlg->BlancLbl->text(), QStringLiteral("Blanc : aucun (absorbances brutes)"));
  b.ligneDeBase[520] = 0.03;
  b.ligneDeBase[600] = 0.02;
  // A baseline kept from before the instrument was last identified is not
  // the blank: the scan would not use it either.
  bool faite = false;
  b.dlg->LigneDeBaseFaite = [&faite] { return faite; };
  b.dlg->FermerBtn->click();
  Ouvre(*b.dlg);
  EXPECT_EQ(b.dlg->BlancLbl->text(), QStringLiteral("Blanc : aucun (absorbances brutes)"));
  faite = true;
  b.dlg->FermerBtn->click();
  Ouvre(*b.dlg);
  EXPECT_EQ(b.dlg->BlancLbl->text(), QStringLiteral("Blanc : ligne de base à 520 nm"));

  b.reponse = false;
  b.dlg->ZeroBtn->click();
  EXPECT_EQ(b.questions.back(), QStringLiteral("Placer la cuve de blanc puis OK"));
  EXPECT_EQ(Compte(b.pilote.journal, "ABS"), 0) << "cancelled: nothing read";

  b.reponse = true;
  b.cuve.fond = 0.0412;
  b.dlg->ZeroBtn->click();
  b.Pompe();
  // An accepted Zero sends one read per reading of a measure.
  EXPECT_EQ(Compte(b.pilote.journal, "ABS"), kLecturesParMesureDefaut);
  EXPECT_EQ(b.dlg->BlancLbl->text(), QStringLiteral("Blanc : lecture Zéro à 520 nm (A=0.0412)"));

  // The reading belongs to its wavelength.
  b.dlg->LambdaSE->setValue(600);
  EXPECT_EQ(b.dlg->BlancLbl->text(), QStringLiteral("Blanc : ligne de base à 600 nm"));
}

// Zero reads the 0.05 background, so standards read exactly 0.25·c: c = 4 gives 1.
TEST(EtalonnageDlgTest, StandardsGiveTheLineAndUnknownsTheirConcentration) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  b.cuve.fond = 0.05;
  b.dlg->ZeroBtn->click();
  b.Pompe();
  b.dlg->UniteEdit->setText(QStringLiteral("mg/L"));
  const std::vector<double> concentrations = {1, 2, 4, 8};
  for (double c : concentrations) b.MesureEtalon(b.AjouteEtalon(QString::number(c).replace('.', ',')), c);
  const TDroiteEtalonnage d = b.dlg->Droite();
  ASSERT_TRUE(d.ok) << d.erreur;
  EXPECT_NEAR(d.pente, 0.25, 1e-6);
  EXPECT_NEAR(d.r2, 1, 1e-9);
  EXPECT_TRUE(b.dlg->DroiteLbl->text().startsWith(QStringLiteral("A = 0.25 × c")))
      << b.dlg->DroiteLbl->text().toStdString();
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, 2, TEtalonnageDlg::ColAbsorbance), QStringLiteral("1"));
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, 2, TEtalonnageDlg::ColLectures), QStringLiteral("3"));
  EXPECT_EQ(b.dlg->Graphe().modeTrace, mtPoints);
  EXPECT_EQ(b.dlg->Graphe().mondeX.unite.Texte(), "mg/L");
  EXPECT_EQ(b.dlg->EtalonsTbl->horizontalHeaderItem(TEtalonnageDlg::ColConcentration)->text(),
            QStringLiteral("Concentration (mg/L)"));

  b.dlg->AjouterInconnuBtn->click();
  b.dlg->AjouterInconnuBtn->click();
  b.dlg->InconnusTbl->item(1, TEtalonnageDlg::ColNom)->setText(QStringLiteral("Eau du puits"));
  // c = 3 reads 0.75, which gives back 3; c = 10 reads 2.5, above the largest standard (8), so it
  // is marked out of range.
  b.MesureInconnu(0, 3);
  b.MesureInconnu(1, 10);
  EXPECT_EQ(b.Texte(b.dlg->InconnusTbl, 0, TEtalonnageDlg::ColConcentrationInconnu), QStringLiteral("3"));
  EXPECT_EQ(b.Texte(b.dlg->InconnusTbl, 0, TEtalonnageDlg::ColRemarque), QString());
  EXPECT_EQ(b.Texte(b.dlg->InconnusTbl, 1, TEtalonnageDlg::ColConcentrationInconnu), QStringLiteral("10"));
  EXPECT_EQ(b.Texte(b.dlg->InconnusTbl, 1, TEtalonnageDlg::ColRemarque), QString::fromUtf8(kHorsGamme));
  EXPECT_EQ(b.dlg->Suivi().inconnus[1].nom, "Eau du puits");

  // Re-measuring a standard replaces its value, and the unknowns follow
  // the new line.
  b.MesureEtalon(3, 10);
  EXPECT_GT(b.dlg->Droite().pente, 0.25);
  EXPECT_NE(b.Texte(b.dlg->InconnusTbl, 0, TEtalonnageDlg::ColConcentrationInconnu), QStringLiteral("3"));

  // Export of the standards.
  std::optional<SpectreExport> envoye;
  std::vector<double> x;
  std::vector<std::optional<double>> y;
  b.dlg->VersMesurial = [&](SpectreExport s) {
    x.assign(s.colonneX.begin(), s.colonneX.end());
    y.assign(s.colonneY.begin(), s.colonneY.end());
    envoye = std::move(s);
    return true;
  };
  b.dlg->MesurialBtn->click();
  ASSERT_TRUE(envoye.has_value());
  EXPECT_EQ(envoye->nomX, "c");
  EXPECT_EQ(envoye->nomY, "A");
  EXPECT_EQ(envoye->uniteX, "mg/L");
  EXPECT_TRUE(envoye->commentaire.startsWith("\xc9talonnage \xe0 520 nm"))
      << envoye->commentaire.toStdString();
  // Only the measured standards are exported, with the typed concentrations as X.
  EXPECT_EQ(x, concentrations);
  ASSERT_EQ(y.size(), 4u);
  EXPECT_NEAR(*y[0], 0.25, 1e-6);
}

TEST(EtalonnageDlgTest, MissingReadingsAreLeftOutAndCounted) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  const int ligne = b.AjouteEtalon(QStringLiteral("2"));
  int appel = 0;
  // The second of the three reads is OVER: the two others give 0.52 and the missing one is
  // counted.
  b.pilote.lecture = [&](int) { return ++appel == 2 ? std::string("OVER") : std::string("0.52"); };
  b.MesureEtalon(ligne, 2);
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, ligne, TEtalonnageDlg::ColAbsorbance), QStringLiteral("0.52"));
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, ligne, TEtalonnageDlg::ColLectures),
            QStringLiteral("2 (1 manquante(s))"));
  EXPECT_TRUE(b.messages.empty());

  // All missing: the row keeps its value and the user is told why.
  b.pilote.lecture = [](int) { return std::string("UNDER"); };
  b.MesureEtalon(ligne, 2);
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_EQ(b.messages[0], QStringLiteral("Aucune lecture valable (UNDER) : la ligne reste inchangée."));
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, ligne, TEtalonnageDlg::ColAbsorbance), QStringLiteral("0.52"));

  // No answer at all: the limit ends each reading.
  b.pilote.lecture = [](int) { return std::string("0.3"); };
  b.dlg->MesurerEtalonBtn->click();
  // Dropping the queued replies means none ever arrives; each DelaiDepasse call stands for the
  // time limit ending one reading.
  b.pilote.evenements.clear();
  for (int i = 0; i < kLecturesParMesureDefaut; ++i) {
    EXPECT_TRUE(b.dlg->Delai->isActive());
    b.dlg->DelaiDepasse();
    b.pilote.evenements.clear();
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(b.dlg->Suivi().Libre());
  EXPECT_FALSE(b.dlg->Delai->isActive());
  ASSERT_EQ(b.messages.size(), 2u);
  EXPECT_EQ(b.messages[1],
            QStringLiteral("Aucune lecture valable (pas de réponse) : la ligne reste inchangée."));
}

// Each case leaves no usable line. An absorbance of −1 means the standard is not measured, and
// "abc" gives no concentration. Measuring an unknown is then refused with the same reason and
// sends nothing, so the reads counted are only those of the measured standards.
TEST(EtalonnageDlgTest, LineRefusedAndUnknownsWaitForIt) {
  struct Cas {
    const char* nom;
    std::vector<std::pair<const char*, double>> etalons;  // typed concentration, absorbance read
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {"aucun", {}, "Il faut des étalons à au moins deux concentrations différentes."},
      {"une concentration",
       {{"1", 0.2}, {"1", 0.21}},
       "Il faut des étalons à au moins deux concentrations différentes."},
      {"pente nulle",
       {{"1", 0}, {"2", 0}},
       "La pente de la droite d'étalonnage est nulle : elle ne donne aucune concentration."},
      {"non mesure",
       {{"1", -1}, {"2", 0.4}},
       "Il faut des étalons à au moins deux concentrations différentes."},
      {"concentration illisible",
       {{"abc", 0.2}, {"2", 0.4}},
       "Il faut des étalons à au moins deux concentrations différentes."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EtalonnageBanc b;
    Ouvre(*b.dlg);
    b.cuve.fond = 0;
    b.cuve.pente = 1;
    for (const auto& [texte, a] : c.etalons) {
      const int ligne = b.AjouteEtalon(QString::fromUtf8(texte));
      if (a >= 0) b.MesureEtalon(ligne, a);
    }
    EXPECT_FALSE(b.dlg->Droite().ok);
    EXPECT_EQ(b.dlg->DroiteLbl->text(), QString::fromStdString(c.erreur));
    b.dlg->AjouterInconnuBtn->click();
    b.dlg->MesurerInconnuBtn->click();
    ASSERT_FALSE(b.messages.empty());
    EXPECT_EQ(b.messages.back(),
              QStringLiteral("Pas de droite d'étalonnage : ") + QString::fromStdString(c.erreur));
    EXPECT_EQ(Compte(b.pilote.journal, "ABS"),
              static_cast<long>(
                  std::count_if(c.etalons.begin(), c.etalons.end(), [](auto& e) { return e.second >= 0; })) *
                  kLecturesParMesureDefaut);
  }
}

// Refusing keeps 520 nm and the absorbances; accepting moves to 600 nm and clears the absorbances
// but keeps the typed concentrations.
TEST(EtalonnageDlgTest, ChangingTheWavelengthAsksBeforeClearingTheAbsorbances) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  b.MesureEtalon(b.AjouteEtalon(QStringLiteral("1")), 1);
  ASSERT_TRUE(b.dlg->Suivi().AbsorbancesMesurees());

  b.reponse = false;
  b.dlg->LambdaSE->setValue(600);
  EXPECT_EQ(b.questions.size(), 1u);
  EXPECT_EQ(b.dlg->LambdaSE->value(), 520) << "refused: the wavelength stays";
  EXPECT_TRUE(b.dlg->Suivi().AbsorbancesMesurees());

  b.reponse = true;
  b.dlg->LambdaSE->setValue(600);
  EXPECT_EQ(b.dlg->Suivi().Lambda(), 600);
  EXPECT_FALSE(b.dlg->Suivi().AbsorbancesMesurees());
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, 0, TEtalonnageDlg::ColConcentration), QStringLiteral("1"));
  EXPECT_EQ(b.Texte(b.dlg->EtalonsTbl, 0, TEtalonnageDlg::ColAbsorbance), QString());
  b.MesureEtalon(0, 1);
  EXPECT_EQ(b.pilote.gotos.back(), 600);
}

TEST(EtalonnageDlgTest, SavedCalibrationOpensAgainWithoutItsBlank) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath(QStringLiteral("etalonnage.csv"));
  std::vector<TEtalon> enregistres;
  {
    EtalonnageBanc b;
    Ouvre(*b.dlg);
    b.dlg->UniteEdit->setText(QStringLiteral("mol/L"));
    b.dlg->OrdonneeRB->setChecked(true);
    for (double c : {0.5, 1.0, 1.5}) b.MesureEtalon(b.AjouteEtalon(QString::number(c)), c);
    // An unmeasured row is not saved, so the file holds 3 standards.
    b.AjouteEtalon(QStringLiteral("3"));  // never measured: not a standard of the file
    b.dlg->ChoisitFichier = [&](TEtalonnageDlg::Choix choix, const QString&) {
      EXPECT_EQ(choix, TEtalonnageDlg::Choix::Enregistrer);
      return chemin;
    };
    b.dlg->EnregistrerBtn->click();
    EXPECT_TRUE(b.messages.empty());
    enregistres = b.dlg->Suivi().EtalonsMesures();
  }
  const TLectureEtalonnage lu = OuvreEtalonnage(chemin);
  ASSERT_TRUE(lu.etalonnage.has_value()) << lu.erreur.toStdString();
  EXPECT_EQ(lu.etalonnage->lambda, 520);
  EXPECT_EQ(lu.etalonnage->etalons.size(), 3u);

  EtalonnageBanc b;
  b.ligneDeBase[520] = 0.01;
  Ouvre(*b.dlg);
  // A Zero reading taken before opening is discarded: after opening, the blank is the baseline
  // again and the status asks for a new Zero.
  b.cuve.fond = 0.5;
  b.dlg->ZeroBtn->click();
  b.Pompe();
  b.dlg->ChoisitFichier = [&](TEtalonnageDlg::Choix, const QString&) { return chemin; };
  b.dlg->OuvrirBtn->click();
  EXPECT_TRUE(b.messages.empty());
  EXPECT_EQ(b.dlg->LambdaSE->value(), 520);
  EXPECT_EQ(b.dlg->UniteEdit->text(), QStringLiteral("mol/L"));
  EXPECT_TRUE(b.dlg->OrdonneeRB->isChecked());
  EXPECT_EQ(b.dlg->StatutLbl->text(),
            QStringLiteral("Étalonnage ouvert : lire le blanc (Zéro) avant de mesurer"));
  EXPECT_EQ(b.dlg->Suivi().Blanc().source, TSourceBlanc::LigneDeBase)
      << "the Zéro reading of another day is gone";
  const std::vector<TEtalon> ouverts = b.dlg->Suivi().EtalonsMesures();
  ASSERT_EQ(ouverts.size(), enregistres.size());
  for (std::size_t i = 0; i < ouverts.size(); ++i) {
    EXPECT_EQ(ouverts[i].concentration, enregistres[i].concentration);
    EXPECT_EQ(ouverts[i].absorbance, enregistres[i].absorbance);
  }
  EXPECT_TRUE(b.dlg->Droite().ok);

  // A file that is not a calibration changes nothing.
  QFile autre(dossier.filePath(QStringLiteral("autre.csv")));
  ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
  autre.write("temps_s,absorbance\r\n0,1\r\n");
  autre.close();
  EXPECT_FALSE(b.dlg->OuvreFichier(autre.fileName()));
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_TRUE(b.messages[0].startsWith(QStringLiteral("Impossible d'ouvrir « autre.csv »")))
      << b.messages[0].toStdString();
  EXPECT_EQ(b.dlg->Suivi().etalons.size(), 3u);
}

TEST(EtalonnageDlgTest, PictureOfThePlot) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  for (double c : {1.0, 2.0}) b.MesureEtalon(b.AjouteEtalon(QString::number(c)), c);
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath(QStringLiteral("trace.png"));
  // The PNG is written at the requested 400×300 size; the .bmp path is refused with a message.
  ASSERT_TRUE(b.dlg->EcritImageSous(chemin, QSize(400, 300)));
  const QImage image(chemin);
  EXPECT_EQ(image.size(), QSize(400, 300));
  EXPECT_FALSE(b.dlg->EcritImageSous(dossier.filePath(QStringLiteral("trace.bmp")), QSize(400, 300)));
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_TRUE(b.messages[0].startsWith(QStringLiteral("Image non écrite"))) << b.messages[0].toStdString();

  // The printed page, through a PDF printer.
  const QString pdf = dossier.filePath(QStringLiteral("page.pdf"));
  // The printer hook points the page to a PDF file, so printing can be checked by the file's
  // header.
  b.dlg->ChoisitImprimante = [&](QPrinter& imprimante) {
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(pdf);
    return true;
  };
  b.dlg->ImprimerBtn->click();
  QFile page(pdf);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.read(5).startsWith("%PDF"));
}

// Closing while a read is pending leaves no trigger active; replies pumped afterwards change
// nothing, and the reopened dialog has no absorbance and is ready to measure.
TEST(EtalonnageDlgTest, ClosingDuringAMeasureDropsIt) {
  EtalonnageBanc b;
  Ouvre(*b.dlg);
  const int ligne = b.AjouteEtalon(QStringLiteral("1"));
  b.dlg->EtalonsTbl->selectRow(ligne);
  b.dlg->MesurerEtalonBtn->click();
  EXPECT_TRUE(b.dlg->StopBtn->isEnabled());
  EXPECT_FALSE(b.dlg->MesurerEtalonBtn->isEnabled());
  b.dlg->FermerBtn->click();
  EXPECT_TRUE(b.pilote.actifs.empty());
  b.Pompe();
  Ouvre(*b.dlg);
  EXPECT_FALSE(b.dlg->Suivi().AbsorbancesMesurees());
  EXPECT_TRUE(b.dlg->MesurerEtalonBtn->isEnabled());
  EXPECT_FALSE(b.dlg->StopBtn->isEnabled());
}

// A port whose triggers cannot be set: the line has already failed.
struct PiloteSansTrigger : TFauxPilote {
  // Returns 0 for every trigger, the way a line that has already failed answers.
  THandle AddMatchTrigger(char) override { return 0; }
};

// A bench of its own because the dialog needs PiloteSansTrigger. The measure ends at once with the
// line-failure status and no message box.
TEST(EtalonnageDlgTest, LineAlreadyFailedEndsTheMeasureAtOnce) {
  PiloteSansTrigger pilote;
  pilote.lambdaInitial = 500;
  TReglages reglages;
  reglages.MiniL = 190;
  reglages.MaxiL = 1100;
  int debut = 400, fin = 800;
  std::array<double, NbCases> ligneDeBase{};
  ligneDeBase.fill(ValeurIndefinie);
  TEtalonnageDlg dlg(pilote, TVueBlanc{debut, fin, ligneDeBase}, [&] { return reglages; });
  std::vector<QString> messages;
  dlg.Message = [&](const QString& t) { messages.push_back(t); };
  Ouvre(dlg);
  dlg.AjouterEtalonBtn->click();
  dlg.EtalonsTbl->selectRow(0);
  dlg.MesurerEtalonBtn->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg.Suivi().Libre());
  EXPECT_TRUE(dlg.MesurerEtalonBtn->isEnabled());
  EXPECT_FALSE(dlg.StopBtn->isEnabled());
  EXPECT_EQ(dlg.StatutLbl->text(),
            QStringLiteral("Mesure interrompue : le spectrophotomètre ne répond plus"));
  EXPECT_TRUE(messages.empty()) << "the main window tells about the line";
}

}  // namespace
