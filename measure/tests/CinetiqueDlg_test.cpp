/*
 * Tests of TCinetiqueDlg driven through CinetiqueBanc, which swaps the dialog's clock, read
 * scheduling, line exchange time, baseline, Zero confirmation and message box for lambdas over the
 * bench's own fields. A TFauxPilote supplies replies when pumped. Mesure plays a whole run: it
 * moves the bench time, pumps the pending reply, then jumps to the delay the dialog programmed and
 * fires Echeance for the next reading. The tests check drawn points and gaps, stopping, line loss,
 * closing mid-run, the short-interval warning, where the blank comes from, long runs in minutes,
 * slope and first-order fit, and saving and export.
 */
#include "measure/ui/CinetiqueDlg.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "export/FichierCinetique.h"
#include "measure/Tables.h"
#include "measure/tests/FauxPilote.h"
#include "measure/tests/OutilsDialogue.h"

namespace {

// Every run reads at this wavelength; it also indexes `blanc`, whose cells are one per nanometre
// as ZeroReplacesTheBaselineBlank uses it.
constexpr int Lambda = 520;

struct CinetiqueBanc {
  // The hooks are set before Ouvre(dlg), so anything the dialog asks while showing already reads
  // the bench fields.
  CinetiqueBanc() {
    reglages.MiniL = 190;
    reglages.MaxiL = 1100;
    pilote.lambdaInitial = 500;
    blanc.fill(ValeurIndefinie);
    // Time moves only when a test adds to `maintenant`, so every reading time is set by the test.
    dlg.Horloge = [this] { return maintenant; };
    // Records the delay the dialog asks before its next reading; Mesure consumes it, and an empty
    // value means nothing is scheduled.
    dlg.ProgrammeLecture = [this](std::optional<double> dans) { programme = dans; };
    dlg.DureeEchange = [this] { return echange; };
    // An empty span tells the dialog there is no baseline to use as the blank.
    dlg.LigneDeBase = [this] {
      return avecLigneDeBase ? std::span<const double>(blanc) : std::span<const double>();
    };
    // Counts each confirmation asked, so a test can check the Zero button asked once before
    // reading.
    dlg.ConfirmeZero = [this] {
      ++questionsZero;
      return reponseZero;
    };
    dlg.Message = [this](const QString& texte) { messages.push_back(texte); };
    Ouvre(dlg);
    dlg.LambdaSE->setValue(Lambda);
  }

  // Runs `nombre` readings at `intervalle`, the timer ending on time and
  // each reply coming `delai` after its request.
  void Mesure(int nombre, double intervalle, double delai = 0.1) {
    // Choosing a count of readings makes the run end by itself after `nombre` readings.
    dlg.NombreRB->setChecked(true);
    dlg.NombreSE->setValue(nombre);
    dlg.IntervalleSE->setValue(intervalle);
    dlg.DemarrerBtn->click();
    // Each turn: the reply arrives `delai` later and Pompe delivers it; then time jumps by the
    // programmed delay and Echeance starts the next reading.
    while (dlg.Suivi().EnCours()) {
      maintenant += delai;
      pilote.Pompe(dlg);
      // Stops when the run has ended or nothing was programmed; without it the next line would
      // dereference an empty optional.
      if (!dlg.Suivi().EnCours() || !programme) break;
      maintenant += *programme;
      programme.reset();
      dlg.Echeance();
    }
  }

  // Counts graph X slots that hold a point; a missing reading leaves its slot unoccupied, so this
  // count is the number of drawn readings.
  int Occupes() const {
    const Tgraphe& g = dlg.Graphe();
    return static_cast<int>(
        std::count_if(g.pointX.begin(), g.pointX.end(), [](double x) { return Tgraphe::SlotOccupe(x); }));
  }

