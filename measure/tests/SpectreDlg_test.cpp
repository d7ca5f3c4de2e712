/*
 * Tests the spectrum scan dialog on a bench that owns the graph arrays, the fake pilot and the
 * settings. The tests cover how the start and end bounds are clamped to the instrument and the
 * tables, refusal of a range that is too narrow, the controls' states through a scan, stopping,
 * full point memory, and every way of closing. They also cover the eight-bit export texts. Ouvre
 * shows the dialog, a click on OK starts the scan, and Pompe feeds the fake replies until the scan
 * ends or a count runs out.
 */
#include "measure/ui/SpectreDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "app/Labutil.h"
#include "measure/Tables.h"
#include "measure/tests/FauxPilote.h"
#include "measure/tests/OutilsDialogue.h"

namespace {

// A scan dialog over a graph and a configuration of its own; the instrument
// sits at 0 nm, so scans run upwards, and reads a flat 0.5.
struct SpectreBanc {
  // cases limits how many point slots the view exposes: NbCases by default, or 3 to fill the
  // memory quickly.
  explicit SpectreBanc(int cases = NbCases) : cases(cases) {
    reglages.MiniL = 190;
    reglages.MaxiL = 1100;
    pilote.lecture = [](int) { return std::string("0.5"); };
  }

  // The point spans cover only the first `cases` entries. spectre, premier, dernier and
  // valeurParam are where the dialog leaves its results.
  TVueSpectre Vue() {
    return {std::span<double>(pointX).first(static_cast<std::size_t>(cases)),
            std::span<double>(pointY).first(static_cast<std::size_t>(cases)),
            spectre,
            premier,
            dernier,
            valeurParam};
  }

