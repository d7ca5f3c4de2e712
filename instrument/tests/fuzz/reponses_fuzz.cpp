// Any bytes as the instrument's replies. The first byte is where the useful
// part of a reply starts (DebutReponse, a setting of the link); the
// rest is cut into replies at each end-of-message byte, and each reply is
// decoded the ways the program decodes them: the identification's texts and
// range, the wavelength and the absorbance readings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Labutil.h"
#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "serial/ComPort.h"

namespace {

[[noreturn]] void Rompue(const char* promesse) {
  std::fprintf(stderr, "réponse du spectrophotomètre : %s\n", promesse);
  std::abort();
}

// Promises kept whatever the reply: a finite number (or ValeurIndefinie), the
// nearest whole wavelength or 0, a reading that is a real number, a title
// within its capacity.
void Decode(const TProtocole& protocole, const Tspectro& spectro, const std::string& brute) {
  const std::string reponse = protocole.TrimReponse(brute);
  if (reponse.size() > brute.size()) Rompue("réponse rognée plus longue que reçue");
  const double valeur = spectro.ExtraitNombre(reponse);
  if (!std::isfinite(valeur)) Rompue("nombre infini ou NaN");
  const int entier = ArrondiEntier(valeur);
  if (entier != 0 && std::fabs(entier - valeur) > 0.5) Rompue("arrondi loin du nombre");
  double mesure = 0;
  if (spectro.DecodeMesure(reponse, mesure) && (!std::isfinite(mesure) || mesure == ValeurIndefinie)) {
    Rompue("lecture acceptée sans valeur");
  }
  if (CoupeChaine(reponse + "N\xb0" + reponse, LongueurChaine).size() > LongueurChaine) Rompue("titre trop long");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static TCustomComPort voie;  // never opened: only the decoding runs
  static Tspectro spectro;
  static TProtocole protocole(voie, spectro);
  if (taille == 0) return 0;
  spectro.DebutReponse = static_cast<std::int8_t>(donnees[0]);
  const std::string_view flux(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  std::size_t debut = 0;
  while (debut <= flux.size()) {
    std::size_t fin = flux.find(static_cast<char>(spectro.FinMessage), debut);
    if (fin == std::string_view::npos) fin = flux.size();
    Decode(protocole, spectro, std::string(flux.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  return 0;
}
