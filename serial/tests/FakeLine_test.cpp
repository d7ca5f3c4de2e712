// The dispatcher over a serial device held in memory: what needs neither a
// real line nor Qt, so it runs on every system the layer builds for.
#include "serial/DeviceDispatcher.h"
#include "serial/tests/DispatcherDriver.h"
#include "serial/tests/FakeSerialDevice.h"
#include "serial/tests/QueueNotifyTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: the machine is shared with other builds.
constexpr std::chrono::milliseconds DefaultWait = 10s;

// Looks at `done` until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = DefaultWait) {
  TQueueNotifyTarget nothingPosted{[](uint32_t, uint32_t, uint32_t) {}};
  return nothingPosted.ServeUntil(done, deadline);
}

// Who waits for received bytes: the dispatch thread itself (a POSIX line),
// or the com thread, which wakes it for each batch (a line with a single
// event wait). Both must give the same notifications.
enum class TInputWait { ComThread, DispatchThread };

std::string InputWaitName(const ::testing::TestParamInfo<TInputWait>& info) {
  return info.param == TInputWait::DispatchThread ? "DispatchThreadWaits" : "ComThreadWaits";
}

constexpr TInputWait InputWaits[] = {TInputWait::ComThread, TInputWait::DispatchThread};

// The dispatcher over an in-memory line, for streams that must reach it in
// exactly one device read. Its notifications run on the test's thread while
// it waits, as on the user-interface thread of the program.
class FakeLineTest : public ::testing::TestWithParam<TInputWait>, public TDispatcherDriver {
 protected:
  FakeLineTest() {
    auto device = std::make_unique<TFakeSerialDevice>(GetParam() == TInputWait::DispatchThread);
    line = device.get();
    d = std::make_unique<TDeviceDispatcher>(std::move(device));
  }
  // The worker threads end before the target they post to goes.
  ~FakeLineTest() override { d.reset(); }

  int Open() { return d->Open("fake", 9600, 2, 7, 2, 4096, 4096, OptDtr | OptRts); }

  void Listen() { Attach(&target); }

  // Avail notifications whose handler takes what was announced in one block.
  void ListenTakingBlocks() {
    Listen();
    takeAnnounced = false;
    onEvent = [this](TEvent& e) {
      if (e.message != TriggerAvailMsg) return;
      std::vector<uint8_t> buffer(e.wParam);
      const uint32_t n = d->ReadBlock(buffer.data(), e.wParam);
      e.read.assign(buffer.begin(), buffer.begin() + n);
    };
  }

  // Runs the notifications as they come until `done` holds.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = DefaultWait) {
    return target.ServeUntil(done, deadline);
  }

  TFakeSerialDevice* line = nullptr;
  TQueueNotifyTarget target{[this](uint32_t m, uint32_t w, uint32_t l) { Record(m, w, l); }};
};

TEST_P(FakeLineTest, BlockReadInsideANotificationCountsAsTheHandlersReads) {
  ASSERT_EQ(Open(), 0);
  Listen();
  takeAnnounced = false;
  d->SetAvailThreshold(1);
  std::string inside;
  uint32_t leftInside = 0;
  onEvent = [&](TEvent&) {
    inside.push_back(static_cast<char>(d->ReadByte()));
    uint8_t buffer[2];
    const uint32_t n = d->ReadBlock(buffer, sizeof buffer);
    inside.append(buffer, buffer + n);
    leftInside = d->BytesAvailable();
  };
  line->Push("abcde");
  ASSERT_TRUE(WaitUntil([&] { return !events.empty() && !d->Dispatching(); }));
  EXPECT_EQ(events[0].wParam, 5u);
  EXPECT_EQ(inside, "abc");
  EXPECT_EQ(leftInside, 2u);
  // The tail moved by what the handler took, no more.
  EXPECT_EQ(d->BytesAvailable(), 2u);
  EXPECT_EQ(ReadBlocks(16), "de");
}

