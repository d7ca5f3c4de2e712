// Any bytes as the export text of "Vers Mesurial" saved to a file (8-bit, as
// the clipboard gets it).
#include "export/TexteSpectre.h"
#include "export/tests/fuzz/ControleLecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  ControleLecture(LitTexteExport(OctetsFuzz(donnees, taille)));
  return 0;
}
