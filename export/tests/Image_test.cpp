// The SVG picture of a spectrum, written to a file and read back as XML,
// whichever writer the build uses (the Qt SVG module, or the graph's own
// SVG canvas where the toolkit has no such module).
#include "export/ImageSpectre.h"
#include "graph/Graphe.h"
#include "graph/tests/SpectreGaussien.h"
#include "graph/TexteMesurial.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>

namespace {

TEST(ImageSpectreTest, TheSvgPictureIsWellFormedWithTheCurveAndTheAxisTitle) {
  auto graphe = SpectreGaussien();

  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString chemin = dossier.filePath(QStringLiteral("trace.svg"));
  QString erreur;
  ASSERT_EQ(FormatImageDuNom(chemin), FormatImage::Svg);
  ASSERT_TRUE(EcritImage(*graphe, chemin, QSize(640, 400), FormatImage::Svg, erreur)) << erreur.toStdString();

  QFile fichier(chemin);
  ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&fichier);
  QString racine;
  QString texte;
  bool bleu = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (racine.isEmpty()) racine = xml.name().toString();
      for (const QXmlStreamAttribute& a : xml.attributes()) bleu = bleu || a.value() == u"#0000ff";
    } else if (xml.isCharacters()) {
      texte += xml.text();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(racine, QStringLiteral("svg"));
  EXPECT_TRUE(bleu) << "no element in the curve's blue";
#ifdef ZELOR_SVG_OWN
  // The own canvas keeps texts as text (the Qt module writes outlines).
  EXPECT_TRUE(texte.contains(QStringLiteral("\u03bb(nm)"))) << texte.toStdString();
#endif
}

}  // namespace
