// The font of a canvas: a family and the height of a whole text line
// (ascent plus descent) in pixels, as the graph kernel lays out its texts.
#pragma once

#include <QFont>
#include <string_view>

QFont PoliceCellule(std::string_view nom, int hauteurCellule);