  TFauxPilote pilote;
  TReglages reglages;
  // Declared after `pilote` and `reglages` because members are built in declaration order; the
  // lambda reads `reglages` on each call, so later changes to it are seen.
  TCinetiqueDlg dlg{pilote, [this] { return reglages; }};
  // Starts away from zero so the tests show reading times are relative to the first reply, not to
  // the clock.
  double maintenant = 100;
  std::optional<double> programme;
  double echange = 0.02;
  // Filled with ValeurIndefinie by the constructor; a test sets one cell to make a baseline at
  // Lambda.
  std::array<double, NbCases> blanc{};
  bool avecLigneDeBase = false;
  int questionsZero = 0;
  bool reponseZero = true;
  std::vector<QString> messages;
};

// The third reply is "***", so 5 readings give 4 drawn points with slot 2 left empty; the
// wavelength is sent once for the whole run.
TEST(CinetiqueDlgTest, RunDrawsEachReadingShowsItInThePanelsMissingOnesNotDrawn) {
  CinetiqueBanc b;
  EXPECT_EQ(b.dlg.LambdaSE->minimum(), 190);
  EXPECT_EQ(b.dlg.LambdaSE->maximum(), LambdaMaxTable);
  int rang = 0;
  b.pilote.lecture = [&rang](int) { return ++rang == 3 ? std::string("***") : std::string("0.4000"); };
  b.Mesure(5, 1.0);
  EXPECT_EQ(b.pilote.gotos, std::vector<int>{Lambda});
  ASSERT_EQ(b.dlg.Suivi().Serie().Lectures().size(), 5u);
  EXPECT_EQ(b.Occupes(), 4);
  EXPECT_TRUE(Tgraphe::SlotOccupe(b.dlg.Graphe().pointX[0])) << "t = 0 is a point, not an empty slot";
  EXPECT_FALSE(Tgraphe::SlotOccupe(b.dlg.Graphe().pointX[2]));
  EXPECT_EQ(b.pilote.panelLambda, "\x88=520 nm");
  EXPECT_EQ(b.pilote.panelAbs, "A=0.4");
  EXPECT_EQ(b.dlg.Graphe().mondeX.nom.Texte(), "t");
  EXPECT_EQ(b.dlg.Graphe().mondeX.unite.Texte(), "s");
  EXPECT_TRUE(
      b.dlg.StatutLbl->text().startsWith(QStringLiteral("Mesure terminée : 5 lectures (1 manquantes)")));
  EXPECT_TRUE(b.dlg.EnregistrerBtn->isEnabled());
}

// Both ways of ending a run keep what was read: the first reply is pumped, time moves 1 s,
// Echeance asks the second, and that reply is pumped, giving 2 readings before the stop.
TEST(CinetiqueDlgTest, StopAndLostLineKeepThePointsAndSaySo) {
  struct Cas {
    const char* nom;
    std::function<void(TCinetiqueDlg&)> arret;
    QString statut;
  };
  const std::vector<Cas> cas = {
      {"Arrêter", [](TCinetiqueDlg& d) { d.ArreterBtn->click(); },
       QStringLiteral("Mesure arrêtée : 2 lectures gardées")},
      {"liaison perdue", [](TCinetiqueDlg& d) { d.ArretLiaison(); },
       QStringLiteral("Liaison perdue : mesure interrompue, 2 lectures gardées")},
  };
  // A fresh bench for each case, so nothing from the first stop carries into the second.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    CinetiqueBanc b;
    b.dlg.NombreRB->setChecked(true);
    b.dlg.NombreSE->setValue(10);
    b.dlg.DemarrerBtn->click();
    b.pilote.Pompe(b.dlg);
    b.maintenant += 1;
    b.dlg.Echeance();
    b.pilote.Pompe(b.dlg);
    EXPECT_TRUE(b.dlg.ArreterBtn->isEnabled());
    EXPECT_FALSE(b.dlg.DemarrerBtn->isEnabled());
    c.arret(b.dlg);
    EXPECT_FALSE(b.dlg.Suivi().EnCours());
    EXPECT_EQ(b.dlg.Suivi().Serie().Lectures().size(), 2u);
    EXPECT_EQ(b.Occupes(), 2);
    EXPECT_EQ(b.dlg.StatutLbl->text(), c.statut);
    EXPECT_TRUE(b.dlg.isVisible());
    EXPECT_TRUE(b.dlg.DemarrerBtn->isEnabled());
    // After a stop no next reading stays programmed.
    EXPECT_FALSE(b.programme.has_value());
  }
}