TEST_P(FakeLineTest, ARingRefilledExactlyToTheLastAnnouncedPositionIsAnnounced) {
  ASSERT_EQ(Open(), 0);
  ListenTakingBlocks();
  d->SetAvailThreshold(1);
  line->Push("a");
  ASSERT_TRUE(WaitUntil([&] { return !events.empty() && !d->Dispatching(); }));
  EXPECT_EQ(events[0].read, "a");
  // One ring's worth in one device read: the head comes back to where the
  // last avail notification was, with every byte new.
  const std::string burst = Pattern(TBaseDispatcher::DispatchBufferSize);
  line->Push(burst);
  ASSERT_TRUE(WaitUntil([&] { return events.size() >= 2; })) << "the full ring was never announced";
  EXPECT_EQ(events[1].wParam, TBaseDispatcher::DispatchBufferSize);
  EXPECT_TRUE(events[1].read == burst);
  line->Push("z");
  ASSERT_TRUE(WaitUntil([&] { return events.size() >= 3; }));
  EXPECT_EQ(events[2].read, "z");
}

// Where the dispatch thread waits for input itself, a received batch reaches
// the triggers without any thread handing it over; where the com thread
// waits, each batch it stores costs one wake-up of the dispatch thread.
TEST_P(FakeLineTest, ABatchCostsAHandOverOnlyWhenTheComThreadWaitsForInput) {
  ASSERT_EQ(Open(), 0);
  for (const std::string batch : {"abc", "de", "fghij"}) {
    line->Push(batch);
    ASSERT_TRUE(WaitUntil([&] { return d->BytesAvailable() == batch.size(); }));
    EXPECT_EQ(ReadBlocks(16), batch);
  }
  const TBaseDispatcher::TCounts counts = d->Counts();
  if (GetParam() == TInputWait::DispatchThread) {
    EXPECT_GE(counts.batches, 1u);
    EXPECT_EQ(counts.handOvers, 0u);
  } else {
    // A batch the dispatch thread's tick took first costs nothing either.
    EXPECT_EQ(counts.handOvers, counts.batches);
    EXPECT_GE(counts.batches, 1u);
  }
}

// Every way a line can die after the open ends the same way: the owner is
// told once, later writes fail with the device-gone code, close still returns.
TEST(DeviceFailureTest, EndsInTheDeviceGonePathOnce) {
  using TThrow = TFakeSerialDevice::TThrow;
  struct TCase {
    const char* name;
    int readError;
    TThrow throwIn;
    bool storm;
    std::string received;  // pushed by the far end
    std::string sent;      // written by the program
  } const cases[] = {
      {"read fails with EIO", -EIO, TThrow::Nowhere, false, "", ""},
      {"read fails with ENXIO", -ENXIO, TThrow::Nowhere, false, "", ""},
      {"read fails with ENODEV", -ENODEV, TThrow::Nowhere, false, "", ""},
      {"read fails with EBADF", -EBADF, TThrow::Nowhere, false, "", ""},
      {"input reported but never there", 0, TThrow::Nowhere, true, "", ""},
      {"the com thread raises", 0, TThrow::InWait, false, "", ""},
      {"the dispatch thread raises", 0, TThrow::InRead, false, "abc", ""},
      {"the output thread raises", 0, TThrow::InWrite, false, "", "abc"},
  };
  for (const TInputWait wait : InputWaits) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(wait == TInputWait::DispatchThread ? "the dispatch thread waits for input"
                                                     : "the com thread waits for input");
      auto device = std::make_unique<TFakeSerialDevice>(wait == TInputWait::DispatchThread);
      TFakeSerialDevice& line = *device;
      line.throwIn = c.throwIn;
      TDeviceDispatcher d(std::move(device));
      std::atomic<int> told{0};
      d.SetDeviceGoneHook([&] { ++told; });
      ASSERT_EQ(d.Open("fake", 9600, 2, 7, 2, 4096, 4096, OptDtr | OptRts), 0);
      line.storm = c.storm;
      line.readError = c.readError;
      if (!c.received.empty()) line.Push(c.received);
      if (!c.sent.empty()) d.WriteBlock(reinterpret_cast<const uint8_t*>(c.sent.data()), 3);
      line.CancelWait();  // the waiting thread looks at the line again
      ASSERT_TRUE(WaitUntil([&] { return d.DeviceError() == ErrDeviceGone; }, std::chrono::seconds(20)));
      EXPECT_EQ(d.WriteBlock(reinterpret_cast<const uint8_t*>("x"), 1), ErrDeviceGone);
      EXPECT_EQ(d.Drain(std::chrono::seconds(1)), ErrDeviceGone);
      d.Close();
      EXPECT_FALSE(d.ThreadsRunning());
      EXPECT_EQ(told, 1);
    }
  }
}

