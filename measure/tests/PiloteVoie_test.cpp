#include "measure/PiloteVoie.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "serial/ComPort.h"
#include "serial/tests/PtyPair.h"

namespace {

constexpr uint16_t PortDeTest = 42;
// Longest the first part of a reply may take to reach the port.
constexpr auto DelaiArrivee = std::chrono::seconds(10);

// The port's side of a pilot; the window's side is not used here.
class TPiloteSansFenetre : public TPiloteVoie {
 public:
  using TPiloteVoie::TPiloteVoie;
  void FixePanelLambda(const std::string&) override {}
  void FixePanelAbs(const std::string&) override {}
  void DessinePoint(int) override {}
  TModeTrace LitModeTrace() const override { return TModeTrace::mtRien; }
  void FixeModeTrace(TModeTrace) override {}
  void FixeBlancFait(bool) override {}
  std::string EditValeur() const override { return {}; }
  void FermeDialogue(bool) override {}
};

bool AttendEntree(TCustomComPort& voie) {
  const auto limite = std::chrono::steady_clock::now() + DelaiArrivee;
  while (!voie.InputReady()) {
    if (std::chrono::steady_clock::now() >= limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(PiloteVoie, EntreeGardeePendantUnEchange) {
  // A handler run while an exchange waits asks the pilot to empty the input:
  // the part of the reply already received must stay for the exchange, and
  // the pilot's owner is told why nothing was done.
  QTemporaryDir dossier;
  TPtyPair ligne;
  ASSERT_TRUE(ligne.Ok());
  ::setenv("ZELOR_COMPORTS_FILE", dossier.filePath("comports").toLocal8Bit().constData(), 1);
  ::setenv("ZELOR_COMPORTS", ("COM" + std::to_string(PortDeTest) + "=" + ligne.SlavePath()).c_str(), 1);
  Tspectro spectro;
  spectro.Com = PortDeTest;
  TComPort voie;
  TProtocole protocole(voie, spectro);
  TPiloteSansFenetre pilote(protocole, voie, spectro);
  std::string erreur;
  pilote.SurErreur = [&](const std::string& texte) { erreur = texte; };
  protocole.ConfigureVoie();

  // The far end sends the start of its answer while the handler runs (so
  // the exchange cannot take it yet), and the rest once the handler is done.
  std::atomic<int> etape{0};
  std::atomic<bool> arret{false};
  auto attendEtape = [&](int n) {
    while (etape < n && !arret) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::thread repondeur([&] {
    std::string commande;
    while (!arret && commande.find('\r') == std::string::npos)
      commande += ligne.Receive(1, std::chrono::milliseconds(20));
    attendEtape(1);
    ligne.Send("\x02RPSO");
    attendEtape(2);
    ligne.Send("NX\x03");
  });
  bool debutRecu = false;
  bool enCours = false;
  QTimer::singleShot(0, [&] {
    enCours = protocole.EchangeEnCours();
    etape = 1;
    debutRecu = AttendEntree(voie);
    pilote.DiscardInput();
    etape = 2;
  });
  const std::string reponse = protocole.LitTexte("?RPS");
  arret = true;
  repondeur.join();
  voie.SetOpen(false);

  EXPECT_TRUE(enCours);
  EXPECT_TRUE(debutRecu);
  EXPECT_EQ(reponse, "ON");
  EXPECT_TRUE(protocole.LiaisonOk);
  EXPECT_EQ(erreur, EEchangeEnCours().what());
}