// Echeance requests a second reading whose reply is never pumped, so the dialog is closed with a
// request outstanding; `actifs` being empty shows it left nothing waiting on the line.
TEST(CinetiqueDlgTest, ClosingMidRunStopsItWithNothingLeftOnTheLine) {
  CinetiqueBanc b;
  b.dlg.NombreRB->setChecked(true);
  b.dlg.NombreSE->setValue(10);
  b.dlg.DemarrerBtn->click();
  b.pilote.Pompe(b.dlg);
  b.maintenant += 1;
  b.dlg.Echeance();  // a reading pending
  Echap(b.dlg);
  EXPECT_TRUE(b.dlg.isHidden());
  EXPECT_FALSE(b.dlg.Suivi().EnCours());
  EXPECT_TRUE(b.pilote.actifs.empty());
  EXPECT_FALSE(b.programme.has_value());
  EXPECT_EQ(b.dlg.Suivi().Serie().Lectures().size(), 1u);
  // The next showing: the points are still there.
  Ouvre(b.dlg);
  EXPECT_EQ(b.Occupes(), 1);
  EXPECT_TRUE(b.dlg.EnregistrerBtn->isEnabled());
}

// With an exchange of 0.8 s, an interval of 1.0 s gives no warning and 0.5 s does; the warning
// stays while running and goes once the exchange is back to 0.02 s.
TEST(CinetiqueDlgTest, IntervalShorterThanTheLineIsSaid) {
  CinetiqueBanc b;
  const QString tropCourt = QStringLiteral(
      "Intervalle de 0.5 s plus court qu'une lecture sur la liaison (0.8 s) : les lectures se suivent au "
      "plus vite");
  b.echange = 0.8;
  b.dlg.NombreRB->setChecked(true);
  b.dlg.NombreSE->setValue(3);
  b.dlg.IntervalleSE->setValue(1.0);
  EXPECT_TRUE(b.dlg.StatutLbl->text().isEmpty());
  // Said as soon as the box asks it, and all through the run.
  b.dlg.IntervalleSE->setValue(0.5);
  EXPECT_EQ(b.dlg.StatutLbl->text(), tropCourt);
  b.dlg.DemarrerBtn->click();
  b.pilote.Pompe(b.dlg);
  EXPECT_EQ(b.dlg.StatutLbl->text(), tropCourt);
  b.dlg.ArreterBtn->click();
  b.echange = 0.02;
  b.dlg.DemarrerBtn->click();
  EXPECT_FALSE(b.dlg.StatutLbl->text().contains(QStringLiteral("plus court")));
}

TEST(CinetiqueDlgTest, ZeroReplacesTheBaselineBlank) {
  CinetiqueBanc b;
  EXPECT_EQ(b.dlg.BlancLbl->text(), QStringLiteral("Blanc : aucun (absorbances brutes)"));
  b.avecLigneDeBase = true;
  b.blanc[Lambda] = 0.1;
  // Moving away and back makes the spin box change value twice, so the blank label is refreshed
  // with the baseline now present.
  b.dlg.LambdaSE->setValue(Lambda + 1);
  b.dlg.LambdaSE->setValue(Lambda);
  EXPECT_EQ(b.dlg.BlancLbl->text(), QStringLiteral("Blanc : ligne de base à 520 nm"));

  // Cancelled: nothing asked of the instrument.
  b.reponseZero = false;
  // A refused confirmation sends nothing to the instrument: no wavelength move is recorded.
  b.dlg.ZeroBtn->click();
  EXPECT_EQ(b.questionsZero, 1);
  EXPECT_TRUE(b.pilote.gotos.empty());

  b.reponseZero = true;
  // A missing Zero reading leaves the baseline blank in place.
  b.pilote.lecture = [](int) { return std::string("OVER"); };
  b.dlg.ZeroBtn->click();
  b.pilote.Pompe(b.dlg);
  EXPECT_EQ(b.dlg.StatutLbl->text(), QStringLiteral("Lecture du blanc manquante (OVER) : blanc inchangé"));
  EXPECT_EQ(b.dlg.BlancLbl->text(), QStringLiteral("Blanc : ligne de base à 520 nm"));

  b.pilote.lecture = [](int) { return std::string("0.0412"); };
  b.dlg.ZeroBtn->click();
  b.pilote.Pompe(b.dlg);
  EXPECT_EQ(b.dlg.BlancLbl->text(), QStringLiteral("Blanc : lecture Zéro à 520 nm (A=0.0412)"));
  EXPECT_TRUE(b.dlg.StatutLbl->text().isEmpty());

  // 0.5412 − 0.0412 = 0.5: the Zero reading, not the 0.1 baseline, is subtracted (the baseline
  // would give 0.4412).
  b.pilote.lecture = [](int) { return std::string("0.5412"); };
  b.Mesure(1, 1.0);
  ASSERT_EQ(b.dlg.Suivi().Serie().Lectures().size(), 1u);
  EXPECT_NEAR(*b.dlg.Suivi().Serie().Lectures()[0].absorbance, 0.5, 1e-12);
}

