// Any bytes as a spectrum file being opened: the content picks the reader,
// the name's format only breaks ties, so every hint is tried on the same
// bytes.
#include <array>
#include <optional>

#include "export/FichiersSpectre.h"
#include "export/tests/fuzz/ControleLecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static const std::array<std::optional<FormatSpectre>, 4> indices = {
      std::nullopt, FormatSpectre::Jcamp, FormatSpectre::Csv, FormatSpectre::Texte};
  const QByteArray octets = OctetsFuzz(donnees, taille);
  for (const std::optional<FormatSpectre>& indice : indices) ControleLecture(LitSpectre(octets, indice));
  return 0;
}
