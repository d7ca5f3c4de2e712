/*
 * Turns the kernel's canvas calls into SVG elements, written by a QXmlStreamWriter into an
 * in-memory byte array. The setters only remember the pen, brush, font and text colour, which are
 * then written as attributes on each element. LineTo calls collect in trace_ and become one
 * polyline at the next Flush. Every other drawing call and setter flushes first, so the document
 * keeps the order of the calls. Termine flushes, closes the document once and returns the bytes;
 * after that, every writer returns early and the bytes stay as they were.
 */
#include "graph/SvgCanvas.h"

#include "graph/PoliceCellule.h"
#include "graph/TexteMesurial.h"

#include <QFont>
#include <algorithm>

namespace {

// Strokes are one pixel wide and centred on the pixels, as on screen.
const QString DemiPixel = QStringLiteral("translate(.5 .5)");
// A dotted pen covers one pixel in three from the line's start: dots of no
// length, squared off to one pixel.
const QString Pointille = QStringLiteral("0 3");
// Where the named font is missing.
const QString FamilleDeSecours = QStringLiteral("sans-serif");

// XML 1.0 has no place for the control characters but tab and line ends.
QString TexteXml(QString texte) {
  // Works on its own copy of the text, by reference, and replaces each control code below 0x20
  // with U+FFFD; tab, line feed and carriage return are kept because XML 1.0 allows them.
  for (QChar& c : texte)
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = QChar::ReplacementCharacter;
  return texte;
}

}  // namespace

// The writer fills octets_, so Termine can return the whole buffer. mesures_ starts from a default
// QFont, so text heights and baselines follow the canvas font only after the first SetFont.
SvgCanvas::SvgCanvas(QSize taille, const QString& titre) : xml_(&octets_), mesures_(QFont()) {
  xml_.setAutoFormatting(true);
  xml_.writeStartDocument();
  xml_.writeStartElement(QStringLiteral("svg"));
  xml_.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
  xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
  xml_.writeAttribute(QStringLiteral("width"), QString::number(taille.width()));
  xml_.writeAttribute(QStringLiteral("height"), QString::number(taille.height()));
  // A viewBox equal to the width and height makes one user unit one pixel, so the kernel's integer
  // coordinates are written unchanged.
  xml_.writeAttribute(QStringLiteral("viewBox"),
                      QStringLiteral("0 0 %1 %2").arg(taille.width()).arg(taille.height()));
  // The title goes through TexteXml like every drawn text, so control characters in it are
  // replaced before they reach the document.
  xml_.writeTextElement(QStringLiteral("title"), TexteXml(titre));
}

QString SvgCanvas::Couleur(QColor couleur) {
  // A fully transparent colour becomes none, so nothing is painted; any other colour is written by
  // QColor::name as #rrggbb, a form that carries no alpha.
  return couleur.alpha() == 0 ? QStringLiteral("none") : couleur.name();
}

void SvgCanvas::SetPen(StylePlume style, QColor couleur) {
  // Flushes before the pen changes, so the pending polyline is written with the pen it was drawn
  // with.
  Flush();
  plume_ = couleur;
  pointille_ = style == StylePlume::Pointille;
}

void SvgCanvas::SetBrush(QColor couleur) {
  Flush();
  brosse_ = couleur;
}

void SvgCanvas::SetFont(std::string_view nom, int hauteurCellule) {
  Flush();
  const QFont police = PoliceCellule(nom, hauteurCellule);
  famille_ = police.family();
  taillePolice_ = police.pixelSize();
  mesures_ = QFontMetrics(police);
}

void SvgCanvas::SetTextColor(QColor couleur) {
  couleurTexte_ = couleur;
}

// Shared by line, rect and polyline. The half-pixel translation puts each one-wide stroke on pixel
// centres, and square caps extend it by half a pixel at both ends: a line from (0,0) to (4,0) then
// covers pixels 0 to 4, as the screen canvas's fill does.
void SvgCanvas::Trait() {
  xml_.writeAttribute(QStringLiteral("stroke"), Couleur(plume_));
  xml_.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
  xml_.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("square"));
  if (pointille_) xml_.writeAttribute(QStringLiteral("stroke-dasharray"), Pointille);
  xml_.writeAttribute(QStringLiteral("transform"), DemiPixel);
}

