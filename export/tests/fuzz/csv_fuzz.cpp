// Any text as a CSV spectrum. A spectrum read must also survive being written
// and read again.
#include "export/CsvSpectre.h"
#include "export/tests/fuzz/ControleLecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const TLectureSpectre l = LitCsv(QString::fromUtf8(OctetsFuzz(donnees, taille)));
  ControleLecture(l);
  if (l.spectre) {
    const TLectureSpectre relu = LitCsv(QString::fromUtf8(EcritCsv(*l.spectre)));
    ControleLecture(relu);
    if (!relu.spectre) Rompue("un spectre lu, écrit puis relu est refusé");
  }
  return 0;
}
