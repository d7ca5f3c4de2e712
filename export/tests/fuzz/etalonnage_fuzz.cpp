// Any bytes as a calibration file: a calibration or a reason, never both nor
// neither, and a calibration read must survive being written and read again
// unchanged.
#include "export/FichierEtalonnage.h"
#include "export/tests/fuzz/ControleLecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const TLectureEtalonnage l = LitEtalonnage(OctetsFuzz(donnees, taille));
  if (!l.etalonnage) {
    if (l.erreur.isEmpty()) Rompue("échec sans raison");
    return 0;
  }
  if (!l.erreur.isEmpty()) Rompue("étalonnage et erreur à la fois");
  if (!l.droite.ok) Rompue("étalonnage lu sans droite");
  const TFichierEtalonnage& e = *l.etalonnage;
  if (e.etalons.empty() || static_cast<int>(e.etalons.size()) > kEtalonsMax) Rompue("nombre d'étalons hors bornes");
  const TLectureEtalonnage relu = LitEtalonnage(EcritEtalonnage(e));
  if (!relu.etalonnage) Rompue("un étalonnage lu, écrit puis relu est refusé");
  if (relu.etalonnage->etalons.size() != e.etalons.size() || relu.droite.pente != l.droite.pente)
    Rompue("un étalonnage relu diffère");
  return 0;
}
