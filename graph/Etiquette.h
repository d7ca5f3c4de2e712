// Text of a graduation label.
#pragma once

#include <array>
#include <string_view>

// Room for the longest label and a terminating zero: a sign, 17 digits, the
// point and a three-digit negative exponent.
inline constexpr int LongueurMaxEtiquette = 24;
using TexteEtiquette = std::array<char, LongueurMaxEtiquette + 1>;

inline constexpr int ChiffresEtiquette = 3;
// Most digits a double carries.
inline constexpr int ChiffresEtiquetteMax = 17;

// Writes v with `chiffres` significant digits (3 by default, 1 to 17) into
// `sortie` and returns the text: fixed notation without trailing zeros when
// the rounded magnitude lies in [0.0001, 10^chiffres) — [0.0001, 1000) for
// three digits — else mantissa "E" exponent (1E3, 5E-5, -1.25E-7); zero is
// "0". Always "." as separator, whatever the process locale. Non-finite
// values give "?".
std::string_view FormateEtiquette(double v, TexteEtiquette& sortie, int chiffres = ChiffresEtiquette);

// Significant digits that tell the graduation v apart from its neighbours
// `pas` away: three, or more when the step lies below v's third digit.
int ChiffresPourPas(double v, double pas);
