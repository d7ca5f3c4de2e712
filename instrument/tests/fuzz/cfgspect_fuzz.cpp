// Any bytes as the configuration file: whatever it holds, every value the
// program goes on with lies in a range it can work with, and the baseline
// keys land inside the wavelength table. The values are then used the way
// the link and the save at exit use them.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/Labutil.h"
#include "instrument/Cfgspect.h"
#include "instrument/Protocole.h"
#include "serial/ComPort.h"

// The configuration is read from a path; only an anonymous memory file gives
// one without writing a file (Linux), so the target is left out elsewhere.
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kChiffresMaximaux = 18;

// The bytes behind a path without any file on disk: an anonymous memory file
// reached through /proc, rewritten for each input.
QString CheminDuContenu(const std::uint8_t* donnees, std::size_t taille) {
  static const int fd = memfd_create("zelor-fuzz-ini", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, donnees, taille, 0) != static_cast<ssize_t>(taille)) {
    std::perror("memfd");
    std::abort();
  }
  return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

[[noreturn]] void Rompue(const char* promesse) {
  std::fprintf(stderr, "configuration : %s\n", promesse);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static TCustomComPort voie;  // never opened
  Tspectro spectro;
  spectro.LitIni(CheminDuContenu(donnees, taille));
  if (spectro.Precision < 1 || spectro.Precision > kChiffresMaximaux) Rompue("Precision hors limites");
  if (spectro.NbreDecimales < 0 || spectro.NbreDecimales > kChiffresMaximaux) Rompue("NbreDecimales hors limites");
  if (spectro.MiniL < 0 || spectro.MaxiL <= spectro.MiniL || spectro.MaxiL > LambdaMaxTable) {
    Rompue("MiniL..MaxiL hors de la table");
  }
  if (spectro.PasMax < 1 || spectro.PasMax > LambdaMaxTable) Rompue("PasMax hors limites");

  TProtocole protocole(voie, spectro);
  std::size_t longueur = protocole.CommandeLambda(spectro.Debut).size();
  longueur += ReelVersIni(spectro.MiniA).size() + ReelVersIni(spectro.MaxiA).size() +
              ReelVersIni(spectro.Yseconde).size();
  for (int lambda = spectro.MiniL; lambda <= spectro.MaxiL; ++lambda) {
    longueur += ReelVersIni(spectro.Blanc[lambda]).size();
  }
  volatile std::size_t garde = longueur;  // keeps the conversions from being optimised away
  (void)garde;
  return 0;
}
