/*
 * Drives the main spectrophotometer window TSpectreMain under Google Test with real Qt widgets.
 * The tests check which actions are enabled and which caption is shown in each state, the plot's
 * painting, the status line, activation, keyboard shortcuts, the port choice, export and quitting.
 * The fixture points the INI file and the serial port list at a temporary folder through
 * environment variables before building the window. It collects the window's messages in a vector
 * and hands it self-closing dialogs through FixeDialogues, so every handler runs without a user.
 * Tests then compare dialog showing counts and collected messages with expected values, and
 * rebuild the window whenever the shared Tspectro must be read afresh.
 */
#include "app/Specmain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <vector>

#include "app/TexteAffiche.h"
#include "graph/GrapheEnCache.h"
#include "graph/Graphker.h"
#include "instrument/Cfgspect.h"
#include "instrument/ChoixSpectro.h"

namespace {

// Upper bound on each wait for an activation or a dialog closing; qWaitFor then returns false and
// the ASSERT around it fails.
constexpr int AttenteActivationMs = 10000;

// A modal dialog that, once shown, runs its action and closes itself with a
// fixed result, so the window's handlers can be driven without a user.
class DialogueAuto : public QDialog {
 public:
  // Accepted by default; the export test passes QDialog::Rejected to stand for a cancelled page
  // dialog.
  explicit DialogueAuto(int resultat = QDialog::Accepted) : resultat_(resultat) {}
  // Work run inside the dialog before it closes; when empty, only the close happens.
  std::function<void()> action;
  // Counts showings, so a test can tell whether a handler opened this dialog at all, e.g. 0 when
  // the busy check stopped it first.
  int ouvertures = 0;

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    ++ouvertures;
    // The close is queued with a zero timer so it runs from the event loop once showing has
    // finished, not from inside the show event itself.
    QTimer::singleShot(0, this, [this] {
      if (action) action();
      done(resultat_);
    });
  }

 private:
  int resultat_;
};

class SpecmainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both the INI file and the port list live in this folder, so it must exist before anything
    // else.
    ASSERT_TRUE(dossier.isValid());
    fichierIni = dossier.filePath("zelor.INI");
    // Set before the window is built; the quit test reads this same file back to find the saved
    // port.
    qputenv("ZELOR_INI", fichierIni.toLocal8Bit());
    // No real serial port takes part: the numbers these tests use name no
    // device, so every identification fails at once.
    qputenv("ZELOR_COMPORTS_FILE", dossier.filePath("comports").toLocal8Bit());
    qputenv("ZELOR_COMPORTS", "COM1=;COM2=;COM3=;COM4=;COM5=;COM6=;COM7=");
    // Built over the fixture's spectro: the port-choice test sees spectro.Com change, so the
    // window writes into this very object.
    fenetre = std::make_unique<TSpectreMain>(spectro);
    // Messages meant for the user are appended in order instead, so tests can compare them as a
    // list.
    fenetre->Message = [this](const QString& texte) { messages.push_back(texte); };
    // The choice dialog learns which ports exist from this predicate; only portPresent (3 by
    // default) answers true, which is why a confirmed choice stores Com=3.
    choix.PortPresent = [this](int n) { return n == portPresent; };
    // The choice dialog closes itself as soon as it is shown.
    choix.installEventFilter(&fermeChoix);
    fermeChoix.choix = &choix;
    // Only the dialogs these tests open are supplied here; the busy test later passes its own set
    // with kinetic and calibration dialogs.
    DialoguesPrincipale d;
    d.AboutBox = &about;
    d.ChoixSpectroDlg = &choix;
    d.BlancDlg = &blanc;
    d.SpectreDlg = &spectre;
    d.CommandeDlg = &commande;
    d.ConstanteDlg = &constante;
    // Export only counts its calls, so a test can see whether it ran.
    d.EnvoieDonnees = [this] { ++envois; };
    fenetre->FixeDialogues(d);
  }
  void TearDown() override {
    // Members are destroyed in reverse order of declaration, which would remove the dialogs and
    // choix before the window holding pointers to them; resetting here makes the window go first.
    fenetre.reset();
    qunsetenv("ZELOR_INI");
    qunsetenv("ZELOR_COMPORTS");
    qunsetenv("ZELOR_COMPORTS_FILE");
  }

  // Event filter on the choice dialog: each Show counts an opening and queues either OKBtnClick or
  // reject, depending on accepte. Returning false lets the show event still reach the dialog.
  struct FermeChoix : QObject {
    TChoixSpectroDlg* choix = nullptr;
    bool accepte = false;
    int ouvertures = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) {
        ++ouvertures;
        QTimer::singleShot(0, choix, [this] { accepte ? choix->OKBtnClick() : choix->reject(); });
      }
      return false;
    }
  };

  // The nine enabled states in a fixed order, the same as each case's actions vector, so one
  // EXPECT_EQ compares them all.
  std::vector<bool> Actions() const {
    return {fenetre->BlancAction->isEnabled(),    fenetre->FileExit1->isEnabled(),
            fenetre->SpectreAction->isEnabled(),  fenetre->MesSaveAction->isEnabled(),
            fenetre->AboutAction->isEnabled(),    fenetre->CommandeAction->isEnabled(),
            fenetre->ConfigComAction->isEnabled(), fenetre->CinetiqueAction->isEnabled(),
            fenetre->EtalonnageAction->isEnabled()};
  }

  QTemporaryDir dossier;
  QString fichierIni;
  Tspectro spectro;
  std::unique_ptr<TSpectreMain> fenetre;
  std::vector<QString> messages;
  int portPresent = 3;
  TChoixSpectroDlg choix;
  FermeChoix fermeChoix;
  DialogueAuto about, blanc, spectre, commande, constante;
  int envois = 0;
};

