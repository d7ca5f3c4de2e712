// LitSpectre on files built to the size cap (16 MiB) to be as costly as a
// file can: many unknown labels, blank lines, one huge line, many data lines,
// long CSV files, CSV files of comment lines, a long export text. Each is
// timed (median of a few reads) and the memory it adds at its peak measured:
// this program replaces malloc and its kin by counting wrappers around
// glibc's own, so Qt's containers (which allocate with malloc) count as well
// as operator new. Ends with
//   ratio file_open_worst_s            slowest read, seconds
//   ratio file_open_memory_vs_size     largest peak added / file size
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/FichiersSpectre.h"

// ------------------------------------------------------------ allocation count

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> enCours{0};
std::atomic<long long> pic{0};

void Compte(void* p) {
  if (p == nullptr) return;
  const long long n = enCours += static_cast<long long>(malloc_usable_size(p));
  long long ancien = pic.load(std::memory_order_relaxed);
  while (n > ancien && !pic.compare_exchange_weak(ancien, n, std::memory_order_relaxed)) {
  }
}

void Decompte(void* p) {
  if (p != nullptr) enCours -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Compte(p);
  return p;
}
void free(void* p) {
  Decompte(p);
  __libc_free(p);
}
void* calloc(size_t n, size_t taille) {
  void* p = __libc_calloc(n, taille);
  Compte(p);
  return p;
}
void* realloc(void* ancien, size_t n) {
  Decompte(ancien);
  void* p = __libc_realloc(ancien, n);
  // A failed realloc leaves the old block in place.
  Compte(p != nullptr || n == 0 ? p : ancien);
  return p;
}
void* memalign(size_t alignement, size_t n) {
  void* p = __libc_memalign(alignement, n);
  Compte(p);
  return p;
}
void* aligned_alloc(size_t alignement, size_t n) {
  return memalign(alignement, n);
}
int posix_memalign(void** p, size_t alignement, size_t n) {
  *p = memalign(alignement, n);
  return *p == nullptr ? ENOMEM : 0;
}
}

