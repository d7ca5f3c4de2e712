// What a series of readings at one wavelength gives: their mean and spread,
// the missing ones ("UNDER", "OVER", "***", no answer) left out and counted,
// never taken for 0.
#pragma once

#include <optional>
#include <vector>

struct TBilanLectures {
  int nombre = 0;                   // readings asked
  int manquantes = 0;               // without a value
  std::optional<double> moyenne;    // none when every reading is missing
  std::optional<double> ecartType;  // sample standard deviation; none below two values
};

TBilanLectures BilanLectures(const std::vector<std::optional<double>>& lectures);
