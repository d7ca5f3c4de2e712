// "Étalonnage…" through the real windows, port and protocol against the
// instrument simulator: samples of known concentration are put in the
// cuvette by the simulator's control lines, and the line and the unknowns'
// concentrations must match its model.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/FenetresSimulateur.h"
#include "graph/Graphker.h"
#include "tools/zelor-sim/ModeleSpectre.h"

namespace {

constexpr uint16_t PortDeTest = 47;
constexpr int kLambda = 420;
constexpr int kGraine = 23;
constexpr int kCommandesAvantCoupure = 16;

class EtalonnageBoutEnBout : public FenetresSimulateur {
 protected:
  void Demarre(const std::function<void(TSimOptions&)>& regle = {}) {
    options.rapide = true;
    options.graine = kGraine;
    DemarreSur(PortDeTest, regle);
  }

  // A control line goes on the program's own line, before the requests that
  // follow it. On a line already gone it changes nothing: the program's own
  // next request meets the failure.
  void Controle(const std::string& ligne) {
    try {
      Principale().VoieSerie.WriteString(ligne + "\r");
    } catch (const std::exception&) {
    }
  }

  void Attend(const TEtalonnageDlg& d) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Suivi().Libre(); }, DelaiMesureMs));
  }

  // The sample at concentration `c` in the cuvette, then the chosen row read.
  void MesureA(TEtalonnageDlg& d, QTableWidget* table, QPushButton* mesurer, int ligne, double c) {
    Controle("!CONCENTRATION " + std::to_string(c));
    table->selectRow(ligne);
    mesurer->click();
    Attend(d);
  }
};

TEST_F(EtalonnageBoutEnBout, EtalonsEtInconnusSuiventLeModele) {
  Demarre();
  Blanc(400, 700);
  ASSERT_TRUE(messages.empty());
  Controle("!CUVE SAMPLE");
  const TModeleSpectre modele(options);
  // Beer–Lambert in the model: the sample minus the solvent grows as c.
  const double pente =
      *modele.Absorbance(kLambda, TCuvette::Echantillon, 1) - *modele.Absorbance(kLambda, TCuvette::Blanc);
  ASSERT_GT(pente, 0.1);
  const std::vector<double> etalons = {0.25, 0.5, 1.0, 1.5};
  const std::vector<double> inconnus = {0.8, 2.0};

  // A spectrum on the main window's graph, its highest point at 420 nm:
  // the calibration opens there.
  Tgraphe& g = *Principale().Graphe;
  g.modeTrace = mtCourbe;
  g.premier = 400;
  g.dernier = 450;
  for (int w = g.premier; w <= g.dernier; ++w) g.spectre[w] = 1 - std::abs(w - kLambda) / 100.0;

  TEtalonnageDlg& d = *fenetres->EtalonnageDlg;
  d.Message = [this](const QString& t) { Note(t); };
  Execute(
      d, [&] { Principale().EtalonnageBtnClick(); },
      [&] {
        EXPECT_EQ(d.LambdaSE->value(), kLambda);
        EXPECT_EQ(d.BlancLbl->text(), QStringLiteral("Blanc : ligne de base à 420 nm"));
        d.UniteEdit->setText(QStringLiteral("mmol/L"));
        for (double c : etalons) {
          d.AjouterEtalonBtn->click();
          const int ligne = d.EtalonsTbl->rowCount() - 1;
          d.EtalonsTbl->item(ligne, TEtalonnageDlg::ColConcentration)->setText(QString::number(c));
          MesureA(d, d.EtalonsTbl, d.MesurerEtalonBtn, ligne, c);
        }
        for (std::size_t i = 0; i < inconnus.size(); ++i) {
          d.AjouterInconnuBtn->click();
          MesureA(d, d.InconnusTbl, d.MesurerInconnuBtn, static_cast<int>(i), inconnus[i]);
        }
        CaptureDialogue(d, "etalonnage.png");
        d.FermerBtn->click();
      });
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

  // Three readings a point, each within the noise and the four decimals.
  const double bruit = 4 * options.bruit + 0.0001;
  const TDroiteEtalonnage droite = d.Droite();
  ASSERT_TRUE(droite.ok) << droite.erreur;
  EXPECT_NEAR(droite.pente, pente, 2 * bruit);
  EXPECT_GT(droite.r2, 0.9999);
  ASSERT_EQ(d.Suivi().EtalonsMesures().size(), etalons.size());
  for (const TEtalon& e : d.Suivi().EtalonsMesures()) {
    EXPECT_NEAR(e.absorbance, pente * e.concentration, bruit) << e.concentration;
    EXPECT_EQ(e.lectures, kLecturesParMesureDefaut);
  }
  for (std::size_t i = 0; i < inconnus.size(); ++i) {
    const auto& mesure = d.Suivi().inconnus[i].mesure;
    ASSERT_TRUE(mesure.has_value()) << i;
    const TConcentration c = ConcentrationInconnue(droite, mesure->moyenne);
    EXPECT_NEAR(c.concentration, inconnus[i], 4 * bruit / pente) << i;
    EXPECT_EQ(c.horsGamme, inconnus[i] > etalons.back()) << i;
    EXPECT_EQ(d.InconnusTbl->item(static_cast<int>(i), TEtalonnageDlg::ColRemarque)->text(),
              c.horsGamme ? QString::fromUtf8(kHorsGamme) : QString());
  }
  // Every reading went to the chosen wavelength.
  const std::string recu = Recu();
  EXPECT_NE(recu.find("?GTO420"), std::string::npos);
}

TEST_F(EtalonnageBoutEnBout, LigneInterrompueGardeLesEtalonsMesures) {
  // The line goes away during the third standard's readings: the
  // identification, the status request and the activation's question come
  // first, then a move and three readings a standard.
  Demarre([](TSimOptions& o) { o.deconnecteApres = kCommandesAvantCoupure; });
  Controle("!CUVE SAMPLE");
  TEtalonnageDlg& d = *fenetres->EtalonnageDlg;
  d.Message = [this](const QString& t) { Note(t); };
  Execute(
      d, [&] { Principale().EtalonnageBtnClick(); },
      [&] {
        for (double c : {0.5, 1.0, 1.5}) {
          d.AjouterEtalonBtn->click();
          const int ligne = d.EtalonsTbl->rowCount() - 1;
          d.EtalonsTbl->item(ligne, TEtalonnageDlg::ColConcentration)->setText(QString::number(c));
          MesureA(d, d.EtalonsTbl, d.MesurerEtalonBtn, ligne, c);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, DelaiMesureMs));
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open with what it measured";
        EXPECT_FALSE(d.StopBtn->isEnabled());
        EXPECT_TRUE(d.MesurerEtalonBtn->isEnabled());
        d.FermerBtn->click();
      });
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.front().contains(QStringLiteral("interrompue : mesure arrêtée")))
      << messages.front().toStdString();
  std::vector<double> mesures;
  for (const TEtalon& e : d.Suivi().EtalonsMesures()) mesures.push_back(e.concentration);
  EXPECT_EQ(mesures, (std::vector<double>{0.5, 1.0}));
  EXPECT_FALSE(d.Suivi().etalons[2].mesure);
}

}  // namespace
