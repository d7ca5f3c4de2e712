#include "tools/zelor-render/OuvertureSpectre.h"

#include "export/FichiersSpectre.h"

TLectureSpectre OuvreSpectreARendre(const QString& chemin, const TOptionsLecture& options) {
  // The export text is recognised by its content whatever the hint.
  std::optional<FormatSpectre> indice = FormatDuNom(chemin);
  if (indice == FormatSpectre::Texte) indice.reset();
  return OuvreSpectreSelon(chemin, indice, options);
}
