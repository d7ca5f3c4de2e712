// Ctrl+C as the system delivers it (SIGINT on Linux, the console's control
// event on Windows) reaches the event loop numbered; past the second one
// the program's own handling steps aside.
#include "tools/zelor-scan/Interruption.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

using namespace std::chrono_literals;

// Generous: the machine is shared with other builds.
constexpr auto Attente = 10s;
constexpr auto Pas = 5ms;

// Runs the event loop until `fait` holds or the time is up.
bool Attends(const std::function<bool()>& fait) {
  const QDeadlineTimer fin(Attente);
  while (!fait() && !fin.hasExpired()) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(Pas);
  }
  return fait();
}

#ifdef _WIN32

// Handlers run from the last one installed: this one, installed before the
// program's, stands for the system's own, which would end the test.
std::atomic<int> suivants{0};
BOOL WINAPI Suivant(DWORD) {
  ++suivants;
  return TRUE;
}

// A Ctrl+C to this process, as the console sends it.
void CtrlC() {
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
}

TEST(InterruptionTest, CtrlCAndCtrlBreakAreCountedThenTheSystemsHandlingComesBack) {
  // A console of the test's own: under a test runner the program may have
  // none to get events from, or share one with the runner, which must not
  // get them too.
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
  ASSERT_TRUE(::SetConsoleCtrlHandler(Suivant, TRUE));
  std::vector<int> vus;
  {
    TInterruption interruption;
    interruption.SurInterruption = [&](int nombre) { vus.push_back(nombre); };
    CtrlC();
    ASSERT_TRUE(Attends([&] { return vus.size() == 1; }));
    // Ctrl+Break counts as Ctrl+C (Wine cannot send it: a Ctrl+C then).
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
      RecordProperty("ctrl-break", "not sent by this system: " + std::to_string(::GetLastError()));
      CtrlC();
    }
    ASSERT_TRUE(Attends([&] { return vus.size() == 2; }));
    EXPECT_EQ(vus, (std::vector<int>{1, 2}));
    EXPECT_EQ(suivants, 0);
    // The third one is the system's: the program would end at once.
    CtrlC();
    ASSERT_TRUE(Attends([&] { return suivants == 1; }));
    EXPECT_EQ(vus.size(), 2u);
  }
  {
    // A new handler counts from 1 again; once it is gone the system's
    // handling is back.
    TInterruption interruption;
    interruption.SurInterruption = [&](int nombre) { vus.push_back(nombre); };
    CtrlC();
    ASSERT_TRUE(Attends([&] { return vus.size() == 3; }));
    EXPECT_EQ(vus.back(), 1);
  }
  CtrlC();
  ASSERT_TRUE(Attends([&] { return suivants == 2; }));
  EXPECT_EQ(vus.size(), 3u);
  ::SetConsoleCtrlHandler(Suivant, FALSE);
}

#else

bool ParDefaut(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler == SIG_DFL;
}

bool SigintParDefaut() {
  return ParDefaut(SIGINT);
}

TEST(InterruptionTest, SigintIsCountedThenTheDefaultHandlingComesBack) {
  std::vector<int> vus;
  {
    TInterruption interruption;
    interruption.SurInterruption = [&](int nombre) { vus.push_back(nombre); };
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(Attends([&] { return vus.size() == 1; }));
    EXPECT_FALSE(SigintParDefaut());
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(Attends([&] { return vus.size() == 2; }));
    EXPECT_EQ(vus, (std::vector<int>{1, 2}));
    // The third one would end the program at once.
    EXPECT_TRUE(SigintParDefaut());
  }
  EXPECT_TRUE(SigintParDefaut());
}

// A job stopped (SIGTERM) or a session closed (SIGHUP) stops the measurement
// as a first Ctrl+C and never abandons it; a reader gone (SIGPIPE) ends
// nothing.
TEST(InterruptionTest, EndOfTheJobOrSessionCountsAsAFirstCtrlCOnly) {
  std::vector<int> vus;
  {
    TInterruption interruption;
    interruption.SurInterruption = [&](int nombre) { vus.push_back(nombre); };
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(Attends([&] { return vus.size() == 1; }));
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGPIPE), 0);
    // Read after the SIGHUP, which added nothing.
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(Attends([&] { return vus.size() == 2; }));
    EXPECT_EQ(vus, (std::vector<int>{1, 2}));
    EXPECT_TRUE(SigintParDefaut());
    EXPECT_FALSE(ParDefaut(SIGTERM));
  }
  for (const int signal : {SIGTERM, SIGHUP, SIGPIPE}) EXPECT_TRUE(ParDefaut(signal)) << signal;
}

#endif

}  // namespace