TEST_F(SpecmainTest, ActionsAndCaptionFollowTheState) {
  // Set directly as the title in the found cases, since no instrument answers and identification
  // never produces it here.
  const QString identification = TexteAffiche(
      "Zelor 1000N\xb0"
      "123  Version:2.1");
  struct Cas {
    const char* etat;
    std::function<void(TSpectreMain&)> amene;
    // Blanc, Quitter, Spectre, Vers Mesurial, A propos, Commande, Config, Cinétique, Étalonnage
    std::vector<bool> actions;
    QString legende;
  };
  // Builds a state setter: marks the instrument found, sets or clears the baseline flag, puts the
  // identification in the title and recomputes the actions; blancFait is captured by copy.
  auto trouve = [&](bool blancFait) {
    return [=](TSpectreMain& f) {
      f.AppareilTrouve = true;
      f.BlancFait = blancFait;
      f.setWindowTitle(identification);
      f.MajActions();
    };
  };
  const Cas cas[] = {
      {"after creation",
       [](TSpectreMain&) {},
       {true, true, false, false, true, true, true, false, false},
       TSpectreMain::LegendeDepart},
      {"not found",
       [](TSpectreMain& f) { f.InitAppareil(); },
       {false, true, false, false, true, true, true, false, false},
       "Spectro non trouvé"},
      {"found, no baseline", trouve(false), {true, true, false, false, true, true, true, true, true}, identification},
      {"found, baseline recorded", trouve(true), {true, true, true, false, true, true, true, true, true}, identification},
      {"baseline flag without instrument",
       [](TSpectreMain& f) {
         // The baseline flag alone enables nothing: with AppareilTrouve still false, MajActions
         // gives the not-found caption and Blanc stays disabled.
         f.BlancFait = true;
         f.MajActions();
       },
       {false, true, false, false, true, true, true, false, false},
       "Spectro non trouvé"},
      {"finished spectrum",
       [&](TSpectreMain& f) {
         trouve(true)(f);
         // A finished curve is the only case here that enables the export action, the fourth
         // entry.
         f.Graphe->modeTrace = mtCourbe;
         f.MajActions();
       },
       {true, true, true, true, true, true, true, true, true},
       identification},
      {"points of a running scan",
       [&](TSpectreMain& f) {
         trouve(true)(f);
         // Points of a running scan leave export disabled even with a baseline.
         f.Graphe->modeTrace = mtPoints;
         f.MajActions();
       },
       {true, true, true, false, true, true, true, true, true},
       identification},
      {"re-initialised over a finished spectrum",
       [&](TSpectreMain& f) {
         trouve(true)(f);
         f.Graphe->modeTrace = mtCourbe;
         // Identification fails at once, so the window falls back to the not-found state over the
         // finished curve.
         f.InitAppareil();
       },
       {false, true, false, false, true, true, true, false, false},
       "Spectro non trouvé"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.etat);
    // A fresh window per case, so no state carries over; it gets neither SetUp's message sink nor
    // its dialogs, and none of these cases needs them.
    fenetre = std::make_unique<TSpectreMain>(spectro);
    c.amene(*fenetre);
    EXPECT_EQ(Actions(), c.actions);
    EXPECT_EQ(fenetre->windowTitle(), c.legende);
  }
}

