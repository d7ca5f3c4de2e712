// Dispatcher against the toolkit's own serial port, QSerialPort, on one
// pseudo-terminal: throughput up to the reader on the Qt thread, request/reply
// latency up to the handler on the Qt thread, and the CPU an idle open port
// costs; with the thread hand-overs the dispatcher counted per received batch
// and per exchange. Bare system calls on the same line are printed beside, as
// the floor under any port. Prints "ratio" lines.
#include "serial/DeviceDispatcher.h"
#include "serial/NotifyWindow.h"
#include "serial/tests/PtyPair.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t ThroughputBytes = 4 << 20;
// Throughput rounds, each measuring every side once in an order that turns,
// so that none gets the quieter moments of a shared machine. A pseudo-
// terminal's rate swings severalfold from one transfer to the next, whichever
// side reads it: enough rounds for a steadier median.
constexpr int ThroughputRounds = 11;
// Round trips of each side, the sides alternating one by one.
constexpr int RoundTrips = 3000;
// Consecutive stretches of the round trips, whose figures show the spread.
constexpr int LatencyRounds = 10;
// Against QSerialPort, which reads on the Qt thread itself: the dispatcher's
// reader thread may cost a tenth of its median latency and half its worst.
constexpr double LatenceMedianeVisee = 1.10;
constexpr double LatenceP99Visee = 1.50;
// The dispatcher hands each batch from its reader thread to the Qt thread;
// QSerialPort reads on the Qt thread directly. That hand-over may cost a
// fifth of the rate, and the slowest round no more than a third: far above
// any instrument's line either way, the goal is that the ring and the
// notifications do not throttle a fast line.
constexpr double DebitVise = 0.80;
constexpr double DebitPireTourVise = 0.67;
constexpr auto IdlePeriod = std::chrono::seconds(5);
const std::string Request = "?RPTA\r";
const std::string Reply = "1.234\x03";

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void Feed(TPtyPair& pty, size_t bytes) {
  const std::string block(4096, 'z');
  for (size_t done = 0; done < bytes; done += block.size()) pty.Send(block);
}

double BareThroughput(TPtyPair& pty) {
  const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  const auto start = Clock::now();
  std::thread farEnd([&] { Feed(pty, ThroughputBytes); });
  std::vector<char> buffer(8192);
  size_t got = 0;
  while (got < ThroughputBytes) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 5000);
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) got += static_cast<size_t>(n);
  }
  const double rate = static_cast<double>(got) / Seconds(Clock::now() - start);
  farEnd.join();
  ::close(fd);
  return rate;
}

enum class TTaking { Block, ByteByByte };

// The application's way of taking bytes: the avail notification on the Qt
// thread, whose handler reads what it was told about. A reader that polled
// the ring would only compete with the worker threads for the processor.
// Taken as a block, like the bare loop's read(), or one byte per call.
// Hand-overs the dispatcher counted, per received batch (throughput) and
// per request and reply (latency).
struct THandOvers {
  double perBatch = 0;
  double perExchange = 0;
  double directWrites = 0;  // share of the requests written straight out
};
THandOvers handOvers;

double DispatchThroughput(TPtyPair& pty, TTaking taking) {
  TDeviceDispatcher d;
  d.Open(pty.SlavePath(), 115200, 0, 8, 1, 4096, 4096, 0);
  size_t got = 0;
  std::vector<uint8_t> buffer(TBaseDispatcher::DispatchBufferSize);
  TNotifyWindow window([&](uint32_t message, uint32_t count, uint32_t) {
    if (message != TriggerAvailMsg) return;
    if (taking == TTaking::Block) {
      got += d.ReadBlock(buffer.data(), std::min<uint32_t>(count, TBaseDispatcher::DispatchBufferSize));
      return;
    }
    for (uint32_t i = 0; i < count && d.ReadByte() >= 0; ++i) ++got;
  });
  d.RegisterWindowHandler(&window);
  d.UpdateHandlerService(TBaseDispatcher::ServicePortInstalled);
  d.SetAvailThreshold(1);
  const auto start = Clock::now();
  std::thread farEnd([&] { Feed(pty, ThroughputBytes); });
  while (got < ThroughputBytes) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double rate = static_cast<double>(got) / Seconds(Clock::now() - start);
  farEnd.join();
  const TBaseDispatcher::TCounts counts = d.Counts();
  if (counts.batches > 0) handOvers.perBatch = static_cast<double>(counts.handOvers) / counts.batches;
  d.Close();
  return rate;
}

