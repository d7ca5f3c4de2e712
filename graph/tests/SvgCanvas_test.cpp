// The SVG canvas: a well-formed document that holds what the kernel drew,
// the curve's points and the axes' texts, read back with an XML reader.
#include "graph/Graphe.h"
#include "graph/tests/SpectreGaussien.h"
#include "graph/SvgCanvas.h"
#include "graph/TexteMesurial.h"
#include "graph/tests/CanvasEnregistreur.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QSize Taille(800, 500);

// What a reader finds in the document.
struct TLu {
  QString erreur;  // empty when the XML is well formed
  QString racine;
  QString titre;
  std::vector<QString> textes;
  std::vector<Trait> segments;  // of the polylines, in order
};

TLu Lit(const QByteArray& octets) {
  TLu lu;
  QXmlStreamReader xml(octets);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QStringView nom = xml.name();
    if (lu.racine.isEmpty()) lu.racine = nom.toString();
    if (nom == u"title") {
      lu.titre = xml.readElementText();
    } else if (nom == u"text") {
      lu.textes.push_back(xml.readElementText());
    } else if (nom == u"polyline") {
      const QStringList points = xml.attributes().value(QStringLiteral("points")).toString().split(u' ');
      for (qsizetype i = 1; i < points.size(); ++i) {
        const QStringList a = points[i - 1].split(u',');
        const QStringList b = points[i].split(u',');
        lu.segments.push_back({a[0].toInt(), a[1].toInt(), b[0].toInt(), b[1].toInt(), StylePlume::Plein, {}});
      }
    }
  }
  if (xml.hasError()) lu.erreur = xml.errorString();
  return lu;
}

TEST(SvgCanvasTest, TextsAreEscapedAndTheWavelengthSignIsALambda) {
  struct TCas {
    std::string octets;
    QString lu;
  } const cas[] = {
      {"\x88=550 nm", QStringLiteral("\u03bb=550 nm")},
      {"a<b & c>d \"e\" 'f'", QStringLiteral("a<b & c>d \"e\" 'f'")},
      {"]]> </text>", QStringLiteral("]]> </text>")},
      {"A  (\xe9t\xe9)", QStringLiteral("A  (\u00e9t\u00e9)")},
      {"x\x01y", QStringLiteral("x\ufffdy")},
  };
  SvgCanvas canvas(Taille, QStringLiteral("Spectre <Zelor> & co"));
  canvas.SetFont(NomPoliceMesurial, 16);
  for (const TCas& c : cas) canvas.TextOut(10, 10, c.octets);
  const TLu lu = Lit(canvas.Termine());
  ASSERT_TRUE(lu.erreur.isEmpty()) << lu.erreur.toStdString();
  EXPECT_EQ(lu.racine, QStringLiteral("svg"));
  EXPECT_EQ(lu.titre, QStringLiteral("Spectre <Zelor> & co"));
  ASSERT_EQ(lu.textes.size(), std::size(cas));
  for (size_t i = 0; i < std::size(cas); ++i) EXPECT_EQ(lu.textes[i], cas[i].lu) << cas[i].octets;
}

TEST(SvgCanvasTest, ASpectrumKeepsItsCurveAndItsAxisTexts) {
  auto graphe = SpectreGaussien();
  graphe->cadre = {0, 0, Taille.width(), Taille.height()};

  // The same drawing, recorded call by call.
  CanvasEnregistreur enregistreur;
  graphe->canvas = &enregistreur;
  graphe->Dessine();
  SvgCanvas svg(Taille, QStringLiteral("Spectre Zelor"));
  graphe->canvas = &svg;
  graphe->Dessine();
  graphe->canvas = nullptr;

  const TLu lu = Lit(svg.Termine());
  ASSERT_TRUE(lu.erreur.isEmpty()) << lu.erreur.toStdString();
  const std::vector<Trait> courbe = enregistreur.Traits(StylePlume::Plein, QColor(Qt::blue));
  ASSERT_GT(courbe.size(), 100u);
  ASSERT_EQ(lu.segments.size(), courbe.size());
  for (size_t i = 0; i < courbe.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lu.segments[i].x1, courbe[i].x1);
    EXPECT_EQ(lu.segments[i].y1, courbe[i].y1);
    EXPECT_EQ(lu.segments[i].x2, courbe[i].x2);
    EXPECT_EQ(lu.segments[i].y2, courbe[i].y2);
  }
  // The axis titles, and the graduations' labels the recorder saw (one
  // beside the title may be left out where the real font is wider).
  EXPECT_NE(std::find(lu.textes.begin(), lu.textes.end(), QStringLiteral("\u03bb(nm)")), lu.textes.end());
  EXPECT_NE(std::find(lu.textes.begin(), lu.textes.end(), QStringLiteral("A")), lu.textes.end());
  size_t trouves = 0;
  for (const TexteDessine& t : enregistreur.textes)
    trouves += std::count(lu.textes.begin(), lu.textes.end(), VersUnicode(t.texte)) > 0;
  EXPECT_GE(trouves + 1, enregistreur.textes.size());
  EXPECT_GE(lu.textes.size() + 1, enregistreur.textes.size());
}

}  // namespace
