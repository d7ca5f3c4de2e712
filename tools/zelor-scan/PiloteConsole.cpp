/*
 * Adapts the link pilot to a run without a window. Each move or reading request goes to the base
 * pilot and is then reported to SurDemande. A reading reply must answer the instrument's reading
 * command and hold an accepted absorbance before the base decoding runs. Wavelength and absorbance
 * panel texts are paired into one SurLecture call, and the procedure's end goes to SurFin.
 */
#include "tools/zelor-scan/PiloteConsole.h"

#include <charconv>
#include <optional>

#include "app/Labutil.h"
#include "instrument/Cfgspect.h"
#include "tools/zelor-scan/ReponseSpectro.h"

void TPiloteConsole::EnvoieLambda(int lambda) {
  TPiloteVoie::EnvoieLambda(lambda);
  if (SurDemande) SurDemande();
}

void TPiloteConsole::DemandeAbs() {
  TPiloteVoie::DemandeAbs();
  if (SurDemande) SurDemande();
}

bool TPiloteConsole::DecodeMesure(const std::string& reponse, double& valeur) const {
  // The reply as an exchange keeps it: without its closing check character.
  const std::string texte = reponse.substr(0, reponse.empty() ? 0 : reponse.size() - 1);
  const std::optional<std::string> lue = ValeurRepondue(spectro_.GetAbs, texte);
  const std::optional<QString> refus = lue ? RefusAbsorbance(*lue, spectro_.MiniA, spectro_.MaxiA)
                                           : QStringLiteral("ce n'est pas la réponse à cette demande");
  if (!refus) return TPiloteVoie::DecodeMesure(reponse, valeur);
  valeur = ValeurIndefinie;
  if (SurReponseIncorrecte) SurReponseIncorrecte(texte, *refus);
  return false;
}

void TPiloteConsole::FixePanelLambda(const std::string& texte) {
  // "λ=512 nm": the number after "=".
  lambda_ = -1;
  const auto egal = texte.find('=');
  if (egal == std::string::npos) return;
  int lambda = 0;
  const char* debut = texte.data() + egal + 1;
  if (std::from_chars(debut, texte.data() + texte.size(), lambda).ec == std::errc()) lambda_ = lambda;
}

void TPiloteConsole::FixePanelAbs(const std::string& texte) {
  // The procedures set the wavelength first, then the absorbance.
  if (texte.empty() || lambda_ < 0) return;
  if (SurLecture) SurLecture(lambda_, texte);
}

void TPiloteConsole::FermeDialogue(bool ok) {
  if (SurFin) SurFin(ok);
}
