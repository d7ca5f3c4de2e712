// Any text as a JCAMP-DX file. A spectrum read must also survive being
// written and read again: what the program opens, it can save and reopen.
#include "export/Jcamp.h"
#include "export/tests/fuzz/ControleLecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const TLectureSpectre l = LitJcamp(QString::fromUtf8(OctetsFuzz(donnees, taille)));
  ControleLecture(l);
  if (l.spectre) {
    const TLectureSpectre relu = LitJcamp(QString::fromUtf8(EcritJcamp(*l.spectre)));
    ControleLecture(relu);
    if (!relu.spectre) Rompue("un spectre lu, écrit puis relu est refusé");
  }
  return 0;
}
