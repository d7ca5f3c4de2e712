/*
 * Tests label formatting: FormateEtiquette writes into the caller's TexteEtiquette buffer and
 * returns the text, and ChiffresPourPas gives how many digits a graduation step needs. The
 * parameter tables fix the three-significant-digit default, the switch to E notation, the ? shown
 * for non-finite values, and the longest forms the buffer must hold. One test checks that the
 * output does not follow the process locale.
 */
#include "graph/Etiquette.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct Format {
  double valeur;
  const char* texte;
};

class FormateEtiquetteTest : public ::testing::TestWithParam<Format> {};

TEST_P(FormateEtiquetteTest, TroisChiffresSignificatifs) {
  TexteEtiquette tampon;
  // The value is printed on failure, so a failing row can be identified.
  EXPECT_EQ(FormateEtiquette(GetParam().valeur, tampon), GetParam().texte) << GetParam().valeur;
}

// Plain decimals are kept from 0.0001 up to 999, while 1000 and 5E-5 switch to E notation.
// Negative zero prints as 0, and NaN or infinity prints as ?.
INSTANTIATE_TEST_SUITE_P(Cas, FormateEtiquetteTest,
                         ::testing::Values(Format{0.5, "0.5"}, Format{12.5, "12.5"}, Format{400, "400"},
                                           Format{1000, "1E3"}, Format{5e-5, "5E-5"}, Format{0, "0"},
                                           Format{-0.0, "0"}, Format{-0.5, "-0.5"}, Format{-1500, "-1.5E3"},
                                           Format{0.0001, "0.0001"}, Format{0.00012345, "0.000123"},
                                           // Rounding to 3 digits decides the notation.
                                           Format{999.4, "999"}, Format{999.6, "1E3"},
                                           Format{0.000099996, "0.0001"}, Format{1.23456, "1.23"},
                                           Format{2.0000001, "2"}, Format{100.4, "100"},
                                           Format{0.30000001192092896, "0.3"}, Format{1e300, "1E300"},
                                           Format{-1.2345e-300, "-1.23E-300"}, Format{123456789, "1.23E8"},
                                           // The longest three-digit form.
                                           Format{-1.23e-307, "-1.23E-307"}, Format{std::nan(""), "?"},
                                           Format{std::numeric_limits<double>::infinity(), "?"}));

struct FormatPas {
  double valeur, pas;
  const char* texte;
};

class EtiquetteSelonLePasTest : public ::testing::TestWithParam<FormatPas> {};

// As many digits as tell a graduation from the next, never fewer than three.
TEST_P(EtiquetteSelonLePasTest, ChiffresDuPas) {
  TexteEtiquette tampon;
  const auto& c = GetParam();
  // The digit count comes from both the value and the step, so neighbouring labels differ. Near
  // -1E6 with step 0.0005, -999999.9995 needs ten significant digits.
  EXPECT_EQ(FormateEtiquette(c.valeur, tampon, ChiffresPourPas(c.valeur, c.pas)), c.texte) << c.valeur;
}

// Three digits are the floor (400 with step 100). More digits appear when the step is finer than
// the third digit: 1005 with step 5, 1.00000002E9 with step 20. The finest step reaches 17 digits.
INSTANTIATE_TEST_SUITE_P(
    Cas, EtiquetteSelonLePasTest,
    ::testing::Values(FormatPas{400, 100, "400"}, FormatPas{0.35, 0.05, "0.35"}, FormatPas{1000, 50, "1E3"},
                      FormatPas{1020, 20, "1.02E3"}, FormatPas{1005, 5, "1005"},
                      FormatPas{499.6, 0.2, "499.6"}, FormatPas{500, 0.2, "500"},
                      FormatPas{-999999.9995, 0.0005, "-999999.9995"},
                      FormatPas{1e9 + 20, 20, "1.00000002E9"}, FormatPas{5e307, 5e307, "5E307"},
                      FormatPas{-9.9999999995e299, 5e289, "-9.9999999995E299"}, FormatPas{0, 0.2, "0"},
                      // The longest form: 17 digits and a negative exponent.
                      FormatPas{-1.2345678901234567e-300, 1e-316, "-1.2345678901234568E-300"}));

TEST(FormateEtiquette, IgnoreLaLocaleDuProcessus) {
  // The current locale is saved as a string because the text that setlocale points to may be
  // overwritten by the next call.
  const std::string avant = std::setlocale(LC_ALL, nullptr);
  // Skipped where the French locale, which writes a decimal comma, is not installed.
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "locale fr_FR.UTF-8 absente";
  TexteEtiquette tampon;
  const std::string texte(FormateEtiquette(1.5, tampon));
  // The locale is restored before the check, so a failure does not leave the French locale in
  // place for later tests.
  std::setlocale(LC_ALL, avant.c_str());
  EXPECT_EQ(texte, "1.5");
}

}  // namespace