TEST_F(SpecmainTest, CreationNamesTheAxesAndTakesTheBoundsFromTheConfiguration) {
  spectro.MiniL = 325;
  spectro.MaxiL = 1000;
  spectro.MaxiA = 2.5;
  // Rebuilt after the configuration changed, since the bounds are taken at construction.
  fenetre = std::make_unique<TSpectreMain>(spectro);
  const Tgraphe& g = *fenetre->Graphe;
  EXPECT_EQ(g.mondeX.nom.Texte(), "\x88");
  EXPECT_EQ(g.mondeX.unite.Texte(), "nm");
  EXPECT_EQ(g.mondeY.nom.Texte(), "A");
  EXPECT_TRUE(g.mondeY.unite.empty());
  EXPECT_EQ(g.mondeX.mini, 325);
  EXPECT_EQ(g.mondeX.maxi, 1000);
  // Y starts at 0 here while X spans MiniL to MaxiL (325 to 1000) and Y tops out at MaxiA (2.5).
  EXPECT_EQ(g.mondeY.mini, 0);
  EXPECT_EQ(g.mondeY.maxi, 2.5);
  // True right after construction, before any instrument has been looked for.
  EXPECT_TRUE(fenetre->LiaisonOk);
  EXPECT_EQ(g.modeTrace, mtRien);
}

TEST_F(SpecmainTest, PaintingDrawsTheGraphOverThePlotArea) {
  fenetre->resize(800, 600);
  fenetre->show();
  // grab renders the widget offscreen, independent of what the screen shows.
  const QImage image = fenetre->PaintBox->grab().toImage();
  ASSERT_FALSE(image.isNull());
  // The graph fills its frame in white and draws grey axes on it.
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white));
  int gris = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) gris += image.pixelColor(x, y) == QColor(128, 128, 128);
  }
  // More grey pixels than the image has rows, so a single one-pixel vertical line would not be
  // enough.
  EXPECT_GT(gris, image.height());
  // The graph's frame follows the paint box's size after the resize.
  EXPECT_EQ(fenetre->Graphe->cadre.Largeur(), fenetre->PaintBox->width());
  EXPECT_EQ(fenetre->Graphe->cadre.Hauteur(), fenetre->PaintBox->height());
}