namespace {

constexpr double SecondesVisees = 1;
constexpr double MemoireVisee = 4;  // peak added / file size
constexpr qsizetype Taille = kTailleMaxFichierSpectre;
constexpr int Repetitions = 3;

// `debut`, then `motif` as many times as fits before `fin` within the cap.
QByteArray Remplit(const QByteArray& debut, const QByteArray& motif, const QByteArray& fin) {
  QByteArray f = debut;
  f.reserve(Taille);
  while (f.size() + motif.size() + fin.size() <= Taille) f += motif;
  return f + fin;
}

const QByteArray kEnTeteJcamp = "##TITLE=pire cas\r\n##JCAMP-DX=5.01\r\n##XUNITS=NANOMETERS\r\n##YUNITS=ABSORBANCE\r\n";

// One line of ordinates, values of `chiffres` digits, up to the cap.
QByteArray LigneEnorme() {
  const QByteArray debut = kEnTeteJcamp + "##FIRSTX=0\r\n##LASTX=1000\r\n##NPOINTS=1000000\r\n##XYDATA=(X++(Y..Y))\r\n0";
  return Remplit(debut, " 1", "\r\n##END=\r\n");
}

// A valid spectrum of the most points a JCAMP-DX file may hold, one a line:
// the most lines of data the cap allows.
QByteArray LignesDeDonnees() {
  constexpr int Points = 1'000'000;
  QByteArray f = kEnTeteJcamp + "##XFACTOR=0.001\r\n##YFACTOR=0.0000001\r\n##FIRSTX=0\r\n##LASTX=999.999\r\n"
                                "##NPOINTS=1000000\r\n##XYDATA=(X++(Y..Y))\r\n";
  f.reserve(Taille);
  for (int i = 0; i < Points; ++i) f += QByteArray::number(i) + ' ' + QByteArray::number(1000000 + i % 9000000) + "\r\n";
  return f + "##END=\r\n";
}

// Pairs x, y, one a line, up to the point cap.
QByteArray CouplesXY() {
  constexpr int Points = 1'000'000;
  QByteArray f = kEnTeteJcamp + "##XYPOINTS=(XY..XY)\r\n";
  f.reserve(Taille);
  for (int i = 0; i < Points && f.size() < Taille - 64; ++i) {
    f += QByteArray::number(i * 0.001, 'f', 3) + ',' + QByteArray::number(1 + i % 9000) + "\r\n";
  }
  return f + "##END=\r\n";
}

QByteArray CsvLong() {
  QByteArray f = "nm,A\r\n";
  for (int i = 0; f.size() < Taille - 64; ++i) f += QByteArray::number(i * 0.001, 'f', 3) + ",0.123456\r\n";
  return f;
}

QByteArray TexteLong() {
  const QByteArray debut = "C:\\ZELOR\\ZELOR.EXE 12/12/2026 10:00\r\nSpectre Zelor\r\ncommentaire\r\nlambda\tA\r\nnm\t\r\n";
  // Values long enough that every line is read under the point cap.
  return Remplit(debut, "500\t0.12345678901234567\r\n", "&1 NOMX\r\n");
}

struct Cas {
  const char* nom;
  std::function<QByteArray()> fabrique;
  std::optional<FormatSpectre> indice;
};

const std::vector<Cas>& LesCas() {
  static const std::vector<Cas> cas = {
      {"jcamp_unknown_labels", [] { return Remplit(kEnTeteJcamp, "##A=\r\n", "##END=\r\n"); }, FormatSpectre::Jcamp},
      {"jcamp_blank_lines", [] { return Remplit(kEnTeteJcamp, "\r\n", "##END=\r\n"); }, FormatSpectre::Jcamp},
      {"jcamp_huge_line", LigneEnorme, FormatSpectre::Jcamp},
      {"jcamp_huge_title", [] { return Remplit("##TITLE=", "x", "\r\n##JCAMP-DX=5.01\r\n##END=\r\n"); }, FormatSpectre::Jcamp},
      {"jcamp_data_lines", LignesDeDonnees, FormatSpectre::Jcamp},
      {"jcamp_xy_pairs", CouplesXY, FormatSpectre::Jcamp},
      {"csv_long", CsvLong, FormatSpectre::Csv},
      {"csv_comment_lines", [] { return Remplit("", "# A=1\r\n", "400,1\r\n"); }, FormatSpectre::Csv},
      {"csv_blank_lines", [] { return Remplit("", "\r\n", "400,1\r\n"); }, FormatSpectre::Csv},
      {"text_long", TexteLong, FormatSpectre::Texte},
  };
  return cas;
}

std::map<std::string, QByteArray>& Fichiers() {
  static std::map<std::string, QByteArray> fichiers;
  return fichiers;
}

void BM_Ouvre(benchmark::State& state, const Cas& c) {
  const QByteArray& contenu = Fichiers().at(c.nom);
  for (auto _ : state) {
    const TLectureSpectre l = LitSpectre(contenu, c.indice);
    benchmark::DoNotOptimize(l.spectre.has_value());
  }
}

class Rapporteur : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        secondes[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000;  // reported in ms
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> secondes;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Cas& c : LesCas()) {
    Fichiers()[c.nom] = c.fabrique();
    benchmark::RegisterBenchmark(c.nom, [&c](benchmark::State& s) { BM_Ouvre(s, c); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true);
  }
  benchmark::Initialize(&argc, argv);
  Rapporteur rapporteur;
  benchmark::RunSpecifiedBenchmarks(&rapporteur);
  benchmark::Shutdown();

  double pireTemps = 0;
  double pireMemoire = 0;
  for (const Cas& c : LesCas()) {
    // Left out by --benchmark_filter.
    if (rapporteur.secondes.count(c.nom) == 0) continue;
    const QByteArray& contenu = Fichiers()[c.nom];
    const long long avant = enCours.load();
    pic = avant;
    const TLectureSpectre l = LitSpectre(contenu, c.indice);
    const double ajoute = double(pic.load() - avant);
    const double parOctet = ajoute / double(contenu.size());
    const double secondes = rapporteur.secondes[c.nom];
    pireTemps = std::max(pireTemps, secondes);
    pireMemoire = std::max(pireMemoire, parOctet);
    std::printf("%-22s %6.2f MiB  %8.3f s  peak added %7.1f MiB = %5.2f x size  %s\n", c.nom,
                double(contenu.size()) / (1 << 20), secondes, ajoute / (1 << 20), parOctet,
                l.spectre ? "read" : qPrintable(l.erreur.left(70)));
  }
  std::printf("ratio file_open_worst_s %.3f goal <=%g\n", pireTemps, SecondesVisees);
  std::printf("ratio file_open_memory_vs_size %.2f goal <=%g\n", pireMemoire, MemoireVisee);
  return 0;
}
