// The wavelength of the highest absorbance of a spectrum: shown under the
// main window's plot, and the calibration's default wavelength.
#pragma once

#include <optional>
#include <span>
#include <string>

struct TLambdaMax {
  int lambda = 0;
  double absorbance = 0;
};

// Over the spectrum's values from `premier` to `dernier` (nm, its index),
// undefined or non-finite values left out; on a tie the shortest wavelength.
// Empty when no value is real.
std::optional<TLambdaMax> LambdaMax(std::span<const double> spectre, int premier, int dernier);

// "λmax=512 nm (A=1.234)", 8-bit like every text of the panels.
std::string TexteLambdaMax(const TLambdaMax& max, int precision);
