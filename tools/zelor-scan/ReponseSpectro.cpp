/*
 * Reads the instrument's replies strictly. The command's echo is stripped from the reply, and a
 * value is accepted only when every character is a number character. A reading reply falls into
 * one of three cases: a value, one of the instrument's no-reading tokens, or a refusal with its
 * reason. RefusAbsorbance tests SansLecture before NombreSeul, so a token reply is never refused.
 */
#include "tools/zelor-scan/ReponseSpectro.h"

#include <algorithm>
#include <array>

#include "app/Labutil.h"

namespace {

// Far beyond the noise of a reading at the instrument's limits.
constexpr double MargeAbsorbance = 0.1;
constexpr std::string_view CaracteresNombre = "+-.0123456789Ee";
constexpr std::array<std::string_view, 3> JetonsSansLecture = {"UNDER", "OVER", "***"};

std::string_view SansEspaces(std::string_view texte) {
  while (!texte.empty() && texte.front() == ' ') texte.remove_prefix(1);
  while (!texte.empty() && texte.back() == ' ') texte.remove_suffix(1);
  return texte;
}

}  // namespace

std::optional<std::string> ValeurRepondue(std::string_view commande, std::string_view reponse) {
  std::string_view echo = commande;
  if (!echo.empty() && echo.front() == '?') echo.remove_prefix(1);
  // For command "?L" the echo is "L", so the reply "L 450" gives " 450". A reply shorter than the
  // echo compares as itself and fails, unless it equals the echo.
  if (reponse.substr(0, echo.size()) != echo) return std::nullopt;
  return std::string(reponse.substr(echo.size()));
}

std::optional<double> NombreSeul(std::string_view texte) {
  texte = SansEspaces(texte);
  // Only the characters of CaracteresNombre pass. So "A=0.5" and "1,2" are refused before
  // conversion, and an empty or all-space text gives nothing.
  const bool nombre = !texte.empty() && std::all_of(texte.begin(), texte.end(), [](char c) {
    return CaracteresNombre.find(c) != std::string_view::npos;
  });
  if (!nombre) return std::nullopt;
  const double valeur = TexteVersReel(texte);
  // Text that passes the character check but converts to ValeurIndefinie is refused as well, so
  // that marker never comes out as a value.
  if (valeur == ValeurIndefinie) return std::nullopt;
  return valeur;
}

bool SansLecture(std::string_view valeur) {
  // A token anywhere in the text counts, so " OVER " and "***.**" both mean no reading.
  return std::any_of(JetonsSansLecture.begin(), JetonsSansLecture.end(), [valeur](std::string_view jeton) {
    return valeur.find(jeton) != std::string_view::npos;
  });
}

std::optional<QString> RefusAbsorbance(std::string_view valeur, double mini, double maxi) {
  if (SansLecture(valeur)) return std::nullopt;
  const std::optional<double> absorbance = NombreSeul(valeur);
  if (!absorbance) return QStringLiteral("pas de nombre");
  // Example with mini 0 and maxi 3: 3.05 passes, and 3.2 is refused as an impossible absorbance.
  if (*absorbance < mini - MargeAbsorbance || *absorbance > maxi + MargeAbsorbance)
    return QStringLiteral("absorbance impossible");
  return std::nullopt;
}
