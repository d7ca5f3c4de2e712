// Canvas that writes an SVG document: every drawing call becomes one SVG
// element, in order, at the pixel coordinates of the kernel. Texts are
// measured with the same fonts as on screen, so the layout is the
// window's. Needs the toolkit's fonts (a GUI application), nothing of a
// vector-graphics module.
#pragma once

#include "graph/Canvas.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QPoint>
#include <QString>
#include <QXmlStreamWriter>
#include <vector>

class SvgCanvas : public Canvas {
 public:
  // A picture of `taille` pixels titled `titre`. The brush starts solid
  // white, the pen and the text black.
  SvgCanvas(QSize taille, const QString& titre);
  SvgCanvas(const SvgCanvas&) = delete;
  SvgCanvas& operator=(const SvgCanvas&) = delete;

  void SetPen(StylePlume style, QColor couleur) override;
  void SetBrush(QColor couleur) override;
  void SetFont(std::string_view nom, int hauteurCellule) override;
  void SetTextColor(QColor couleur) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void FillRect(const Rect& zone) override;
  void TextOut(int x, int y, std::string_view texte) override;
  QSize TextExtent(std::string_view texte) override;
  void Flush() override;

  // Ends the document; its UTF-8 bytes. Drawing after it is ignored.
  QByteArray Termine();

 private:
  void Trait();  // the pen's attributes
  static QString Couleur(QColor couleur);

  QByteArray octets_;
  QXmlStreamWriter xml_;
  bool termine_ = false;
  QColor plume_ = Qt::black;
  bool pointille_ = false;
  QColor brosse_ = Qt::white;
  QColor couleurTexte_ = Qt::black;
  QString famille_;
  int taillePolice_ = 0;
  QFontMetrics mesures_;
  QPoint position_;
  // Line-to calls since the last move, written as one polyline.
  std::vector<QPoint> trace_;
};
