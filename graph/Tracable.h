// Whether readings can be drawn at all, so a caller can say why before
// drawing an empty graph.
#pragma once

#include <span>
#include <string>

// The graph draws any finite values: missing ones (ValeurIndefinie, NaN, an
// infinity) leave gaps, and bounds of any size or span are made usable. So
// only a set without a single finite value is refused: false, with the
// reason in French in `pourquoi`.
bool Tracable(std::span<const double> valeurs, std::string& pourquoi);
