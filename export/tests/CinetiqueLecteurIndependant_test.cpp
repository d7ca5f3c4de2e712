// The kinetics series the program writes as JCAMP-DX, read by the
// independent parser: the same times and absorbances within the digits
// written.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

#include "export/FichierCinetique.h"
#include "export/tests/LecteurJcampIndependant.h"

namespace {

constexpr double kEcartTemps = 0.0005;  // times go out to the millisecond

TEST(CinetiqueLecteurIndependant, LitLesSeriesEcrites) {
  struct Cas {
    const char* nom;
    std::vector<double> temps;
  };
  // Only "décroissance" has more than two readings, so its third reading (t = 1.01) is the one
  // made missing; "une mesure" checks a series of a single point.
  const Cas cas[] = {
      {"décroissance", {0, 0.503, 1.01, 1.498, 2.0, 2.51, 3.002, 10.5, 600.25}},
      {"une mesure", {0}},
  };
  QTemporaryDir dossier;
  std::vector<TFichierCinetique> series;
  QStringList fichiers;
  for (const Cas& c : cas) {
    TFichierCinetique s;
    s.lambda = 430;
    s.faits.commentaire = QString::fromUtf8(c.nom);
    // Absorbance 1.1·exp(−0.01·t) + 0.02, so t = 0 gives 1.12 and t = 600.25 gives about 0.0227.
    for (double t : c.temps) s.lectures.push_back({t, 1.1 * std::exp(-0.01 * t) + 0.02});
    if (s.lectures.size() > 2) s.lectures[2].absorbance.reset();  // a missing reading stays missing
    const QString chemin = dossier.filePath(QStringLiteral("c%1.jdx").arg(series.size()));
    QString erreur;
    ASSERT_TRUE(EnregistreCinetique(chemin, s, FormatSpectre::Jcamp, erreur)) << erreur.toStdString();
    series.push_back(s);
    fichiers << chemin;
  }
  // All files are read in one call, and the checks below pair each result with its series by
  // position.
  const std::vector<TLuIndependant> lus = LitJcampIndependant(fichiers);
  ASSERT_EQ(lus.size(), series.size());
  for (std::size_t i = 0; i < lus.size(); ++i) {
    const TFichierCinetique& s = series[i];
    SCOPED_TRACE(s.faits.commentaire.toStdString());
    EXPECT_EQ(lus[i].titre, s.faits.commentaire);
    ASSERT_EQ(lus[i].x.size(), s.lectures.size());
    ASSERT_EQ(lus[i].y.size(), s.lectures.size());
    // Half a unit of the last significant digit, with no scaling by the size of the value: a
    // precision of 4 gives 0.5·10⁻³ = 0.0005.
    const double demiUnite = 0.5 * std::pow(10.0, -(s.faits.precision - 1));
    for (std::size_t k = 0; k < s.lectures.size(); ++k) {
      EXPECT_NEAR(lus[i].x[k], s.lectures[k].t, kEcartTemps) << k;
      if (s.lectures[k].absorbance) {
        EXPECT_NEAR(lus[i].y[k], *s.lectures[k].absorbance, demiUnite) << k;
      } else {
        // A missing reading must come back from the independent parser as NaN.
        EXPECT_TRUE(std::isnan(lus[i].y[k])) << k << " : " << lus[i].y[k];
      }
    }
  }
}

}  // namespace
