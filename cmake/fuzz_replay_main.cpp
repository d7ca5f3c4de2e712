// Replays a fuzz target's corpus without fuzzing: every file of the folders
// (and every file) given on the command line goes once through
// LLVMFuzzerTestOneInput, in name order so that a run is the same each time.
// A crash or a sanitizer report ends the run as it would under libFuzzer;
// an empty corpus fails, since it would prove nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FichiersDe(const fs::path& chemin, std::error_code& erreur) {
  std::vector<fs::path> fichiers;
  if (!fs::is_directory(chemin, erreur)) {
    if (!erreur) fichiers.push_back(chemin);
    return fichiers;
  }
  for (const fs::directory_entry& entree : fs::directory_iterator(chemin, erreur)) {
    if (entree.is_regular_file()) fichiers.push_back(entree.path());
  }
  std::sort(fichiers.begin(), fichiers.end());
  return fichiers;
}

bool Rejoue(const fs::path& fichier) {
  std::ifstream flux(fichier, std::ios::binary);
  if (!flux) return false;
  const std::vector<char> octets{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
  // A zero-length input still gets a valid pointer, as libFuzzer gives it.
  static const std::uint8_t vide = 0;
  const auto* debut = octets.empty() ? &vide : reinterpret_cast<const std::uint8_t*>(octets.data());
  LLVMFuzzerTestOneInput(debut, octets.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage : %s DOSSIER_OU_FICHIER...\n", argv[0]);
    return 2;
  }
  int rejoues = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code erreur;
    const std::vector<fs::path> fichiers = FichiersDe(argv[i], erreur);
    if (erreur) {
      std::fprintf(stderr, "%s : %s\n", argv[i], erreur.message().c_str());
      return 1;
    }
    for (const fs::path& fichier : fichiers) {
      if (!Rejoue(fichier)) {
        std::fprintf(stderr, "%s : illisible\n", fichier.string().c_str());
        return 1;
      }
      ++rejoues;
    }
  }
  std::printf("%d entrée(s) rejouée(s)\n", rejoues);
  return rejoues > 0 ? 0 : 1;
}