// During a scan each new point repaints its marker's rectangle alone, from
// the cached background (drawn with the plot's own bold font), as does a
// small part of the plot uncovered again: what the screen then shows is what
// a full repaint of the same state shows.
TEST_F(SpecmainTest, ANewPointRepaintsItsMarkerAsAFullRepaintWould) {
  fenetre->resize(800, 600);
  fenetre->show();
  // The screen grab below reads the real window, which must be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
  Tgraphe& g = *fenetre->Graphe;
  g.modeTrace = mtPoints;
  // 300 to 800 nm by 0 to 1.2; the points below are placed relative to these bounds.
  g.SetBornes(300, 0, 800, 1.2);
  // Lets pending paints run, then grabs the paint box's area from the window as painted. Both
  // images are converted to RGB32 so a format difference cannot make them unequal.
  const auto ecran = [&] {
    QCoreApplication::processEvents();
    const QPoint coin = fenetre->PaintBox->mapTo(fenetre.get(), QPoint(0, 0));
    return fenetre->screen()
        ->grabWindow(fenetre->winId(), coin.x(), coin.y(), fenetre->PaintBox->width(), fenetre->PaintBox->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  // Points inside the plot, on its axes, and outside it over the labels of
  // both axes, where a marker meets text.
  std::vector<std::pair<double, double>> points;
  // Twenty points from 301 to 776 nm with absorbance 0 to 1.14, all inside the plot.
  for (int i = 0; i < 20; ++i) points.emplace_back(301 + 25 * i, 0.06 * i);
  // 280 nm lies left of the 300 nm bound, over the Y axis labels.
  for (double y : {0.2, 0.4, 0.6, 0.8, 1.0}) points.emplace_back(280, y);
  // An absorbance of -0.02 lies below 0, over the X axis labels.
  for (double x : {400.0, 500.0, 600.0, 700.0}) points.emplace_back(x, -0.02);
  // One full paint first, so the screen starts from a complete picture.
  fenetre->PaintBox->update();
  for (int slot = 0; slot < static_cast<int>(points.size()); ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(g.PlacePoint(slot, points[slot].first, points[slot].second));
    fenetre->Pilote.DessinePoint(slot);
    const QImage vu = ecran();
    ASSERT_FALSE(vu.isNull());
    // A full repaint of the same state, the reference the screen must match pixel for pixel.
    const QImage complet = fenetre->PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(vu.size(), complet.size());
    EXPECT_TRUE(vu == complet) << "the screen differs from a full repaint";
  }
  // A part uncovered again (a small dialog closed over the labels) is
  // painted from the cached background too, text included.
  fenetre->PaintBox->update(0, 0, 120, 200);
  EXPECT_TRUE(ecran() == fenetre->PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32))
      << "the screen differs from a full repaint";
  // The markers were painted from the cached background.
  EXPECT_GE(fenetre->GrapheEnCache->FondsDessines(), 1);
}

TEST_F(SpecmainTest, HintLineShowsTheLongPartOfTheHint) {
  // The tooltip holds the short part of the hint, the status line the long part.
  EXPECT_EQ(fenetre->FileExit1->toolTip(), QString("Quitter"));
  QWidget* quitter = fenetre->ActionToolBar1->widgetForAction(fenetre->FileExit1);
  ASSERT_NE(quitter, nullptr);
  fenetre->FileExit1->showStatusText(quitter);
  EXPECT_EQ(fenetre->PanelStatus->text(), QString("Quitter l'application"));
  fenetre->BlancAction->showStatusText(fenetre->ActionToolBar1->widgetForAction(fenetre->BlancAction));
  // Blanc's long part is empty, so showing it clears the status line.
  EXPECT_EQ(fenetre->PanelStatus->text(), QString());
  fenetre->ShowHint("sans barre");
  EXPECT_EQ(fenetre->PanelStatus->text(), QString("sans barre"));
  // ShowHint writes text given without a toolbar straight to the right-aligned status panel.
  EXPECT_TRUE(fenetre->PanelStatus->alignment() & Qt::AlignRight);
}

// The offscreen platform activates a window only on request.
void MontreEtActive(QWidget& w) {
  w.show();
  w.activateWindow();
}

TEST_F(SpecmainTest, ActivationOpensTheLinkOncePerShowing) {
  MontreEtActive(*fenetre);
  // Not found: the port choice opened by itself, was cancelled, and the
  // window stays in the not-found state.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return fermeChoix.ouvertures == 1 && !choix.isVisible(); }, AttenteActivationMs));
  EXPECT_EQ(fenetre->windowTitle(), QString("Spectro non trouvé"));
  EXPECT_FALSE(fenetre->BlancAction->isEnabled());

  // A dialog closing over the window activates it again: no new opening.
  fenetre->AboutAction->trigger();
  // The About dialog took activation away and closed itself, handing it back.
  EXPECT_EQ(about.ouvertures, 1);
  fenetre->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get(), AttenteActivationMs));
  QCoreApplication::processEvents();
  // Still one opening: reactivation while still shown does not look for the instrument again.
  EXPECT_EQ(fermeChoix.ouvertures, 1);

  // Shown anew, it opens the link again at its first activation only. The
  // offscreen platform does not activate a window shown again, so the
  // activations are delivered as the platform would.
  fenetre->hide();
  fenetre->show();
  // Two activations after showing anew; only the first may open the choice, so the count must end
  // at 2, not 3.
  for (int i = 0; i < 2; ++i) {
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(fenetre.get(), &activation);
  }
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return fermeChoix.ouvertures >= 2 && !choix.isVisible(); }, AttenteActivationMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(fermeChoix.ouvertures, 2);
}

