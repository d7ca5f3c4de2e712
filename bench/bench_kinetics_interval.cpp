// Runs "zelor-scan cinetique" sessions against the simulator at real
// 9600-baud line timing (no motor time) for intervals of 0.5 s and 2 s, and
// compares the spacing of the readings' stamps with the interval asked:
//   ratio kinetics_interval_error_median      median |spacing − interval| / interval
//   ratio kinetics_interval_worst_excess_ms   worst spacing − interval − one exchange, in ms
// The baseline, one reading's exchange on the line, is measured in the same
// run from two "lire --lambda" sessions that differ only by their number of
// readings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "export/FichierCinetique.h"
#include "tools/zelor-scan/CodesSortie.h"
#include "tools/zelor-scan/LigneCommande.h"
#include "tools/zelor-scan/Progression.h"
#include "tools/zelor-scan/SessionScan.h"
#include "tools/zelor-sim/Simulateur.h"

namespace {

constexpr int PortBanc = 44;
constexpr int LambdaBanc = 500;
constexpr int Baud = 9600;
constexpr double MsParSeconde = 1000;
constexpr double NsParSeconde = 1e9;
// Readings of the two sessions whose difference times one exchange.
constexpr int LecturesCourtes = 1;
constexpr int LecturesLongues = 21;

struct TCasIntervalle {
  double intervalle;  // s
  int lectures;
};
constexpr TCasIntervalle Cas[] = {{0.5, 12}, {2, 6}};

TDemandeScan Demande(const QTemporaryDir& dossier) {
  TDemandeScan d;
  d.port = PortBanc;
  d.ini = dossier.filePath("zelor.INI");
  d.lambdaLecture = LambdaBanc;
  d.brut = true;  // no baseline needed
  d.silencieux = true;
  return d;
}

std::optional<TIssueScan> Lance(const TDemandeScan& demande) {
  TProgression progression(stderr, false, true);
  TSessionScan session(demande, progression);
  TIssueScan issue = session.Execute();
  if (issue.code != kTermine) {
    std::fprintf(stderr, "%s\n", issue.message.toLocal8Bit().constData());
    return std::nullopt;
  }
  return issue;
}

// Seconds a "lire --lambda" session with `lectures` readings takes.
std::optional<double> DureeLecture(const QTemporaryDir& dossier, int lectures) {
  TDemandeScan d = Demande(dossier);
  d.commande = TCommandeScan::Lire;
  d.nomCommande = "lire";
  d.nbLectures = lectures;
  QElapsedTimer chrono;
  chrono.start();
  if (!Lance(d)) return std::nullopt;
  return static_cast<double>(chrono.nsecsElapsed()) / NsParSeconde;
}

double Mediane(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir dossier;

  TSimOptions o;
  o.msParNm = 0;
  o.baud = Baud;
  o.graine = 1;
  o.lambdaDepart = LambdaBanc;
  o.cuvette = TCuvette::Echantillon;
  o.reaction = TReaction{0.05, 0};
  o.journal = "/dev/null";
  TSimulateur simulateur(o);
  QString erreur;
  if (!simulateur.Prepare(&erreur)) {
    std::fprintf(stderr, "%s\n", erreur.toLocal8Bit().constData());
    return 1;
  }
  qputenv("ZELOR_COMPORTS_FILE", dossier.filePath("comports").toLocal8Bit());
  qputenv("ZELOR_COMPORTS", ("COM" + QString::number(PortBanc) + "=" + simulateur.CheminEsclave()).toLocal8Bit());
  simulateur.Start();

  const std::optional<double> courte = DureeLecture(dossier, LecturesCourtes);
  const std::optional<double> longue = DureeLecture(dossier, LecturesLongues);
  if (!courte || !longue) return 1;
  const double echange = (*longue - *courte) / (LecturesLongues - LecturesCourtes);
  std::printf("one reading exchange: %.2f ms\n", echange * MsParSeconde);

  std::vector<double> erreurs;
  double pireExces = -INFINITY;
  for (const TCasIntervalle& c : Cas) {
    TDemandeScan d = Demande(dossier);
    d.commande = TCommandeScan::Cinetique;
    d.nomCommande = "cinetique";
    d.intervalle = c.intervalle;
    d.nbLectures = c.lectures;
    d.sortie = dossier.filePath(QStringLiteral("cinetique-%1.csv").arg(c.intervalle));
    if (!Lance(d)) return 1;
    const TLectureCinetiqueFichier lu = OuvreCinetique(d.sortie);
    if (!lu.cinetique || static_cast<int>(lu.cinetique->lectures.size()) != c.lectures) return 1;
    const std::vector<TLectureCinetique>& l = lu.cinetique->lectures;
    double pire = -INFINITY;
    for (std::size_t i = 1; i < l.size(); ++i) {
      const double ecart = l[i].t - l[i - 1].t;
      erreurs.push_back(std::abs(ecart - c.intervalle) / c.intervalle);
      pire = std::max(pire, ecart - c.intervalle);
    }
    std::printf("interval %.1f s: %d readings over %.3f s, worst spacing beyond the interval %.1f ms\n",
                c.intervalle, c.lectures, l.back().t, pire * MsParSeconde);
    pireExces = std::max(pireExces, pire - echange);
  }
  simulateur.Stop();
  simulateur.Attend();

  std::printf("ratio kinetics_interval_error_median %.4f goal <=0.01\n", Mediane(erreurs));
  std::printf("ratio kinetics_interval_worst_excess_ms %.1f goal <=20\n", pireExces * MsParSeconde);
  return 0;
}