  int cases;
  TFauxPilote pilote;
  TReglages reglages;
  std::array<double, NbCases> pointX{}, pointY{}, spectre{}, blanc{};
  std::uint16_t premier = 0, dernier = 0;
  double valeurParam = 0;
  // The tests change Debut and Fin after construction and expect the next Ouvre to start from
  // them.
  int Debut = 400;
  int Fin = 500;
  // Declared last, so every member it is built from is already constructed. The lambda returns a
  // copy of the current settings on each call.
  TSpectreDlg dlg{pilote, Vue(), TVueSpectroBalayage{Debut, Fin, blanc}, [this] { return reglages; }};
};

TEST(SpectreDlgTest, BoundsNeverOfferMoreThanTheTables) {
  SpectreBanc b;
  // The instrument allows 1100 nm, but the end box stops at LambdaMaxTable: the upper limit is the
  // smaller of the two.
  b.dlg.LimitesInstrument(190, 1100);
  EXPECT_EQ(b.dlg.DebutSE->minimum(), 190);
  EXPECT_EQ(b.dlg.FinSE->maximum(), LambdaMaxTable);
  b.Debut = 190;
  b.Fin = 1100;
  Ouvre(b.dlg);
  EXPECT_EQ(b.dlg.DebutSE->value(), 190);
  EXPECT_EQ(b.dlg.FinSE->value(), LambdaMaxTable);
  // Asking for 1100 is clamped back to the table's maximum.
  b.dlg.FinSE->setValue(1100);
  EXPECT_EQ(b.dlg.FinSE->value(), LambdaMaxTable);

  // The two bounds stay 50 nm apart, through the widgets.
  b.dlg.FinSE->setValue(600);
  // With the end at 600, the start can go up to 550 at most. With the start at 480, the end must
  // be at least 530.
  EXPECT_EQ(b.dlg.DebutSE->maximum(), 550);
  b.dlg.DebutSE->setValue(480);
  EXPECT_EQ(b.dlg.FinSE->minimum(), 530);
}

// The range 200–230 nm is narrower than the 50 nm gap. The start of 180 is raised to 200, OK is
// disabled and the reason is shown, and a forced OKBtnClick sends no goto and leaves the trace
// mode at mtRien.
TEST(SpectreDlgTest, RangeTooNarrowIsToldAndNotScanned) {
  SpectreBanc b;
  b.dlg.LimitesInstrument(200, 230);
  b.Debut = 180;
  Ouvre(b.dlg);
  EXPECT_EQ(b.dlg.DebutSE->value(), 200);
  EXPECT_EQ(b.dlg.DebutSE->minimum(), 200);
  EXPECT_EQ(b.dlg.FinSE->value(), 230);
  EXPECT_FALSE(b.dlg.OKBtn->isEnabled());
  EXPECT_TRUE(b.dlg.Statut().startsWith(QStringLiteral("Gamme du spectro trop étroite (200 à 230 nm)")))
      << b.dlg.Statut().toStdString();
  EXPECT_FALSE(b.dlg.StatutLbl->isHidden());
  b.dlg.OKBtnClick();
  EXPECT_TRUE(b.pilote.gotos.empty());
  EXPECT_TRUE(b.pilote.actifs.empty());
  EXPECT_EQ(b.pilote.mode, TModeTrace::mtRien);

  // An instrument with room again gives the button back.
  b.dlg.CancelBtn->click();
  // Closing and reopening with a wider instrument range must re-enable OK and clear the reason.
  b.dlg.LimitesInstrument(200, 1000);
  Ouvre(b.dlg);
  EXPECT_TRUE(b.dlg.OKBtn->isEnabled());
  EXPECT_TRUE(b.dlg.Statut().isEmpty());
}

TEST(SpectreDlgTest, ControlsFollowTheScanToItsEnd) {
  SpectreBanc b;
  Ouvre(b.dlg);
  EXPECT_FALSE(b.dlg.OKBtn->isHidden());
  EXPECT_TRUE(b.dlg.DebutSE->isEnabled());
  // Typed with a decimal comma, and expected back as 0.01 once the scan ends.
  b.dlg.EditValeur->setText(QStringLiteral("0,01"));
  b.dlg.OKBtn->click();
  EXPECT_TRUE(b.dlg.OKBtn->isHidden());
  EXPECT_FALSE(b.dlg.DebutSE->isEnabled());
  EXPECT_FALSE(b.dlg.FinSE->isEnabled());
  EXPECT_EQ(b.pilote.mode, TModeTrace::mtPoints);

  // With no count, Pompe runs the whole 400–500 nm scan, which ends accepted, as a curve, with
  // those bounds recorded.
  b.pilote.Pompe(b.dlg);
  EXPECT_TRUE(b.dlg.isHidden());
  EXPECT_EQ(b.dlg.result(), QDialog::Accepted);
  EXPECT_EQ(b.pilote.mode, TModeTrace::mtCourbe);
  EXPECT_EQ(b.premier, 400);
  EXPECT_EQ(b.dernier, 500);
  EXPECT_DOUBLE_EQ(b.valeurParam, 0.01) << "read from the dialog's own Valeur box";
  EXPECT_TRUE(b.pilote.actifs.empty());
  EXPECT_TRUE(b.dlg.Statut().isEmpty());
}

TEST(SpectreDlgTest, StopEndsTheScanWithWhatWasMeasured) {
  SpectreBanc b;
  Ouvre(b.dlg);
  b.dlg.OKBtn->click();
  // After eight delivered events, Stop keeps what was measured, and the last wavelength is 403.
  b.pilote.Pompe(b.dlg, 8);
  b.dlg.StopBtn->click();
  EXPECT_TRUE(b.dlg.isHidden());
  EXPECT_EQ(b.dlg.result(), QDialog::Accepted);
  EXPECT_EQ(b.pilote.mode, TModeTrace::mtCourbe);
  EXPECT_EQ(b.premier, 400);
  EXPECT_EQ(b.dernier, 403);
  EXPECT_TRUE(b.pilote.actifs.empty());
}

TEST(SpectreDlgTest, FullPointMemoryIsTold) {
  // Only three point slots: the scan stops on full memory, shows a curve, and gives a reason that
  // the status label mirrors.
  SpectreBanc b(3);
  Ouvre(b.dlg);
  b.dlg.OKBtn->click();
  b.pilote.Pompe(b.dlg);
  EXPECT_TRUE(b.dlg.isHidden());
  EXPECT_EQ(b.pilote.mode, TModeTrace::mtCourbe);
  EXPECT_TRUE(b.dlg.Statut().startsWith(QStringLiteral("Mémoire des points pleine")))
      << b.dlg.Statut().toStdString();
  EXPECT_EQ(b.dlg.StatutLbl->text(), b.dlg.Statut());
  Ouvre(b.dlg);
  EXPECT_TRUE(b.dlg.Statut().isEmpty()) << "a new showing starts without the old reason";
}

// Each closing path gets a fresh bench. The acknowledgement and end handles are captured before
// closing, then replayed afterwards to check that a late answer leaves the journal, the points and
// their count unchanged.
TEST(SpectreDlgTest, EveryWayOfClosingDuringAScanAbandonsIt) {
  const std::vector<TFacon> facons = {
      {"Annuler", [](QDialog& d) { static_cast<TSpectreDlg&>(d).CancelBtn->click(); }},
      {"Echap", [](QDialog& d) { Echap(d); }},
      {"close", [](QDialog& d) { d.close(); }},
      {"hide", [](QDialog& d) { d.hide(); }},
  };
  for (const TFacon& facon : facons) {
    SCOPED_TRACE(facon.nom);
    auto b = std::make_unique<SpectreBanc>();
    Ouvre(b->dlg);
    b->dlg.OKBtn->click();
    b->pilote.Pompe(b->dlg, 6);
    const THandle ack = b->pilote.HandleDe(TFauxPilote::Ack);
    const THandle fin = b->pilote.HandleDe(TFauxPilote::Etx);
    ASSERT_NE(ack, 0);

    facon.ferme(b->dlg);
    EXPECT_TRUE(b->dlg.isHidden());
    EXPECT_TRUE(b->pilote.actifs.empty()) << "no trigger outlives the dialog";
    EXPECT_EQ(b->pilote.mode, TModeTrace::mtPoints) << "the points stay, nothing is interpolated";

    const auto journal = b->pilote.journal;
    const auto pointX = b->pointX;
    const int points = b->dlg.Procedure().NbPoints();
    b->dlg.DonneeRecue(ack);
    b->dlg.DonneeRecue(fin);
    EXPECT_EQ(b->pilote.journal, journal) << "a late answer sends nothing";
    EXPECT_EQ(b->pointX, pointX);
    EXPECT_EQ(b->dlg.Procedure().NbPoints(), points);
  }
}

TEST(SpectreDlgTest, CancelDiscardsAFinishedSpectrumButTheCloseBoxKeepsIt) {
  struct Cas {
    TFacon facon;
    QDialog::DialogCode resultat;
    TModeTrace mode;
  };
  // No scan is run here. Cancel and Escape reject and clear the earlier curve, while the close box
  // rejects but keeps it, and Stop accepts and keeps it. The previous bounds survive in every
  // case.
  const std::vector<Cas> cas = {
      {{"Annuler", [](QDialog& d) { static_cast<TSpectreDlg&>(d).CancelBtn->click(); }},
       QDialog::Rejected,
       TModeTrace::mtRien},
      {{"Echap", [](QDialog& d) { Echap(d); }}, QDialog::Rejected, TModeTrace::mtRien},
      {{"close", [](QDialog& d) { d.close(); }}, QDialog::Rejected, TModeTrace::mtCourbe},
      {{"Stop", [](QDialog& d) { static_cast<TSpectreDlg&>(d).StopBtn->click(); }},
       QDialog::Accepted,
       TModeTrace::mtCourbe},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.facon.nom);
    auto b = std::make_unique<SpectreBanc>();
    b->pilote.mode = TModeTrace::mtCourbe;
    b->premier = 450;
    b->dernier = 460;
    Ouvre(b->dlg);
    c.facon.ferme(b->dlg);
    EXPECT_TRUE(b->dlg.isHidden());
    EXPECT_EQ(b->dlg.result(), c.resultat);
    EXPECT_EQ(b->pilote.mode, c.mode);
    EXPECT_EQ(b->premier, 450) << "nothing was measured";
    EXPECT_EQ(b->dernier, 460);
  }
}

TEST(SpectreDlgTest, ExportTextsAreTheProgramsEightBitText) {
  SpectreBanc b;
  // Letters are exported as the program's eight-bit bytes, and one with no eight-bit code becomes
  // '?'. The 300-character title is cut to 255 bytes.
  b.dlg.EditNom->setText(QString(QChar(0x03B5)) + QStringLiteral("é"));  // typed with Ctrl+E
  b.dlg.EditUnite->setText(QString(QChar(0x03BB)) + QStringLiteral(" ") + QString(QChar(0x20AC)));
  b.dlg.EditTitre->setText(QString(300, QLatin1Char('c')));
  EXPECT_EQ(b.dlg.NomParam(), QByteArray("\x84\xe9"));
  EXPECT_EQ(b.dlg.UniteParam(), QByteArray("\x88 ?")) << "no 8-bit code: a question mark";
  EXPECT_EQ(b.dlg.Commentaire(), QByteArray(255, 'c'));
}

}  // namespace