TEST_F(SpecmainTest, AltLetterOfAToolbarCaptionRunsItsAction) {
  MontreEtActive(*fenetre);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return fermeChoix.ouvertures == 1 && !choix.isVisible(); }, AttenteActivationMs));
  // The offscreen platform gives the focus back only on request.
  auto reactive = [&] {
    fenetre->activateWindow();
    return QTest::qWaitForWindowActive(fenetre.get(), AttenteActivationMs);
  };
  ASSERT_TRUE(reactive());
  struct Cas {
    Qt::Key lettre;
    std::function<int()> ouvertures;
  };
  // The measurements at one wavelength, once the instrument is found: the
  // busy check runs (no line here), so their letter shows the message.
  fenetre->AjouteActionsLambda();
  fenetre->AppareilTrouve = true;
  fenetre->MajActions();
  // Returns 1 once at least rang messages have arrived since this lambda was made, e.g. Alt+N
  // gives the first, Alt+L the second.
  auto messagesDepuis = [&, avant = messages.size()](std::size_t rang) {
    return messages.size() >= avant + rang ? 1 : 0;
  };
  const Cas cas[] = {
      {Qt::Key_A, [&] { return about.ouvertures; }},
      {Qt::Key_O, [&] { return commande.ouvertures; }},
      {Qt::Key_N, [&] { return messagesDepuis(1); }},
      {Qt::Key_L, [&] { return messagesDepuis(2); }},
      {Qt::Key_C, [&] { return fermeChoix.ouvertures - 1; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(QKeySequence(c.lettre).toString().toStdString());
    QTest::keyClick(fenetre.get(), c.lettre, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ouvertures() == 1; }, AttenteActivationMs));
    // A dialog just took the focus, and later key clicks need the window active.
    ASSERT_TRUE(reactive());
  }
}

TEST_F(SpecmainTest, RestoredWindowShowsEveryToolbarButton) {
  fenetre->showNormal();
  for (QAction* action : fenetre->ActionToolBar1->actions()) {
    SCOPED_TRACE(action->text().toStdString());
    const QWidget* bouton = fenetre->ActionToolBar1->widgetForAction(action);
    ASSERT_NE(bouton, nullptr);
    EXPECT_TRUE(bouton->isVisible());
    // Each button's right edge stays within the toolbar, so none is pushed into an overflow menu.
    EXPECT_LE(bouton->geometry().right(), fenetre->ActionToolBar1->width());
  }
}

TEST_F(SpecmainTest, ConfirmedPortChoiceIsStoredAndReinitialises) {
  spectro.Com = 1;
  fermeChoix.accepte = true;
  // A reading placed here shows whether reinitialisation cleared it.
  fenetre->PanelAbs->setText("0.123");
  fenetre->ConfigComAction->trigger();
  EXPECT_EQ(spectro.Com, 3);
  EXPECT_TRUE(fenetre->PanelAbs->text().isEmpty());

  fermeChoix.accepte = false;
  // Cancelled: port 5 is now present, yet Com stays 3 and the reading stays.
  portPresent = 5;
  fenetre->PanelAbs->setText("0.5");
  fenetre->ConfigComAction->trigger();
  EXPECT_EQ(spectro.Com, 3);
  EXPECT_EQ(fenetre->PanelAbs->text(), QString("0.5"));
}

TEST_F(SpecmainTest, BusyInstrumentOpensNoMeasurementDialog) {
  DialogueAuto cinetique, etalonnage;
  DialoguesPrincipale d;
  d.BlancDlg = &blanc;
  d.SpectreDlg = &spectre;
  d.CinetiqueDlg = &cinetique;
  d.EtalonnageDlg = &etalonnage;
  // A new set replaces the fixture's dialogs; each of the four handlers must stop before opening
  // any of them.
  fenetre->FixeDialogues(d);
  fenetre->BlancBtnClick();
  fenetre->SpectreBtnClick();
  fenetre->CinetiqueBtnClick();
  fenetre->EtalonnageBtnClick();
  // Exactly one busy message per click, four in all.
  EXPECT_EQ(messages, std::vector<QString>(4, "Spectro occupé : attendre puis recommencer"));
  EXPECT_EQ(blanc.ouvertures + spectre.ouvertures + cinetique.ouvertures + etalonnage.ouvertures, 0);
}