// Each reply costs 1 s of bench time while the interval is 0.5 s, so readings follow one per
// second. The 1100 readings are drawn every second one (550 points), with the time axis in
// minutes.
TEST(CinetiqueDlgTest, LongRunDrawsEveryKthReadingInMinutes) {
  CinetiqueBanc b;
  constexpr int Nombre = 1100;
  b.pilote.lecture = [&b](int) {
    b.maintenant += 1.0;  // the line is slower than the interval: one reading a second
    return std::string("0.3000");
  };
  b.echange = 1.0;
  b.Mesure(Nombre, 0.5, 0);
  ASSERT_EQ(b.dlg.Suivi().Serie().Lectures().size(), static_cast<std::size_t>(Nombre));
  EXPECT_EQ(b.Occupes(), Nombre / 2);
  EXPECT_EQ(b.dlg.Graphe().mondeX.unite.Texte(), "min");
  // Reading 1098 is drawn in slot 1098 / 2 = 549, its time divided by 60.
  const double dernier = b.dlg.Suivi().Serie().Lectures()[Nombre - 2].t / 60;
  EXPECT_NEAR(b.dlg.Graphe().pointX[(Nombre - 2) / 2], dernier, 1e-9);
  // The axis reaches the last reading (index 1099) even though that one is not drawn.
  EXPECT_GE(b.dlg.Graphe().mondeX.maxi, b.dlg.Suivi().Serie().Lectures().back().t / 60);
}

// The replies follow A = 0.2 + 0.6·e^(−0.05 t), so the initial slope is −0.6 × 0.05 = −0.03. The
// 5-reading window, up to about 4 s, flattens it to about −0.027, which is printed as "−0.02…".
// The fit should give k = 0.05 and t½ = ln 2 / 0.05 = 13.86 s.
TEST(CinetiqueDlgTest, SlopeOverTheFirstReadingsAndFirstOrderFit) {
  CinetiqueBanc b;
  constexpr double K = 0.05;
  std::optional<double> debut;
  b.pilote.lecture = [&b, &debut](int) {
    // The reply's time, its stamp: the first comes at once, the others
    // 0.1 s after their request.
    if (!debut) debut = b.maintenant;
    const double t = b.maintenant == *debut ? 0 : b.maintenant + 0.1 - *debut;
    return std::to_string(0.2 + 0.6 * std::exp(-K * t));
  };
  b.Mesure(40, 1.0);
  EXPECT_DOUBLE_EQ(b.dlg.T1SE->value(), 0);
  EXPECT_NEAR(b.dlg.T2SE->value(), 4.0, 0.11) << "the first five readings";
  EXPECT_TRUE(b.dlg.PenteLbl->text().startsWith(QStringLiteral("dA/dt = -0.02")))
      << b.dlg.PenteLbl->text().toStdString();
  EXPECT_TRUE(b.dlg.PenteLbl->text().endsWith(QStringLiteral("(5 lectures)")));
  b.dlg.AjusterBtn->click();
  EXPECT_TRUE(b.dlg.AjustementLbl->text().startsWith(QStringLiteral("k = 0.05 s⁻¹ ± ")))
      << b.dlg.AjustementLbl->text().toStdString();
  EXPECT_TRUE(b.dlg.AjustementLbl->text().contains(QStringLiteral("t½ = 13.86 s")));
}

