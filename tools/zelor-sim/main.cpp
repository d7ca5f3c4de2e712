// zelor-sim: the instrument on a pseudo-terminal (on Windows, on a COM
// port), for end-to-end tests, benchmarks and running the program without
// the real instrument.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "tools/zelor-sim/Simulateur.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include "tools/zelor-sim/CarteComPorts.h"
#endif

namespace {

std::atomic<TSimulateur*> gSimulateur = nullptr;

// Points the signal handler at the simulator for as long as it lives.
struct TCibleSignaux {
  explicit TCibleSignaux(TSimulateur* sim) { gSimulateur = sim; }
  ~TCibleSignaux() { gSimulateur = nullptr; }
};

#ifdef _WIN32
// Ctrl+C, Ctrl+Break and the console's closing stop the run; the handler
// runs on a thread of its own and only queues the request.
BOOL WINAPI SurControleConsole(DWORD evenement) {
  TSimulateur* sim = gSimulateur.load();
  if (!sim) return FALSE;  // nothing to undo: the default handler ends the process
  if (evenement == CTRL_C_EVENT || evenement == CTRL_BREAK_EVENT || evenement == CTRL_CLOSE_EVENT) {
    sim->Stop();
    return TRUE;
  }
  return FALSE;
}

void InstalleSignaux() {
  ::SetConsoleCtrlHandler(SurControleConsole, TRUE);
}
#else
void SurSignal(int numero) {
  TSimulateur* sim = gSimulateur.load();
  if (!sim) _exit(128 + numero);  // nothing registered yet, nothing to undo
  if (numero == SIGUSR1)
    sim->BasculeCuvette();
  else if (numero == SIGUSR2)
    sim->DemandeStatistiques();
  else
    sim->Stop();
}

void InstalleSignaux() {
  struct sigaction action {};
  action.sa_handler = SurSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int numero : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaction(numero, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}
#endif

bool EcritFichierPeripherique(const QString& fichier, const QString& peripherique, QString* erreur) {
  QSaveFile f(fichier);
  if (f.open(QIODevice::WriteOnly) && f.write(peripherique.toLocal8Bit() + '\n') >= 0 && f.commit())
    return true;
  *erreur = QStringLiteral("Écriture impossible de %1").arg(fichier);
  return false;
}

#ifdef _WIN32
// The console shows the French messages in UTF-8 while the simulator runs,
// and gets its own code page back after: it outlives the program.
class TConsoleUtf8 {
 public:
  TConsoleUtf8() {
    if (pageAvant_ != 0) ::SetConsoleOutputCP(CP_UTF8);
  }
  ~TConsoleUtf8() {
    if (pageAvant_ != 0) ::SetConsoleOutputCP(pageAvant_);
  }

 private:
  UINT pageAvant_ = ::GetConsoleOutputCP();  // 0 without a console
};
QByteArray PourConsole(const QString& texte) {
  return texte.toUtf8();
}
#else
QByteArray PourConsole(const QString& texte) {
  return texte.toLocal8Bit();
}
#endif

int Echec(const QString& message) {
  std::fprintf(stderr, "zelor-sim : %s\n", PourConsole(message).constData());
  return 1;
}

#ifdef _WIN32
int Sert(const TSimOptions& options) {
  TSimulateur sim(options);
  // From here Ctrl+C stops the run and the clean-up below still happens.
  const TCibleSignaux cible(&sim);
  QString erreur;
  if (!sim.Prepare(&erreur)) return Echec(erreur);
  if (!options.fichierPeripherique.isEmpty() &&
      !EcritFichierPeripherique(options.fichierPeripherique, options.port, &erreur))
    return Echec(erreur);
  std::printf("%s\n", options.port.toLocal8Bit().constData());
  std::fflush(stdout);

  sim.Run();

  if (!options.fichierPeripherique.isEmpty()) QFile::remove(options.fichierPeripherique);
  return 0;
}
#else
// A serial device of the machine, at the instrument's line settings; -1
// with a French message.
int OuvrePort(const QString& chemin, QString* erreur) {
  const int fd = open(chemin.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && ConfigureLigneInstrument(fd)) return fd;
  if (fd >= 0) close(fd);
  *erreur = QStringLiteral("Ouverture impossible du port %1").arg(chemin);
  return -1;
}

int Sert(const TSimOptions& options) {
  QString erreur;
  const int ligne = options.port.isEmpty() ? -1 : OuvrePort(options.port, &erreur);
  if (!options.port.isEmpty() && ligne < 0) return Echec(erreur);
  TSimulateur sim(options, ligne);
  // From here a signal stops the run and the clean-up below still happens.
  const TCibleSignaux cible(&sim);
  if (!sim.Prepare(&erreur)) return Echec(erreur);
  const QString peripherique = options.port.isEmpty() ? sim.CheminEsclave() : options.port;
  TCarteComPorts carte;
  if (options.com > 0 && !carte.Inscrit(options.com, peripherique, &erreur)) return Echec(erreur);
  if (!options.fichierPeripherique.isEmpty() &&
      !EcritFichierPeripherique(options.fichierPeripherique, peripherique, &erreur))
    return Echec(erreur);
  std::printf("%s\n", peripherique.toLocal8Bit().constData());
  std::fflush(stdout);

  sim.Run();

  // The device is gone with us: no file may keep pointing at it.
  if (!options.fichierPeripherique.isEmpty()) QFile::remove(options.fichierPeripherique);
  if (!carte.Desinscrit(&erreur)) return Echec(erreur);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const TConsoleUtf8 console;
#endif
  InstalleSignaux();
  QCoreApplication application(argc, argv);
  QString erreur;
  const std::optional<TSimOptions> options = LitOptions(application.arguments().mid(1), &erreur);
  if (!options) {
    Echec(erreur);
    return 2;
  }
  if (options->aide) {
    std::printf("%s", PourConsole(AideOptions()).constData());
    return 0;
  }
  return Sert(*options);
}