TEST_F(SpecmainTest, StatusLineShowsTheHighestAbsorbanceOfAFinishedSpectrum) {
  struct Cas {
    const char* etat;
    ModeTrace mode;
    std::vector<std::pair<int, double>> points;
    QString attendu;
  };
  const Cas cas[] = {
      {"finished spectrum", mtCourbe, {{400, 0.2}, {512, 1.234}, {600, 0.9}}, QStringLiteral("λmax=512 nm (A=1.234)")},
      // On a plateau the shortest wavelength; an undefined value is no maximum.
      {"plateau", mtCourbe, {{450, 0.7}, {451, 0.7}, {452, 1e-26}}, QStringLiteral("λmax=450 nm (A=0.7)")},
      {"points of a running scan", mtPoints, {{512, 1.234}}, QString()},
      {"no real value", mtCourbe, {{500, 1e-26}}, QString()},
  };
  // With Precision 4 the expected texts still read 1.234 and 0.7, without trailing zeros.
  spectro.Precision = 4;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.etat);
    Tgraphe& g = *fenetre->Graphe;
    // 1e-26 marks an undefined value; refilling resets the shared window's spectrum between cases.
    g.spectre.fill(1e-26);
    g.premier = 400;
    g.dernier = 600;
    // Indexed by wavelength in nm, inside the range premier to dernier (400 to 600).
    for (auto [lambda, a] : c.points) g.spectre[static_cast<std::size_t>(lambda)] = a;
    g.modeTrace = c.mode;
    fenetre->MajActions();
    EXPECT_EQ(fenetre->PanelLambdaMax->text(), c.attendu);
  }
}

TEST_F(SpecmainTest, RangeTooNarrowForAScanIsToldWithoutAskingTheInstrument) {
  fenetre->AppareilTrouve = true;
  spectro.MiniL = 200;
  // 30 nm between the bounds, under the 50 nm a scan needs.
  spectro.MaxiL = 230;
  fenetre->SpectreBtnClick();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0],
            QStringLiteral("Gamme du spectro trop étroite (200 à 230 nm) : un spectre demande 50 nm "
                           "au moins entre ses bornes"));
  // The check runs before any dialog opens.
  EXPECT_EQ(spectre.ouvertures, 0);
}

TEST_F(SpecmainTest, ExportRunsOnlyWhenThePageDialogIsConfirmed) {
  // The fixture's constante dialog accepts, so export runs once.
  fenetre->MesSaveBtnClick();
  EXPECT_EQ(envois, 1);
  DialogueAuto annule(QDialog::Rejected);
  DialoguesPrincipale d;
  d.ConstanteDlg = &annule;
  d.EnvoieDonnees = [this] { ++envois; };
  // Replaced by a rejecting dialog: it is shown once, but envois stays 1.
  fenetre->FixeDialogues(d);
  fenetre->MesSaveBtnClick();
  EXPECT_EQ(envois, 1);
  EXPECT_EQ(annule.ouvertures, 1);
}

TEST_F(SpecmainTest, QuitterSavesTheConfigurationAndDumpsTheTrace) {
  int vidages = 0;
  fenetre->VideTrace = [&] { ++vidages; };
  spectro.Com = 7;
  // Quitting goes through the shown window, as a user would.
  fenetre->show();
  fenetre->FileExit1->trigger();
  EXPECT_EQ(vidages, 1);
  QFile ini(fichierIni);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // The INI in the temporary folder now holds the port set just before quitting.
  EXPECT_TRUE(ini.readAll().contains("Com=7"));
}

TEST_F(SpecmainTest, TheKeyboardFilterWorksInEveryWindowOfTheProgram) {
  QLineEdit ailleurs;
  ailleurs.show();
  // A line edit outside the main window still gets λ from Ctrl+L, so the filter acts
  // application-wide.
  QTest::keyClick(&ailleurs, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(ailleurs.text(), QString("λ"));
}

}  // namespace
