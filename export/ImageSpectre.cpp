/*
 * Renders a Tgraphe as PNG, SVG or PDF bytes of a given pixel size and writes them with
 * EcritFichierAtomique. EcritImage checks the size, picks the encoder and rejects empty output.
 * Each encoder draws a copy of the graph, so the caller's frame stays as it is. With
 * ZELOR_SVG_OWN, SVG comes from SvgCanvas; otherwise it comes from QSvgGenerator. DessinePage puts
 * a bold caption and an optional comment above the graph.
 */
#include "export/ImageSpectre.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#ifndef ZELOR_SVG_OWN
#include <QSvgGenerator>
#endif

#include <algorithm>

#include "export/FichiersSpectre.h"
#include "graph/CanvasPrete.h"
#include "graph/Graphe.h"
#include "graph/QPainterCanvas.h"
#ifdef ZELOR_SVG_OWN
#include "graph/SvgCanvas.h"
#endif

namespace {

// A picture's resolution: one pixel is one point of a PDF page.
constexpr int kPointsParPouce = 72;
constexpr char kTitreImage[] = "Spectre Zelor";

// Both sides must lie inside the inclusive range; one side out of range is enough to refuse.
bool TailleValide(QSize taille) {
  return taille.width() >= kCoteMinImage && taille.height() >= kCoteMinImage &&
         taille.width() <= kCoteMaxImage && taille.height() <= kCoteMaxImage;
}

QByteArray Png(const Tgraphe& graphe, QSize taille) {
  QImage image(taille, QImage::Format_RGB32);
  // RGB32 has no alpha, so the white fill is the background.
  image.fill(Qt::white);
  {
    QPainter p(&image);
    DessineGraphe(graphe, p, QRect(QPoint(0, 0), taille));
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "PNG");
  return octets;
}

#ifdef ZELOR_SVG_OWN
QByteArray Svg(const Tgraphe& graphe, QSize taille) {
  // The copy takes the new frame and draws, leaving the caller's graph unchanged.
  Tgraphe copie = graphe;
  SvgCanvas svg(taille, QString::fromLatin1(kTitreImage));
  {
    const TCanvasPrete prete(copie, svg);
    copie.cadre = RectDe(QRect(QPoint(0, 0), taille));
    copie.Dessine();
  }
  // Termine runs only after the scope above has closed.
  return svg.Termine();
}
#else
QByteArray Svg(const Tgraphe& graphe, QSize taille) {
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&tampon);
  svg.setSize(taille);
  // A view box equal to the size maps one user unit to one pixel.
  svg.setViewBox(QRect(QPoint(0, 0), taille));
  svg.setResolution(kPointsParPouce);
  svg.setTitle(QString::fromLatin1(kTitreImage));
  {
    QPainter p(&svg);
    DessineGraphe(graphe, p, QRect(QPoint(0, 0), taille));
  }
  return octets;
}
#endif

QByteArray Pdf(const Tgraphe& graphe, QSize taille) {
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&tampon);
  pdf.setResolution(kPointsParPouce);
  // Without ExactMatch the page could be snapped to a nearby standard size and no longer match the
  // picture.
  pdf.setPageSize(QPageSize(QSizeF(taille), QPageSize::Point, QString(), QPageSize::ExactMatch));
  // Zero margins make the drawing rectangle start at the page's corner.
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setTitle(QString::fromLatin1(kTitreImage));
  {
    QPainter p(&pdf);
    DessineGraphe(graphe, p, QRect(QPoint(0, 0), taille));
  }
  return octets;
}

}  // namespace

std::optional<FormatImage> FormatImageDuNom(const QString& chemin) {
  // Only the text after the last dot counts, in any case: "Spectre.PDF" and "a.tar.pdf" both give
  // Pdf.
  const QString suffixe = QFileInfo(chemin).suffix().toLower();
  if (suffixe == "png") return FormatImage::Png;
  if (suffixe == "svg") return FormatImage::Svg;
  if (suffixe == "pdf") return FormatImage::Pdf;
  return std::nullopt;
}

void DessineGraphe(const Tgraphe& graphe, QPainter& peintre, const QRect& cadre) {
  Tgraphe copie = graphe;
  QPainterCanvas canvas(peintre);
  const TCanvasPrete prete(copie, canvas);
  copie.cadre = RectDe(cadre);
  copie.Dessine();
}

void DessinePage(const Tgraphe& graphe, QPainter& peintre, const QRect& page, const QString& legende,
                 const QString& commentaire) {
  QFont police = peintre.font();
  // Scales with the page: 1000 px high gives 20 px, and 400 px is raised to 12.
  police.setPixelSize(std::max(12, page.height() / 50));
  police.setBold(true);
  peintre.setFont(police);
  peintre.setPen(Qt::black);
  // Measured for the painter's device, so the spacing matches its resolution.
  const int interligne = QFontMetrics(police, peintre.device()).lineSpacing();
  QRect zone = page;
  peintre.drawText(zone, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, legende);
  zone.setTop(zone.top() + interligne);
  if (!commentaire.isEmpty()) {
    police.setBold(false);
    peintre.setFont(police);
    peintre.drawText(zone, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, commentaire);
    zone.setTop(zone.top() + interligne);
  }
  // With a 24 px spacing and a comment, the graph starts 60 px below the page's top.
  zone.setTop(zone.top() + interligne / 2);
  DessineGraphe(graphe, peintre, zone);
}

bool EcritImage(const Tgraphe& graphe, const QString& chemin, QSize taille, FormatImage format,
                QString& erreur) {
  if (!TailleValide(taille)) {
    erreur = QStringLiteral("taille %1 × %2 hors de %3..%4 pixels")
                 .arg(taille.width())
                 .arg(taille.height())
                 .arg(kCoteMinImage)
                 .arg(kCoteMaxImage);
    return false;
  }
  QByteArray octets;
  switch (format) {
    case FormatImage::Png:
      octets = Png(graphe, taille);
      break;
    case FormatImage::Svg:
      octets = Svg(graphe, taille);
      break;
    case FormatImage::Pdf:
      octets = Pdf(graphe, taille);
      break;
  }
  // Empty bytes mean a failed encoder, and no empty file is written.
  if (octets.isEmpty()) {
    erreur = QStringLiteral("image non produite");
    return false;
  }
  return EcritFichierAtomique(chemin, octets, erreur);
}