void SvgCanvas::Line(int x1, int y1, int x2, int y2) {
  Flush();
  position_ = QPoint(x2, y2);
  // position_ moves even after Termine, so the current point stays in step with the calls.
  if (termine_) return;
  xml_.writeEmptyElement(QStringLiteral("line"));
  xml_.writeAttribute(QStringLiteral("x1"), QString::number(x1));
  xml_.writeAttribute(QStringLiteral("y1"), QString::number(y1));
  xml_.writeAttribute(QStringLiteral("x2"), QString::number(x2));
  xml_.writeAttribute(QStringLiteral("y2"), QString::number(y2));
  Trait();
}

void SvgCanvas::MoveTo(int x, int y) {
  Flush();
  position_ = QPoint(x, y);
}

// No flush here. The first LineTo after a move seeds trace_ with the current point: MoveTo(1,1),
// LineTo(5,1), LineTo(5,9) ends up as the points "1,1 5,1 5,9".
void SvgCanvas::LineTo(int x, int y) {
  if (trace_.empty()) trace_.push_back(position_);
  position_ = QPoint(x, y);
  trace_.push_back(position_);
}

void SvgCanvas::Rectangle(int left, int top, int right, int bottom) {
  Flush();
  if (termine_) return;
  // The outline runs through the first and the last pixels inside, as the
  // painter's does.
  xml_.writeEmptyElement(QStringLiteral("rect"));
  xml_.writeAttribute(QStringLiteral("x"), QString::number(left));
  xml_.writeAttribute(QStringLiteral("y"), QString::number(top));
  // With the half-pixel shift, a width of right - left - 1 puts the outline through pixels left
  // and right - 1. For left 10 and right 20 the width is 9; a rectangle less than two pixels wide
  // gets width 0.
  xml_.writeAttribute(QStringLiteral("width"), QString::number(std::max(0, right - left - 1)));
  xml_.writeAttribute(QStringLiteral("height"), QString::number(std::max(0, bottom - top - 1)));
  xml_.writeAttribute(QStringLiteral("fill"), Couleur(brosse_));
  Trait();
}

void SvgCanvas::FillRect(const Rect& zone) {
  Flush();
  if (termine_) return;
  xml_.writeEmptyElement(QStringLiteral("rect"));
  // A fill has no stroke and no half-pixel shift, so it covers exactly the zone's width and height
  // from its top-left corner.
  xml_.writeAttribute(QStringLiteral("x"), QString::number(zone.left));
  xml_.writeAttribute(QStringLiteral("y"), QString::number(zone.top));
  xml_.writeAttribute(QStringLiteral("width"), QString::number(zone.Largeur()));
  xml_.writeAttribute(QStringLiteral("height"), QString::number(zone.Hauteur()));
  xml_.writeAttribute(QStringLiteral("fill"), Couleur(brosse_));
}

void SvgCanvas::TextOut(int x, int y, std::string_view texte) {
  Flush();
  if (termine_) return;
  xml_.writeStartElement(QStringLiteral("text"));
  xml_.writeAttribute(QStringLiteral("x"), QString::number(x));
  // The kernel gives the top of the text cell and SVG places text by its baseline, so the font's
  // ascent is added, as the screen canvas does.
  xml_.writeAttribute(QStringLiteral("y"), QString::number(y + mesures_.ascent()));
  xml_.writeAttribute(QStringLiteral("font-family"),
                      famille_.isEmpty() ? FamilleDeSecours : famille_ + QStringLiteral(", ") + FamilleDeSecours);
  if (taillePolice_ > 0) xml_.writeAttribute(QStringLiteral("font-size"), QString::number(taillePolice_));
  xml_.writeAttribute(QStringLiteral("fill"), Couleur(couleurTexte_));
  // Keeps runs of spaces in a label from being collapsed by the viewer.
  xml_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
  xml_.writeCharacters(TexteXml(VersUnicode(texte)));
  xml_.writeEndElement();
}

QSize SvgCanvas::TextExtent(std::string_view texte) {
  return {mesures_.horizontalAdvance(VersUnicode(texte)), mesures_.height()};
}

void SvgCanvas::Flush() {
  // An empty trace writes nothing; after Termine the pending points are discarded unwritten.
  if (trace_.size() >= 2 && !termine_) {
    QString points;
    for (const QPoint& p : trace_) {
      if (!points.isEmpty()) points += u' ';
      points += QString::number(p.x()) + u',' + QString::number(p.y());
    }
    xml_.writeEmptyElement(QStringLiteral("polyline"));
    xml_.writeAttribute(QStringLiteral("points"), points);
    xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    Trait();
  }
  trace_.clear();
}

QByteArray SvgCanvas::Termine() {
  Flush();
  if (!termine_) {
    xml_.writeEndDocument();  // closes the svg element
    termine_ = true;
  }
  // Later calls return the same bytes, because the end of the document is written only once.
  return octets_;
}