// Two readings are too few for the fit, so the label shows a refusal instead of a value of k.
TEST(CinetiqueDlgTest, FitRefusalShown) {
  CinetiqueBanc b;
  b.Mesure(2, 1.0);
  b.dlg.AjusterBtn->click();
  EXPECT_FALSE(b.dlg.AjustementLbl->text().isEmpty());
  EXPECT_FALSE(b.dlg.AjustementLbl->text().startsWith(QStringLiteral("k =")));
}

// The second reply is UNDER, so reading 1 is missing; both the JCAMP and the CSV file must keep it
// missing and keep the comment and parameter value.
TEST(CinetiqueDlgTest, SavedSeriesReadBackWithCommentAndParameterAndExportColumns) {
  CinetiqueBanc b;
  int rang = 0;
  b.pilote.lecture = [&rang](int) { return ++rang == 2 ? std::string("UNDER") : std::string("0.2500"); };
  b.dlg.EditTitre->setText(QStringLiteral("essai à 25 °C"));
  b.dlg.EditNom->setText(QStringLiteral("T"));
  b.dlg.EditUnite->setText(QStringLiteral("°C"));
  b.dlg.EditValeur->setText(QStringLiteral("25"));
  b.Mesure(3, 1.0);

  QTemporaryDir dossier;
  for (const char* nom : {"serie.jdx", "serie.csv"}) {
    SCOPED_TRACE(nom);
    const QString chemin = dossier.filePath(QString::fromLatin1(nom));
    ASSERT_TRUE(b.dlg.EnregistreSous(chemin));
    const TLectureCinetiqueFichier lu = OuvreCinetique(chemin);
    ASSERT_TRUE(lu.cinetique) << lu.erreur.toStdString();
    EXPECT_EQ(lu.cinetique->lambda, Lambda);
    ASSERT_EQ(lu.cinetique->lectures.size(), 3u);
    EXPECT_FALSE(lu.cinetique->lectures[1].absorbance.has_value());
    EXPECT_NEAR(lu.cinetique->lectures[2].t, 2.1, 1e-3);
    EXPECT_EQ(lu.cinetique->faits.commentaire, QStringLiteral("essai à 25 °C"));
    EXPECT_DOUBLE_EQ(lu.cinetique->faits.valeurParam, 25);
  }
  EXPECT_TRUE(b.messages.empty());
  // An extension neither writer takes gives false and one message.
  EXPECT_FALSE(b.dlg.EnregistreSous(dossier.filePath(QStringLiteral("serie.txt"))));
  EXPECT_EQ(b.messages.size(), 1u);

  std::vector<double> x;
  std::vector<std::optional<double>> y;
  const SpectreExport s = b.dlg.Export(x, y);
  EXPECT_EQ(s.nomX, QByteArray("t"));
  EXPECT_EQ(s.uniteX, QByteArray("s"));
  EXPECT_EQ(s.nomY, QByteArray("A"));
  EXPECT_EQ(s.colonneX.size(), 3u);
  EXPECT_FALSE(s.colonneY[1].has_value());
  // The literal is split because "\xb0C" would be read as one hex escape.
  EXPECT_EQ(s.commentaire, QByteArray("essai \xe0 25 \xb0"
                                      "C"));
  EXPECT_DOUBLE_EQ(s.valeurParam, 25);
  std::optional<SpectreExport> envoye;
  // The send hook returns true to report success; the test keeps the exported series to check it.
  b.dlg.VersMesurial = [&envoye](SpectreExport e) {
    envoye = e;
    return true;
  };
  b.dlg.MesurialBtn->click();
  ASSERT_TRUE(envoye);
  EXPECT_EQ(envoye->nomX, QByteArray("t"));

  const QString image = dossier.filePath(QStringLiteral("serie.png"));
  ASSERT_TRUE(b.dlg.EcritImageSous(image, QSize(400, 300)));
  EXPECT_GT(QFileInfo(image).size(), 0);
}

}  // namespace
