// Any bytes as an INI file: read back byte for byte as they came, and a key
// the program writes into them reads back as written, also once the text is
// parsed again, whatever the file held around it.
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/IniFile.h"

namespace {

// Long enough for any integer text, with its blanks.
constexpr std::size_t kLongueurEntier = 64;

[[noreturn]] void Rompue(const char* promesse) {
  std::fprintf(stderr, "fichier INI : %s\n", promesse);
  std::abort();
}

void VerifieEcrits(const IniFile& ini) {
  if (ini.ReadInteger("Spectro", "Com", -1) != 7) Rompue("Com écrit puis relu autrement");
  if (ini.ReadString("Blanc", "400", "") != "0.5") Rompue("valeur écrite puis relue autrement");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const QByteArray contenu(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
  IniFile ini;
  ini.Parse(contenu);
  if (ini.Text() != contenu) Rompue("texte relu différent du fichier");

  const std::string_view texte(contenu.constData(), std::min<std::size_t>(taille, kLongueurEntier));
  volatile bool entier = LitEntierIni(texte).has_value();
  (void)entier;
  (void)ini.ReadString("Spectro", "Baud", "");
  (void)ini.ReadInteger("Spectro", "MaxiL", 0);

  ini.WriteInteger("Spectro", "Com", 7);
  ini.WriteString("Blanc", "400", "0.5");
  VerifieEcrits(ini);
  IniFile relu;
  relu.Parse(ini.Text());
  VerifieEcrits(relu);
  return 0;
}
