// Any command line of zelor-scan: the input's bytes cut at each NUL into the
// arguments, as the system hands them over (UTF-8 text, and whatever bytes a
// shell lets through). The analysis never fails, and a line it accepts holds
// a scan range in order, a real COM port and a wait of at least a second.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tools/zelor-scan/LigneCommande.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  QStringList arguments;
  if (taille > 0) {
    const QByteArray octets(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
    for (const QByteArray& argument : octets.split('\0')) arguments << QString::fromLocal8Bit(argument);
  }
  const TAnalyseLigne analyse = AnalyseLigne(arguments);
  if (analyse.erreur.isEmpty()) {
    const TDemandeScan& d = analyse.demande;
    const bool bornesEnOrdre = !d.debut || !d.fin || *d.debut < *d.fin;
    if (!bornesEnOrdre || (d.port && *d.port < 1) || d.attente < 1) {
      std::fprintf(stderr, "ligne de commande : valeurs impossibles acceptées\n");
      std::abort();
    }
  }
  return 0;
}
