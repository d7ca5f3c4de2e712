// Any bytes as the instrument's replies. The first byte is where the useful
// part of a reply starts (DebutReponse, read from the configuration); the
// rest is cut into replies at each end-of-message byte, and each reply is
// decoded the ways the program decodes them: the identification's texts and
// range, the wavelength and the absorbance readings.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Labutil.h"
#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "serial/ComPort.h"

namespace {

void Decode(const TProtocole& protocole, const Tspectro& spectro, const std::string& brute) {
  const std::string reponse = protocole.TrimReponse(brute);
  volatile double valeur = spectro.ExtraitNombre(reponse);
  volatile int lambda = std::clamp(ArrondiEntier(valeur), TProtocole::LambdaMiniAppareil, TProtocole::LambdaMiniLue);
  double mesure = 0;
  volatile bool lue = spectro.DecodeMesure(reponse, mesure);
  volatile std::size_t titre = CoupeChaine(reponse + "N\xb0" + reponse, LongueurChaine).size();
  (void)lambda;
  (void)lue;
  (void)titre;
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