// The toolkit's port, read as it advises: on readyRead, everything
// available, here into one buffer reused (no allocation per read). 0 when
// it cannot open the line.
double QtPortThroughput(TPtyPair& pty) {
  QSerialPort port(QString::fromStdString(pty.SlavePath()));
  if (!port.open(QIODevice::ReadWrite)) return 0;
  size_t got = 0;
  std::vector<char> buffer(TBaseDispatcher::DispatchBufferSize);
  QObject::connect(&port, &QSerialPort::readyRead, [&] {
    for (qint64 n; (n = port.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0;)
      got += static_cast<size_t>(n);
  });
  const auto start = Clock::now();
  std::thread farEnd([&] { Feed(pty, ThroughputBytes); });
  while (got < ThroughputBytes) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double rate = static_cast<double>(got) / Seconds(Clock::now() - start);
  farEnd.join();
  return rate;
}

// The instrument: answers every request line with a reply.
class TFarEnd {
 public:
  explicit TFarEnd(TPtyPair& pty) : pty_(pty), thread_([this] { Run(); }) {}
  ~TFarEnd() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::string line;
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char c[64];
      const ssize_t n = ::read(pty_.Master(), c, sizeof c);
      for (ssize_t i = 0; i < n; ++i) {
        if (c[i] == '\r') pty_.Send(Reply);
      }
    }
  }
  TPtyPair& pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The three sides of the latency comparison, each open on a line of its own
// with its far end, so that their exchanges can alternate one by one: the
// latency of a pseudo-terminal moves several-fold with the machine's state
// (cores asleep or busy), and alternating spreads every state over the sides
// alike. Exchange() times one request and its reply.
class TBareSide {
 public:
  explicit TBareSide(TPtyPair& pty) : fd_(::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY)), farEnd_(pty) {
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  ~TBareSide() { ::close(fd_); }
  double Exchange() {
    const auto start = Clock::now();
    [[maybe_unused]] ssize_t w = ::write(fd_, Request.data(), Request.size());
    for (bool done = false; !done;) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 5000);
      char c[64];
      const ssize_t n = ::read(fd_, c, sizeof c);
      done = n > 0 && c[n - 1] == '\x03';
    }
    return Seconds(Clock::now() - start);
  }

 private:
  int fd_;
  TFarEnd farEnd_;
};

class TDispatchSide {
 public:
  explicit TDispatchSide(TPtyPair& pty)
      : window_([this](uint32_t message, uint32_t, uint32_t) {
          if (message == TriggerDataMsg) replied_ = true;
        }) {
    d_.Open(pty.SlavePath(), 115200, 0, 8, 1, 4096, 4096, 0);
    d_.RegisterWindowHandler(&window_);
    d_.UpdateHandlerService(TBaseDispatcher::ServicePortInstalled);
    d_.AddDataTrigger(reinterpret_cast<const uint8_t*>("\x03"), 1, false);
    farEnd_ = std::make_unique<TFarEnd>(pty);
  }
  ~TDispatchSide() {
    farEnd_.reset();
    d_.Close();
  }
  double Exchange() {
    replied_ = false;
    const auto start = Clock::now();
    d_.WriteBlock(reinterpret_cast<const uint8_t*>(Request.data()), static_cast<uint32_t>(Request.size()));
    while (!replied_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double time = Seconds(Clock::now() - start);
    d_.FlushInput();
    ++exchanges_;
    return time;
  }
  // Hand-overs and direct writes per exchange so far.
  void CountHandOvers() const {
    const TBaseDispatcher::TCounts counts = d_.Counts();
    handOvers.perExchange = static_cast<double>(counts.handOvers) / exchanges_;
    handOvers.directWrites = static_cast<double>(counts.directWrites) / exchanges_;
  }

 private:
  TDeviceDispatcher d_;
  bool replied_ = false;
  TNotifyWindow window_;
  std::unique_ptr<TFarEnd> farEnd_;
  int exchanges_ = 0;
};

class TQtPortSide {
 public:
  explicit TQtPortSide(TPtyPair& pty) : port_(QString::fromStdString(pty.SlavePath())) {
    if (port_.open(QIODevice::ReadWrite)) farEnd_ = std::make_unique<TFarEnd>(pty);
  }
  bool Ok() const { return farEnd_ != nullptr; }
  double Exchange() {
    const auto start = Clock::now();
    port_.write(Request.data(), static_cast<qint64>(Request.size()));
    QByteArray got;
    while (!got.endsWith('\x03')) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      got += port_.readAll();
    }
    return Seconds(Clock::now() - start);
  }

