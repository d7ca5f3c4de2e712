// Scans 200..800 nm through the main window's port and protocol against the
// simulator at real 9600-baud line timing and no motor time, and compares
// the scan's duration with the pure line time of the bytes it moved (from
// the simulator's own counts, 10 bits a character):
//   ratio scan_vs_line_time        scan time / line time of bytes sent and received
//   ratio scan_vs_reply_line_time  scan time / line time of the replies alone
// (the simulator paces only what it sends, so the second is the stricter).
// Beside it, for information, a bare client replays the scan's requests, as
// the simulator logged them, to a fresh simulator: one at a time with
// write(), poll() and read(), no dispatcher, no window; what is left of the
// line's time for the program to spend.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "app/PiloteFenetre.h"
#include "app/Specmain.h"
#include "graph/Graphker.h"
#include "instrument/Cfgspect.h"
#include "measure/Balayage.h"
#include "measure/Reglages.h"
#include "tools/zelor-sim/Simulateur.h"
#include "tools/zelor-sim/Trame.h"

namespace {

constexpr uint16_t PortBanc = 43;
constexpr int Debut = 200;
constexpr int Fin = 800;
constexpr int Baud = 9600;
constexpr double BitsParCaractere = 10;
constexpr int DelaiMaxMs = 600000;
// Far above any reply's time on the line: past it the bare client gives up.
constexpr int DelaiReponseMs = 5000;
// A scan's time may exceed the line time of its replies by this much: the
// program's share of each exchange, on top of what any client pays.
constexpr double RatioReponsesVise = 1.12;

// One request of the scan, and how many replies the instrument gave to it.
struct TRequete {
  QByteArray octets;
  int reponses = 0;
};

// The bytes of a log field: "quoted", \r, \n and \xHH escapes.
QByteArray Desechappe(QByteArrayView texte) {
  QByteArray octets;
  if (texte.size() < 2) return octets;
  texte = texte.sliced(1, texte.size() - 2);
  for (qsizetype i = 0; i < texte.size(); ++i) {
    if (texte[i] != '\\' || i + 1 >= texte.size()) {
      octets.append(texte[i]);
    } else if (texte[i + 1] == 'r') {
      octets.append('\r');
      ++i;
    } else if (texte[i + 1] == 'n') {
      octets.append('\n');
      ++i;
    } else if (texte[i + 1] == 'x' && i + 3 < texte.size()) {
      octets.append(static_cast<char>(texte.sliced(i + 2, 2).toByteArray().toInt(nullptr, 16)));
      i += 3;
    }
  }
  return octets;
}

// The requests the simulator received from `debut` of its log on, each with
// the replies it sent before the next one.
std::vector<TRequete> RequetesDuJournal(const QString& chemin, qint64 debut) {
  std::vector<TRequete> requetes;
  QFile journal(chemin);
  if (!journal.open(QIODevice::ReadOnly) || !journal.seek(debut)) return requetes;
  while (!journal.atEnd()) {
    const QByteArray ligne = journal.readLine().trimmed();
    if (ligne.startsWith("RX ")) requetes.push_back({Desechappe(QByteArrayView(ligne).sliced(3))});
    if (ligne.startsWith("TX ") && !requetes.empty()) ++requetes.back().reponses;
  }
  return requetes;
}

// The requests one after the other on `esclave`, each followed by its
// replies (an ETX or an ACK ends each); the seconds taken, or a negative
// value when the line fails or a reply does not come.
double ClientNu(const QString& esclave, const std::vector<TRequete>& requetes) {
  const int fd = ::open(esclave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  QElapsedTimer chrono;
  chrono.start();
  bool ok = true;
  for (const TRequete& r : requetes) {
    ok = ::write(fd, r.octets.constData(), static_cast<size_t>(r.octets.size())) == r.octets.size();
    for (int recues = 0; ok && recues < r.reponses;) {
      pollfd attente{fd, POLLIN, 0};
      char tampon[256];
      const ssize_t n = ::poll(&attente, 1, DelaiReponseMs) > 0 ? ::read(fd, tampon, sizeof tampon) : -1;
      ok = n > 0;
      for (ssize_t i = 0; i < n; ++i) recues += tampon[i] == trame::kEtx || tampon[i] == trame::kAck;
    }
    if (!ok) break;
  }
  const double secondes = chrono.nsecsElapsed() / 1e9;
  ::close(fd);
  return ok ? secondes : -1;
}

// The bare client against a simulator of its own, started as the scan's was;
// its seconds and the line time of the replies it got.
bool MesureClientNu(const TSimOptions& options, const std::vector<TRequete>& requetes, double& secondes,
                    double& reponses) {
  TSimulateur simulateur(options);
  QString erreur;
  if (!simulateur.Prepare(&erreur)) return false;
  simulateur.Start();
  secondes = ClientNu(simulateur.CheminEsclave(), requetes);
  const TStatistiques statistiques = simulateur.Statistiques();
  simulateur.Stop();
  simulateur.Attend();
  reponses = static_cast<double>(statistiques.octetsEnvoyes) * BitsParCaractere / Baud;
  return secondes > 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir dossier;

  TSimOptions o;
  o.msParNm = 0;
  o.baud = Baud;
  o.graine = 1;
  o.lambdaDepart = Debut;
  o.cuvette = TCuvette::Echantillon;
  // The log keeps the scan's requests for the bare client.
  o.journal = dossier.filePath("simulateur.log");
  TSimulateur simulateur(o);
  QString erreur;
  if (!simulateur.Prepare(&erreur)) {
    std::fprintf(stderr, "%s\n", erreur.toLocal8Bit().constData());
    return 1;
  }
  setenv("ZELOR_COMPORTS_FILE", dossier.filePath("comports").toLocal8Bit().constData(), 1);
  setenv("ZELOR_COMPORTS",
         ("COM" + std::to_string(PortBanc) + "=" + simulateur.CheminEsclave().toStdString()).c_str(), 1);
  simulateur.Start();

  Tspectro spectro;
  spectro.Com = PortBanc;
  spectro.Debut = Debut;
  spectro.Fin = Fin;
  TSpectreMain fenetre(spectro);
  fenetre.VoieSerie.SetTracing(tlOff);
  fenetre.VoieSerie.SetLogging(tlOff);
  fenetre.InitAppareil();
  if (!fenetre.AppareilTrouve) return 1;

  Tgraphe& g = *fenetre.Graphe;
  TBalayage balayage(fenetre.Pilote, {g.pointX, g.pointY, g.spectre, g.premier, g.dernier, g.valeurParam},
                     {spectro.Debut, spectro.Fin, spectro.Blanc});
  balayage.LimitesInstrument(spectro.MiniL, spectro.MaxiL);
  QEventLoop boucle;
  fenetre.VoieSerie.SetOnTriggerData([&](TCustomComPort&, uint16_t handle) {
    balayage.DonneeRecue(handle);
    if (balayage.Etat() == TEtatMesure::Fini) boucle.quit();
  });
  balayage.FormActivate(ReglagesDe(spectro));

  const TStatistiques avant = simulateur.Statistiques();
  const qint64 debutJournal = QFileInfo(o.journal).size();
  QElapsedTimer chrono;
  chrono.start();
  balayage.OKBtnClick();
  QTimer::singleShot(DelaiMaxMs, &boucle, &QEventLoop::quit);
  boucle.exec();
  const double secondes = chrono.nsecsElapsed() / 1e9;
  const TStatistiques apres = simulateur.Statistiques();
  fenetre.VoieSerie.SetOpen(false);
  simulateur.Stop();
  simulateur.Attend();
  if (balayage.Etat() != TEtatMesure::Fini) return 1;

  const double recus = static_cast<double>(apres.octetsRecus - avant.octetsRecus);
  const double envoyes = static_cast<double>(apres.octetsEnvoyes - avant.octetsEnvoyes);
  const double ligne = (recus + envoyes) * BitsParCaractere / Baud;
  const double reponses = envoyes * BitsParCaractere / Baud;
  std::printf("scan %d..%d nm: %d points, %.3f s; %0.f bytes sent, %0.f received by the instrument\n", Debut,
              Fin, balayage.NbPoints(), secondes, envoyes, recus);

  const std::vector<TRequete> requetes = RequetesDuJournal(o.journal, debutJournal);
  TSimOptions optionsNu = o;
  optionsNu.journal = "/dev/null";
  double secondesNu = 0;
  double reponsesNu = 0;
  if (!requetes.empty() && MesureClientNu(optionsNu, requetes, secondesNu, reponsesNu)) {
    std::printf(
        "bare client, the same %zu requests (information): %.3f s, %.3f times the line time of its "
        "replies; the scan takes %.3f times the bare client\n",
        requetes.size(), secondesNu, secondesNu / reponsesNu, secondes / secondesNu);
  } else {
    std::printf("bare client: could not replay the scan's requests, no comparison with it\n");
  }
  std::printf("ratio scan_vs_line_time %.3f goal <=1.10\n", secondes / ligne);
  std::printf("ratio scan_vs_reply_line_time %.3f goal <=%.2f\n", secondes / reponses, RatioReponsesVise);
  return 0;
}