// A driver refuses a whole block of settings without saying which field;
// the result names the one it refused, and any other failure of the device
// reads as the device's, not as a file error.
TEST(LineRefusalTest, NamesTheRefusedSettingOrTheDevice) {
  using TBlock = TDeviceControlBlock;
  struct TCase {
    const char* name;
    std::function<bool(const TBlock&)> refuses;  // the driver's
    int readError;
    std::function<int(TDeviceDispatcher&)> change;
    int expected;
  } const cases[] = {
      {"baud", [](const TBlock& b) { return b.baud == 250000; }, 0,
       [](TDeviceDispatcher& d) { return d.SetLine(250000, 5, 9, 3); }, ErrBaudRate},
      {"data bits", [](const TBlock& b) { return b.byteSize == 5; }, 0,
       [](TDeviceDispatcher& d) { return d.SetLine(0, 5, 5, 3); }, ErrByteSize},
      {"parity", [](const TBlock& b) { return b.parity == 3; }, 0,
       [](TDeviceDispatcher& d) { return d.SetLine(0, 3, 9, 3); }, ErrParity},
      {"stop bits", [](const TBlock& b) { return b.stopBits == 0; }, 0,
       [](TDeviceDispatcher& d) { return d.SetLine(0, 5, 9, 1); }, ErrStopBits},
      {"parity among several changes", [](const TBlock& b) { return b.parity == 4; }, 0,
       [](TDeviceDispatcher& d) { return d.SetLine(19200, 4, 8, 1); }, ErrParity},
      {"hardware flow", [](const TBlock& b) { return b.outxCtsFlow; }, 0,
       [](TDeviceDispatcher& d) { return d.SetHardwareFlow(900, 100, HwfRequireCts); }, ErrFlowControl},
      {"software flow", [](const TBlock& b) { return b.inX; }, 0,
       [](TDeviceDispatcher& d) { return d.SetSoftwareFlow(900, 100, SwfReceive); }, ErrFlowControl},
      {"Xon/Xoff characters", [](const TBlock& b) { return b.xonChar == b.xoffChar; }, 0,
       [](TDeviceDispatcher& d) { return d.SetFlowCharacters(19, 19); }, ErrFlowControl},
      {"hardware flow on an unplugged adapter", nullptr, -EIO,
       [](TDeviceDispatcher& d) { return d.SetHardwareFlow(900, 100, HwfRequireCts); }, ErrDeviceGone},
      {"software flow on an unplugged adapter", nullptr, -EIO,
       [](TDeviceDispatcher& d) { return d.SetSoftwareFlow(900, 100, SwfReceive); }, ErrDeviceGone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = std::make_unique<TFakeSerialDevice>();
    TFakeSerialDevice& line = *device;
    TDeviceDispatcher d(std::move(device));
    ASSERT_EQ(d.Open("fake", 9600, 2, 7, 2, 4096, 4096, OptDtr | OptRts), 0);  // 9600 7E2
    line.refuses = c.refuses;
    line.readError = c.readError;
    EXPECT_EQ(c.change(d), c.expected);
    if (c.readError == 0) {
      // The line keeps what it had, and the dispatcher's copy says so.
      TDeviceControlBlock block;
      ASSERT_EQ(line.GetControlBlock(block), 0);
      EXPECT_EQ(block.baud, 9600u);
      EXPECT_EQ(block.parity, 2);
      EXPECT_EQ(d.ControlBlock().parity, 2);
    }
    line.readError = 0;
    d.Close();
  }
  // The open names the setting too.
  auto device = std::make_unique<TFakeSerialDevice>();
  device->refuses = [](const TBlock& b) { return b.parity == 3; };
  TDeviceDispatcher d(std::move(device));
  EXPECT_EQ(d.Open("fake", 9600, 3, 7, 2, 4096, 4096, OptDtr | OptRts), ErrParity);
}

// What the program sends is logged before the device has it: a reply that
// comes back at once follows it in the log.
TEST_P(FakeLineTest, AWriteIsLoggedBeforeAFastReply) {
  ASSERT_EQ(Open(), 0);
  d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
    log.Start(10000);
    return 0;
  });
  std::atomic<bool> stored{false};
  d->SetInputArrivedHook([&] { stored = true; });
  // The far end answers while the write is still in the device's hands, and
  // the write returns only once the answer is stored (and logged).
  constexpr auto ReplyWait = DefaultWait;
  std::atomic<bool> answered{false};
  line->onWrite = [&] {
    if (answered.exchange(true)) return;
    line->Push("ON\x03");
    const auto deadline = std::chrono::steady_clock::now() + ReplyWait;
    while (!stored && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  };
  ASSERT_EQ(Write("?S\r"), 3);
  ASSERT_TRUE(stored);
  d->SetInputArrivedHook(nullptr);
  const std::string log = d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
    return log.Text(true, false, "COM1", TLogDumpContext{"Linux", "01/01/26, 00:00:00"});
  });
  const size_t write = log.find("WriteCom");
  const size_t read = log.find("ReadCom");
  ASSERT_NE(write, std::string::npos) << log;
  ASSERT_NE(read, std::string::npos) << log;
  EXPECT_LT(write, read) << log;
}

