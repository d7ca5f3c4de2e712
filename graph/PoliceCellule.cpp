#include "graph/PoliceCellule.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cmath>

QFont PoliceCellule(std::string_view nom, int hauteurCellule) {
  QFont police(QString::fromLatin1(nom.data(), static_cast<qsizetype>(nom.size())));
  const int hauteur = std::max(1, hauteurCellule);
  police.setPixelSize(hauteur);
  // A pixel size gives the em height; scale it so a whole line (ascent plus
  // descent) takes the asked height, as the layout expects.
  const int cellule = QFontMetrics(police).height();
  if (cellule > 0 && cellule != hauteur)
    police.setPixelSize(std::max(1, static_cast<int>(std::lround(double(hauteur) * hauteur / cellule))));
  return police;
}
