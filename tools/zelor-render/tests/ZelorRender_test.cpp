// The tool as its users run it: a file in, a PNG out or a message and code 1.
#include "export/FichiersSpectre.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace {

constexpr int AttenteMaxMs = 60000;  // generous: the tool starts Qt, and may run under Wine
constexpr QRgb BleuPur = 0xff0000ff;

QByteArray TexteExport() {
  TFichierSpectre s;
  s.premier = 400;
  s.dernier = 410;
  for (int w = s.premier; w <= s.dernier; ++w) s.spectre[w] = 0.1 * (w - 395);
  return ContenuSpectre(s, FormatSpectre::Texte,
                        ContexteDuProgramme(QDateTime(QDate(2024, 5, 6), QTime(7, 8))));
}

struct CasRendu {
  const char* nom;
  const char* fichier;
  QByteArray contenu;
  int code;
  const char* message;  // part of the error output, or nullptr
  QStringList options = {};
};

class ZelorRenderTest : public ::testing::TestWithParam<CasRendu> {};

TEST_P(ZelorRenderTest, LitCommeLaFenetre) {
  const auto& c = GetParam();
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString entree = dossier.filePath(c.fichier);
  const QString image = dossier.filePath("image.png");
  QFile f(entree);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(c.contenu);
  f.close();
  QProcess programme;
  programme.start(ZELOR_RENDER, QStringList{"--width", "400", "--height", "250", "--output", image}
                                    << c.options << entree);
  ASSERT_TRUE(programme.waitForFinished(AttenteMaxMs));
  const std::string erreurs = programme.readAllStandardError().toStdString();
  EXPECT_EQ(programme.exitCode(), c.code) << erreurs;
  if (c.message != nullptr) {
    EXPECT_NE(erreurs.find(c.message), std::string::npos) << erreurs;
  }
  if (c.code != 0) {
    EXPECT_FALSE(QFile::exists(image));
    return;
  }
  const QImage dessin(image);
  ASSERT_FALSE(dessin.isNull());
  int bleus = 0;
  for (int y = 0; y < dessin.height(); ++y)
    for (int x = 0; x < dessin.width(); ++x) bleus += dessin.pixel(x, y) == BleuPur;
  EXPECT_GT(bleus, 20) << "la courbe est tracée";
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ZelorRenderTest,
    ::testing::Values(
        CasRendu{"colonnes", "spectre.txt", "# lambda A\n400\t0.5\n\n410\t0.75\n420\t0.1\n", 0, nullptr},
        CasRendu{"desordre", "spectre.txt", "420\t0.1\n400\t0.5\n410\t0.75\n", 0, nullptr},
        // Data past the table's end are cut, and the tool says so.
        CasRendu{"horsTable", "long.txt", "1100\t0.5\n400\t0.1\n", 0,
                 "long.txt : données hors de 0..1024 nm coupées"},
        CasRendu{"jcamp", "spectre.jdx",
                 "##TITLE=essai\n##JCAMP-DX=4.24\n##DATA TYPE=UV/VIS SPECTRUM\n##XUNITS=NANOMETERS\n"
                 "##YUNITS=ABSORBANCE\n##XFACTOR=1\n##YFACTOR=1\n##FIRSTX=400\n##LASTX=420\n##DELTAX=10\n"
                 "##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n400 0.5 0.75 0.1\n##END=\n",
                 0, nullptr},
        CasRendu{"csv", "spectre.csv", "longueur d'onde (nm),absorbance\n400,0.5\n410,0.75\n420,0.1\n", 0,
                 nullptr},
        CasRendu{"texteExport", "export.txt", TexteExport(), 0, nullptr},
        // The headroom above the highest value stays within the double range.
        CasRendu{"sommetDuDouble", "grand.txt", "400\t1.7e308\n401\t1e308\n402\t1.5e308\n", 0, nullptr},
        CasRendu{"rienATracer", "vide.csv", "400,\n410,\n", 1, "aucune valeur à tracer"},
        CasRendu{"illisible", "faux.csv", "400,0.5\nabc,0.7\n", 1, "faux.csv : ligne 2"},
        // A transmittance that reads as a fraction and as a percent alike:
        // the window asks, the tool wants the option.
        CasRendu{"transmittanceAmbigue", "t.csv", "# YUNITS=TRANSMITTANCE\n400,0.5\n410,0.9\n", 1,
                 "--transmittance fraction ou --transmittance pourcent"},
        CasRendu{"transmittanceFraction", "t.csv", "# YUNITS=TRANSMITTANCE\n400,0.5\n410,0.9\n", 0, nullptr,
                 {"--transmittance", "fraction"}},
        CasRendu{"transmittancePourcent", "t.csv", "# YUNITS=TRANSMITTANCE\n400,0.5\n410,0.9\n", 0, nullptr,
                 {"--transmittance", "pourcent"}},
        CasRendu{"transmittanceInconnue", "t.csv", "400,0.5\n410,0.9\n", 1, "« fraction » ou « pourcent »",
                 {"--transmittance", "moitié"}}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