// A device that takes only part of a write at once: the rest goes through
// the output thread, what is written next waits behind it, and the trace
// shows every byte once, in order.
TEST_P(FakeLineTest, WhatTheDeviceDoesNotTakeAtOnceLeavesThroughTheOutputThreadInOrder) {
  ASSERT_EQ(Open(), 0);
  d->WithMainLock([](TTraceRecorder& trace, TDispatchLog&) { trace.Start(100); });
  line->takeAtOnce = 3;
  ASSERT_EQ(Write("abcdefgh"), 8);
  ASSERT_EQ(Write("ijk"), 3);
  ASSERT_TRUE(WaitUntil([&] { return line->Written() == "abcdefghijk"; })) << line->Written();
  EXPECT_GE(d->Counts().directWrites, 1u);
  EXPECT_GE(d->Counts().handOvers, 1u);
  TTraceRecorder expected;
  expected.Start(100);
  for (char c : std::string("abcdefghijk")) expected.Add('T', static_cast<uint8_t>(c));
  EXPECT_EQ(TraceText(), expected.Text(true, false));
}

TEST_P(FakeLineTest, ALineChangeWaitsUntilTheDriverHasSentWhatWasQueued) {
  ASSERT_EQ(Open(), 0);  // 9600 baud, 7 data bits, even parity, 2 stop bits
  ASSERT_EQ(Write(Pattern(1024)), 1024);
  ASSERT_EQ(d->SetLine(19200, 5, 9, 3), 0);
  ASSERT_EQ(line->queuedAtLineChange.size(), 1u);
  EXPECT_EQ(line->queuedAtLineChange[0], 0) << "queued bytes went out at the new rate";
  // Bounded by what 1024 characters of 11 bits need at 9600 baud, plus a margin.
  ASSERT_FALSE(line->drainLimits.empty());
  const uint32_t needMs = 1024 * 11 * 1000 / 9600;
  EXPECT_GE(line->drainLimits.back(), needMs);
  EXPECT_LE(line->drainLimits.back(), needMs + TDeviceDispatcher::LineChangeDrainMargin.count());
  // The same settings again touch nothing.
  line->drainLimits.clear();
  ASSERT_EQ(Write("abc"), 3);
  ASSERT_EQ(d->SetLine(19200, 5, 9, 3), 0);
  EXPECT_TRUE(line->drainLimits.empty());
}

TEST_P(FakeLineTest, AHandshakeTheLineCannotDoIsToldInTheLog) {
  struct TCase {
    uint32_t options;
    bool told;
    bool ctsFlow;
  } const cases[] = {
      {HwfUseDtr | HwfUseRts | HwfRequireDsr | HwfRequireCts, true, true},
      {HwfRequireDsr, true, false},
      {HwfUseRts | HwfRequireCts, false, true},
  };
  ASSERT_EQ(Open(), 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options);
    d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
      log.Start(10000);
      return 0;
    });
    ASSERT_EQ(d->SetHardwareFlow(900, 100, c.options), 0);
    const std::string log = d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
      return log.Text(true, false, "COM1", TLogDumpContext{"Linux", "01/01/26, 00:00:00"});
    });
    EXPECT_EQ(log.find("DTR/DSR-not-available") != std::string::npos, c.told) << log;
    const TDeviceControlBlock block = d->ControlBlock();
    EXPECT_EQ(block.outxCtsFlow, c.ctsFlow);
    EXPECT_FALSE(block.outxDsrFlow);
    // DTR is no handshake line here: it stays under the program's control.
    EXPECT_EQ(d->SetDTR(true), 0);
  }
}

