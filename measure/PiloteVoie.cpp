/*
 * Adapts the protocol object and the serial port to the pilot interface the measurement classes
 * use. Every port call goes through Garde, which catches only ESerialError and reports it through
 * SurErreur instead of letting it propagate. Failed calls leave their defaults: LitValeur returns
 * ValeurIndefinie and AddMatchTrigger returns 0, which callers take as no trigger. ReglagesDe
 * copies the instrument configuration's fields into the settings record the measurements take.
 */
#include "measure/PiloteVoie.h"

#include "app/Labutil.h"
#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "measure/Reglages.h"
#include "serial/ComPort.h"

template <class F>
bool TPiloteVoie::Garde(F appel) {
  try {
    appel();
    return true;
  } catch (const ESerialError& erreur) {
    if (SurErreur) SurErreur(erreur.what());
    return false;
  }
}

double TPiloteVoie::LitValeur(const std::string& commande) {
  double valeur = ValeurIndefinie;
  // valeur is overwritten only when the call returns, so on error the sentinel stays.
  Garde([&] { valeur = protocole_.LitValeur(commande); });
  return valeur;
}

void TPiloteVoie::EnvoieLambda(int lambda) {
  Garde([&] { protocole_.EnvoieLambda(lambda); });
}

void TPiloteVoie::DemandeAbs() {
  Garde([&] { protocole_.DemandeAbs(); });
}

void TPiloteVoie::EnvoieCommande(const std::string& commande) {
  Garde([&] { protocole_.EnvoieCommande(commande); });
}

std::string TPiloteVoie::Reponse() const {
  return protocole_.Reponse;
}

bool TPiloteVoie::DecodeMesure(const std::string& reponse, double& valeur) const {
  return spectro_.DecodeMesure(reponse, valeur);
}

void TPiloteVoie::DiscardInput() {
  Garde([&] {
    // The reply an exchange waits for must not be dropped under it.
    protocole_.RefuseSiEchangeEnCours();
    voie_.DiscardInput();
  });
}

THandle TPiloteVoie::AddMatchTrigger(char octet) {
  THandle handle = 0;
  Garde([&] { handle = voie_.AddMatchTrigger(std::string(1, octet), false); });
  return handle;
}

void TPiloteVoie::DeleteTrigger(THandle handle) {
  Garde([&] { voie_.DeleteTrigger(handle); });
}

TReglages ReglagesDe(const Tspectro& spectro) {
  TReglages r;
  r.MiniL = spectro.MiniL;
  r.MaxiL = spectro.MaxiL;
  r.PasMax = spectro.PasMax;
  r.Yseconde = spectro.Yseconde;
  r.Precision = spectro.Precision;
  r.MaxiA = spectro.MaxiA;
  // Both bytes are narrowed to char, the type AddMatchTrigger takes.
  r.AckCommande = static_cast<char>(spectro.AckCommande);
  r.FinMessage = static_cast<char>(spectro.FinMessage);
  r.GetL = spectro.GetL;
  r.AffLambda = spectro.AffLambda;
  r.AffAbs = spectro.AffAbs;
  return r;
}
