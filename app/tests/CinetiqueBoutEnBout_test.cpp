// A kinetics run through the real windows, port and protocol against the
// simulator's first-order reaction, with the line paced as a real one.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Fenetres.h"
#include "app/tests/FenetresSimulateur.h"
#include "export/FichierCinetique.h"
#include "measure/AjustementCinetique.h"
#include "tools/zelor-sim/Simulateur.h"

namespace {

constexpr uint16_t PortDeTest = 47;
// Rate constant of the simulator's first-order reaction; the fit below must find it within three
// of its own standard deviations.
constexpr double KReaction = 0.2;  // per second
constexpr int LambdaCinetique = 420;
constexpr int Lectures = 14;
constexpr double Intervalle = 0.5;  // s
// How far the median interval between stamps may be from the one asked.
constexpr double EcartIntervalleRelatif = 0.03;
// Generous bounds on the whole run's span, only to catch a schedule gone wrong.
constexpr double DureeMiniS = (Lectures - 1) * Intervalle * 0.9;
// With 14 readings 0.5 s apart the span is 6.5 s, so the last stamp must fall between 5.85 s and
// 19.5 s.
constexpr double DureeMaxiS = (Lectures - 1) * Intervalle * 3;

class CinetiqueBoutEnBout : public FenetresSimulateur {
 protected:
  void Demarre() {
    // Paced at line speed so that the stamps measure the real schedule of requests and not a
    // simulator that answers at once.
    DemarreSur(PortDeTest, [](TSimOptions& o) {
      o.rapide = false;  // 9600-baud pacing and motor time
      o.graine = 5;
      o.cuvette = TCuvette::Echantillon;
      o.reaction = TReaction{KReaction, 0};
    });
  }
};

TEST_F(CinetiqueBoutEnBout, LecturesAuRythmeDemandeEtConstanteDuSimulateur) {
  Demarre();
  ASSERT_TRUE(Principale().CinetiqueAction->isEnabled());
  TCinetiqueDlg& d = *fenetres->CinetiqueDlg;
  const QString chemin = dossier.filePath("cinetique.jdx");
  bool fini = false;
  bool enregistre = false;
  Execute(
      d, [&] { Principale().CinetiqueBtnClick(); },
      [&] {
        d.LambdaSE->setValue(LambdaCinetique);
        d.IntervalleSE->setValue(Intervalle);
        d.NombreRB->setChecked(true);
        d.NombreSE->setValue(Lectures);
        d.EditTitre->setText(QStringLiteral("décoloration"));
        d.DemarrerBtn->click();
        // Waits up to DelaiMesureMs for the run to end; fitting, saving and closing then happen
        // while the dialog is still open.
        fini = QTest::qWaitFor([&] { return !d.Suivi().EnCours(); }, DelaiMesureMs);
        d.AjusterBtn->click();
        enregistre = d.EnregistreSous(chemin);
        CaptureDialogue(d, "cinetique.png");
        d.CloseBtn->click();
      });
  ASSERT_TRUE(fini);
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
  EXPECT_EQ(d.Suivi().FinCourse(), TSuiviCinetique::Fin::Terminee);
  EXPECT_FALSE(d.StatutLbl->text().contains(QStringLiteral("plus court")));

  const std::vector<TLectureCinetique>& l = d.Suivi().Serie().Lectures();
  ASSERT_EQ(l.size(), static_cast<std::size_t>(Lectures));
  // Every reading valid is what lets the file check below require an absorbance at each time.
  EXPECT_EQ(d.Suivi().Serie().NbValides(), Lectures);
  std::vector<double> ecarts;
  for (std::size_t i = 1; i < l.size(); ++i) ecarts.push_back(l[i].t - l[i - 1].t);
  // Median of the 13 gaps (index 6 after nth_element), so one late answer cannot fail the test; it
  // must lie within 0.485–0.515 s.
  std::nth_element(ecarts.begin(), ecarts.begin() + static_cast<long>(ecarts.size() / 2), ecarts.end());
  EXPECT_NEAR(ecarts[ecarts.size() / 2], Intervalle, Intervalle * EcartIntervalleRelatif);
  EXPECT_GT(l.back().t, DureeMiniS);
  EXPECT_LT(l.back().t, DureeMaxiS);

  // The test fits the readings itself, apart from the dialog's own fit, whose label is only
  // checked for its "k = " start.
  const TAjustementPremierOrdre fit = AjustePremierOrdre(l);
  ASSERT_TRUE(fit.ok) << fit.erreur;
  EXPECT_NEAR(fit.k, KReaction, 3 * fit.ecartTypeK);
  EXPECT_TRUE(d.AjustementLbl->text().startsWith(QStringLiteral("k = ")))
      << d.AjustementLbl->text().toStdString();

  ASSERT_TRUE(enregistre);
  // Reading back the saved file checks the wavelength, each time to 1 ms, each absorbance to 1e-4,
  // and the title kept as the comment.
  const TLectureCinetiqueFichier lu = OuvreCinetique(chemin);
  ASSERT_TRUE(lu.cinetique) << lu.erreur.toStdString();
  EXPECT_EQ(lu.cinetique->lambda, LambdaCinetique);
  ASSERT_EQ(lu.cinetique->lectures.size(), l.size());
  for (std::size_t i = 0; i < l.size(); ++i) {
    EXPECT_NEAR(lu.cinetique->lectures[i].t, l[i].t, 1e-3) << i;
    ASSERT_TRUE(lu.cinetique->lectures[i].absorbance) << i;
    EXPECT_NEAR(*lu.cinetique->lectures[i].absorbance, *l[i].absorbance, 1e-4) << i;
  }
  EXPECT_EQ(lu.cinetique->faits.commentaire, QStringLiteral("décoloration"));
}

}  // namespace