// A line whose writes wait for the far end (an overlapped write on Windows
// while CTS is low or after an Xoff): the program's thread only queues, the
// output thread waits, and a discard ends that wait.
TEST_P(FakeLineTest, AWriteTheFarEndHoldsWaitsInTheOutputThreadOnly) {
  line->writesWait = true;
  ASSERT_EQ(Open(), 0);
  line->Hold(true);
  ASSERT_EQ(Write("?RPS\r"), 5);
  EXPECT_FALSE(line->WroteOn(std::this_thread::get_id())) << "the writing thread waited for the line";
  EXPECT_EQ(d->OutputCount(), 5u);
  ASSERT_TRUE(WaitUntil([&] { return line->WriteCalls() > 0; }));
  ASSERT_EQ(d->FlushOutput(), 0);
  EXPECT_EQ(d->OutputCount(), 0u);
  line->Hold(false);
  ASSERT_EQ(Write("@"), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->Written() == "@"; })) << line->Written();
  EXPECT_FALSE(line->WroteOn(std::this_thread::get_id()));
  EXPECT_EQ(d->Counts().directWrites, 0u);
  // A close while a write waits ends it.
  line->Hold(true);
  const size_t calls = line->WriteCalls();
  ASSERT_EQ(Write("abc"), 3);
  ASSERT_TRUE(WaitUntil([&] { return line->WriteCalls() > calls; }));
  d->Close();
  EXPECT_FALSE(d->ThreadsRunning());
}

// A discard while no write waits must not cancel the next one: the reset
// byte sent after a discard would be cut short.
TEST_P(FakeLineTest, ADiscardWithNoWriteWaitingLeavesTheNextWriteAlone) {
  line->writesWait = true;
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Write("abc"), 3);
  ASSERT_TRUE(WaitUntil([&] { return line->Written() == "abc" && d->OutputCount() == 0; }));
  ASSERT_EQ(d->FlushOutput(), 0);
  line->Hold(true);
  const size_t calls = line->WriteCalls();
  ASSERT_EQ(Write("@"), 1);
  ASSERT_TRUE(WaitUntil([&] { return line->WriteCalls() > calls; }));
  line->Hold(false);
  ASSERT_TRUE(WaitUntil([&] { return line->Written() == "abc@"; })) << line->Written();
  EXPECT_EQ(line->CancelledWrites(), 0) << "the write after the discard was cancelled";
}

// Where the line can do it, DTR/DSR takes part in the hardware handshake:
// DTR is then the driver's, and output waits for DSR.
TEST_P(FakeLineTest, ALineThatCanHandshakeOnDtrAndDsrDoesSo) {
  struct TCase {
    uint32_t options;
    bool dtrHandshake;
    bool dsrFlow;
  } const cases[] = {
      {HwfUseDtr | HwfUseRts | HwfRequireDsr | HwfRequireCts, true, true},
      {HwfRequireDsr, false, true},
      {HwfUseDtr, true, false},
      {HwfUseRts | HwfRequireCts, false, false},
  };
  line->handshakesDtrDsr = true;
  ASSERT_EQ(d->Open("fake", 9600, 2, 7, 2, 4096, 4096, OptDtr | OptRts | OptHwUseDtr | OptHwUseRts), 0);
  EXPECT_EQ(d->ControlBlock().dtrControl, TDeviceControlBlock::ControlHandshake) << "asked at the open";
  EXPECT_EQ(d->SetDTR(false), 1);
  d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
    log.Start(10000);
    return 0;
  });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(d->SetHardwareFlow(900, 100, c.options), 0);
    const TDeviceControlBlock block = d->ControlBlock();
    EXPECT_EQ(block.dtrControl == TDeviceControlBlock::ControlHandshake, c.dtrHandshake);
    EXPECT_EQ(block.outxDsrFlow, c.dsrFlow);
    EXPECT_EQ(d->SetDTR(true), c.dtrHandshake ? 1 : 0);
  }
  const std::string log = d->WithMainLock([](TTraceRecorder&, TDispatchLog& log) {
    return log.Text(true, false, "COM1", TLogDumpContext{"Windows", "01/01/26, 00:00:00"});
  });
  EXPECT_EQ(log.find("DTR/DSR-not-available"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(InputWaits, FakeLineTest, ::testing::ValuesIn(InputWaits), InputWaitName);

}  // namespace