 private:
  QSerialPort port_;
  std::unique_ptr<TFarEnd> farEnd_;
};

double ProcessCpuSeconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

double IdleCpuFraction(TPtyPair& pty) {
  TDeviceDispatcher d;
  d.Open(pty.SlavePath(), 9600, 2, 7, 2, 4096, 4096, 0);
  const double cpu0 = ProcessCpuSeconds();
  const auto start = Clock::now();
  std::this_thread::sleep_for(IdlePeriod);
  const double cpu = ProcessCpuSeconds() - cpu0;
  return cpu / Seconds(Clock::now() - start);
}

// "min..max" of per-round figures, scaled.
std::string Etendue(const std::vector<double>& v, double echelle) {
  if (v.empty()) return "-";
  const auto [mini, maxi] = std::minmax_element(v.begin(), v.end());
  char texte[64];
  std::snprintf(texte, sizeof texte, "%.1f..%.1f", *mini * echelle, *maxi * echelle);
  return texte;
}

// Round trips of every round together, and one figure per round.
struct TLatences {
  std::vector<double> toutes;
  std::vector<double> medianes;
  std::vector<double> p99;
  void Ajoute(const std::vector<double>& tour) {
    if (tour.empty()) return;
    toutes.insert(toutes.end(), tour.begin(), tour.end());
    medianes.push_back(Percentile(tour, 0.5));
    p99.push_back(Percentile(tour, 0.99));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TPtyPair pty;
  if (!pty.Ok()) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  std::vector<double> bareRates;
  std::vector<double> dispatchRates;
  std::vector<double> byteRates;
  std::vector<double> qtRates;
  // A fresh line for each measurement: what one side leaves in the
  // pseudo-terminal's buffers must not slow the next one down.
  const std::function<void()> throughputSides[] = {
      [&] { bareRates.push_back(BareThroughput(*std::make_unique<TPtyPair>())); },
      [&] { dispatchRates.push_back(DispatchThroughput(*std::make_unique<TPtyPair>(), TTaking::Block)); },
      [&] { byteRates.push_back(DispatchThroughput(*std::make_unique<TPtyPair>(), TTaking::ByteByByte)); },
      [&] {
        const double rate = QtPortThroughput(*std::make_unique<TPtyPair>());
        if (rate > 0) qtRates.push_back(rate);
      },
  };
  constexpr int NbThroughputSides = std::size(throughputSides);
  for (int round = 0; round < ThroughputRounds; ++round) {
    for (int i = 0; i < NbThroughputSides; ++i) throughputSides[(round + i) % NbThroughputSides]();
  }
  const double bare = Percentile(bareRates, 0.5);
  const double dispatched = Percentile(dispatchRates, 0.5);
  const double qtRate = Percentile(qtRates, 0.5);
  std::printf(
      "throughput (median of %d rounds) dispatcher %.1f MB/s (%.1f MB/s byte by byte), QSerialPort %.1f "
      "MB/s\n",
      ThroughputRounds, dispatched / 1e6, Percentile(byteRates, 0.5) / 1e6, qtRate / 1e6);
  for (int round = 0; round < ThroughputRounds; ++round) {
    std::printf("  round %d: dispatcher %.1f (%.1f byte by byte), QSerialPort %.1f, bare %.1f MB/s\n",
                round + 1, dispatchRates[round] / 1e6, byteRates[round] / 1e6,
                round < static_cast<int>(qtRates.size()) ? qtRates[round] / 1e6 : 0.0,
                bareRates[round] / 1e6);
  }
  // The floor under any port, not a peer: its own rate swings widely from
  // round to round and from one build to the next, so it only informs.
  std::printf(
      "bare read() loop (information): median %.1f MB/s, rounds %s MB/s; the dispatcher's median is %.2f "
      "times it\n",
      bare / 1e6, Etendue(bareRates, 1e-6).c_str(), dispatched / bare);

  // Round trips of the three sides one after the other, in an order that
  // turns.
  TPtyPair barePty;
  TPtyPair dispPty;
  TPtyPair qtPty;
  std::vector<double> bareRun;
  std::vector<double> dispRun;
  std::vector<double> qtRun;
  {
    TBareSide bareSide(barePty);
    TDispatchSide dispSide(dispPty);
    TQtPortSide qtSide(qtPty);
    const std::function<void()> sides[] = {
        [&] { bareRun.push_back(bareSide.Exchange()); },
        [&] { dispRun.push_back(dispSide.Exchange()); },
        [&] {
          if (qtSide.Ok()) qtRun.push_back(qtSide.Exchange());
        },
    };
    for (int i = 0; i < RoundTrips; ++i) {
      for (int j = 0; j < 3; ++j) sides[(i + j) % 3]();
    }
    dispSide.CountHandOvers();
  }
  TLatences bareTimes;
  TLatences dispTimes;
  TLatences qtTimes;
  const auto stretch = [](const std::vector<double>& run, int round) {
    const size_t size = run.size() / LatencyRounds;
    return std::vector<double>(run.begin() + static_cast<std::ptrdiff_t>(round * size),
                               run.begin() + static_cast<std::ptrdiff_t>((round + 1) * size));
  };
  for (int round = 0; round < LatencyRounds; ++round) {
    bareTimes.Ajoute(stretch(bareRun, round));
    dispTimes.Ajoute(stretch(dispRun, round));
    qtTimes.Ajoute(stretch(qtRun, round));
  }
  for (const double p : {0.5, 0.99}) {
    std::printf("latency p%.0f us: bare %.1f, dispatcher %.1f, QSerialPort %.1f\n", p * 100,
                Percentile(bareTimes.toutes, p) * 1e6, Percentile(dispTimes.toutes, p) * 1e6,
                Percentile(qtTimes.toutes, p) * 1e6);
  }
  // The floor again: no reply that ends in a handler on the user-interface
  // thread can match a loop that has no event loop at all.
  std::printf(
      "bare poll()+read() loop (information): median %.1f us (rounds %s), p99 %.1f us (rounds %s); the "
      "dispatcher's median is %.2f times it, its p99 %.2f times\n",
      Percentile(bareTimes.toutes, 0.5) * 1e6, Etendue(bareTimes.medianes, 1e6).c_str(),
      Percentile(bareTimes.toutes, 0.99) * 1e6, Etendue(bareTimes.p99, 1e6).c_str(),
      Percentile(dispTimes.toutes, 0.5) / Percentile(bareTimes.toutes, 0.5),
      Percentile(dispTimes.toutes, 0.99) / Percentile(bareTimes.toutes, 0.99));
  std::printf("dispatcher rounds: median %s us, p99 %s us\n", Etendue(dispTimes.medianes, 1e6).c_str(),
              Etendue(dispTimes.p99, 1e6).c_str());
  if (!qtTimes.toutes.empty()) {
    std::printf("QSerialPort rounds: median %s us, p99 %s us; its median is %.2f times the bare loop's\n",
                Etendue(qtTimes.medianes, 1e6).c_str(), Etendue(qtTimes.p99, 1e6).c_str(),
                Percentile(qtTimes.toutes, 0.5) / Percentile(bareTimes.toutes, 0.5));
  }
  std::printf(
      "hand-overs between threads: %.2f per received batch, %.2f per request and reply "
      "(%.0f%% of requests written straight to the device)\n",
      handOvers.perBatch, handOvers.perExchange, handOvers.directWrites * 100);

  const double idle = IdleCpuFraction(pty);

  if (!qtRates.empty()) {
    std::printf("ratio dispatch_throughput_vs_qserialport %.2f goal >=%.2f\n", dispatched / qtRate,
                DebitVise);
    // The slowest rounds too: the goal is a steady throughput, not one good
    // round. Slowest against slowest, both on the line's low level.
    std::printf("ratio dispatch_throughput_vs_qserialport_worst_round %.2f goal >=%.2f\n",
                *std::min_element(dispatchRates.begin(), dispatchRates.end()) /
                    *std::min_element(qtRates.begin(), qtRates.end()),
                DebitPireTourVise);
  } else {
    std::printf("QSerialPort could not open the pseudo-terminal: no throughput comparison with it\n");
  }
  if (!qtTimes.toutes.empty()) {
    std::printf("ratio dispatch_latency_median_vs_qserialport %.2f goal <=%.2f\n",
                Percentile(dispTimes.toutes, 0.5) / Percentile(qtTimes.toutes, 0.5), LatenceMedianeVisee);
    std::printf("ratio dispatch_latency_p99_vs_qserialport %.2f goal <=%.2f\n",
                Percentile(dispTimes.toutes, 0.99) / Percentile(qtTimes.toutes, 0.99), LatenceP99Visee);
  } else {
    std::printf("QSerialPort could not open the pseudo-terminal: no latency comparison with it\n");
  }
  std::printf("ratio dispatch_idle_cpu_fraction %.4f goal <=0.01\n", idle);
  return 0;
}
