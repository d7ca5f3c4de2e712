/*
 * Turns a double into a short, locale-free graduation label. std::to_chars rounds the value to the
 * requested significant digits in scientific form. The digits and the exponent are then taken out
 * of that text, and the label is rebuilt in fixed or E notation through a writer that never goes
 * past the label limit. ChiffresPourPas picks the digit count so that neighbouring graduations
 * print differently.
 */
#include "graph/Etiquette.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Decimal exponents written in fixed notation: from 0.0001 up to the
// magnitude whose integer digits are all significant.
constexpr int ExposantFixeMin = -4;

// Appends to a bounded buffer; anything past the label limit is cut.
class Ecrivain {
 public:
  explicit Ecrivain(TexteEtiquette& tampon) : tampon_(tampon) {}
  void Ajoute(char c) {
    // Characters past LongueurMaxEtiquette are dropped silently, so the terminator Fin writes at
    // n_ always fits the extra slot of TexteEtiquette.
    if (n_ < LongueurMaxEtiquette) tampon_[n_++] = c;
  }
  void Ajoute(std::string_view s) {
    for (char c : s) Ajoute(c);
  }
  std::string_view Fin() {
    tampon_[n_] = '\0';
    return {tampon_.data(), static_cast<size_t>(n_)};
  }

 private:
  TexteEtiquette& tampon_;
  int n_ = 0;
};

}  // namespace

std::string_view FormateEtiquette(double v, TexteEtiquette& sortie, int chiffres) {
  Ecrivain ecrit(sortie);
  if (!std::isfinite(v)) {
    ecrit.Ajoute('?');
    return ecrit.Fin();
  }
  if (v == 0) {
    ecrit.Ajoute('0');
    return ecrit.Fin();
  }
  chiffres = std::clamp(chiffres, 1, ChiffresEtiquetteMax);
  // Rounds to the significant digits, locale-free: "-d.dde+XX".
  char brut[40];
  // A precision of chiffres - 1 after the point gives chiffres digits in all; for example 1234.5
  // with 3 digits becomes "1.23e+03", which this code prints as 1.23E3.
  const auto r = std::to_chars(brut, brut + sizeof brut, v, std::chars_format::scientific, chiffres - 1);
  const std::string_view s(brut, static_cast<size_t>(r.ptr - brut));
  const bool negatif = s.front() == '-';
  const std::string_view corps = negatif ? s.substr(1) : s;
  const size_t posE = corps.find('e');
  std::array<char, ChiffresEtiquetteMax> chiffresLus{};
  size_t significatifs = 0;
  for (char c : corps.substr(0, posE))
    if (c != '.') chiffresLus[significatifs++] = c;
  const std::string_view tousChiffres(chiffresLus.data(), significatifs);
  std::string_view texteExposant = corps.substr(posE + 1);
  if (texteExposant.front() == '+') texteExposant.remove_prefix(1);
  int exposant = 0;
  std::from_chars(texteExposant.data(), texteExposant.data() + texteExposant.size(), exposant);

  while (significatifs > 1 && chiffresLus[significatifs - 1] == '0') --significatifs;
  const std::string_view utiles(chiffresLus.data(), significatifs);

  if (negatif) ecrit.Ajoute('-');
  if (exposant >= ExposantFixeMin && exposant < chiffres) {
    if (exposant < 0) {
      ecrit.Ajoute("0.");
      // For 0.0123, exponent -2 adds one zero after "0.", then the digits 123.
      for (int i = -1; i > exposant; --i) ecrit.Ajoute('0');
      ecrit.Ajoute(utiles);
    } else {
      // For 12.5 at 3 digits, exponent 1 gives two integer digits, and the point goes in before
      // index 2, giving "12.5"; 12.0 trims to two digits and prints "12".
      const size_t entiers = static_cast<size_t>(exposant) + 1;
      for (size_t i = 0; i < std::max(entiers, significatifs); ++i) {
        if (i == entiers) ecrit.Ajoute('.');
        ecrit.Ajoute(i < tousChiffres.size() ? tousChiffres[i] : '0');
      }
    }
  } else {
    ecrit.Ajoute(utiles.front());
    if (significatifs > 1) {
      ecrit.Ajoute('.');
      ecrit.Ajoute(utiles.substr(1));
    }
    ecrit.Ajoute('E');
    char texte[8];
    const auto fin = std::to_chars(texte, texte + sizeof texte, exposant).ptr;
    ecrit.Ajoute(std::string_view(texte, static_cast<size_t>(fin - texte)));
  }
  return ecrit.Fin();
}

int ChiffresPourPas(double v, double pas) {
  if (v == 0 || !std::isfinite(v) || !(pas > 0) || !std::isfinite(pas)) return ChiffresEtiquette;
  const int ordreValeur = static_cast<int>(std::floor(std::log10(std::abs(v))));
  const int ordrePas = static_cast<int>(std::floor(std::log10(pas)));
  // For 1234.5 with step 0.5, orders 3 and -1 give 5 digits, hence "1234.5"; the result is never
  // fewer than three digits nor more than seventeen.
  return std::clamp(ordreValeur - ordrePas + 1, ChiffresEtiquette, ChiffresEtiquetteMax);
}
