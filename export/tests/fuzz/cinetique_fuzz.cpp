// Any bytes as a kinetics file: a series or a reason, never both nor
// neither; a series read has its times in order and survives being written
// and read again in both formats.
#include "export/FichierCinetique.h"
#include "export/tests/fuzz/ControleLecture.h"

namespace {

void ControleSerie(const TLectureCinetiqueFichier& l) {
  if (!l.cinetique) {
    if (l.erreur.isEmpty()) Rompue("échec sans raison");
    return;
  }
  if (!l.erreur.isEmpty()) Rompue("série et erreur à la fois");
  const std::vector<TLectureCinetique>& m = l.cinetique->lectures;
  if (m.empty()) Rompue("série vide acceptée");
  for (std::size_t i = 1; i < m.size(); ++i) {
    if (m[i].t < m[i - 1].t) Rompue("temps dans le désordre");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const TLectureCinetiqueFichier l = LitCinetique(OctetsFuzz(donnees, taille));
  ControleSerie(l);
  if (!l.cinetique) return 0;
  for (const FormatSpectre format : {FormatSpectre::Csv, FormatSpectre::Jcamp}) {
    const TLectureCinetiqueFichier relu = LitCinetique(ContenuCinetique(*l.cinetique, format));
    ControleSerie(relu);
    if (!relu.cinetique) Rompue("une série lue, écrite puis relue est refusée");
    if (relu.cinetique->lectures.size() != l.cinetique->lectures.size()) Rompue("une série relue n'a plus le même nombre de mesures");
  }
  return 0;
}
