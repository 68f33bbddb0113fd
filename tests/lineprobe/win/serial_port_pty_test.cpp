// SystemSerialPort on real serial ports: two ports of Wine joined by a socat pseudo-terminal pair,
// one driven as lineprobe drives it, the other playing the device. Wine's waits on a pty end
// early with nothing to report, which is what the character-arrival wait must see through.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lineprobe/cancel_event_win32.h"
#include "lineprobe/serial_port.h"
#include "lineprobe/win/wine_pty_pair.h"
#include "support/background_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// CPU time of this process (every thread, Wine's own included), in milliseconds.
long long ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) |
                                  f.dwLowDateTime) /
           10000;
  };
  return ms(kernel) + ms(user);
}

// The time-out of a wait that an event should end: far beyond what the event takes even on a
// busy machine, so that a wait that ran to it is told from one the event ended.
constexpr DWORD kLongWaitMs = 20000;

class SerialPortPtyTest : public ::testing::Test {
 protected:
  // COM numbers above 9 on purpose: they open only through the \\.\ device namespace.
  SerialPortPtyTest() : pair_(41, 42) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(pair_.Start());
    probe_.SetPort(pair_.FirstPort());
    device_.SetPort(pair_.SecondPort());
    ASSERT_NO_THROW(probe_.OpenPort());
    ASSERT_NO_THROW(device_.OpenPort());
  }

  // Lets the device send `bytes` and waits (up to 10 s) until the probe's queue holds them.
  void DeviceSends(const std::string& bytes) {
    device_.WriteText(bytes);
    const auto start = Clock::now();
    while (probe_.InputQueueCount() < static_cast<int>(bytes.size()) && MsSince(start) < 10000) {
      Sleep(5);
    }
    ASSERT_EQ(probe_.InputQueueCount(), static_cast<int>(bytes.size()));
  }

  WinePtyPair pair_;
  SystemSerialPort probe_;
  SystemSerialPort device_;
  CancelEventSignal stop_;
};

TEST_F(SerialPortPtyTest, SilentDeviceWaitsTheWholeTimeWithoutSpinning) {
  const auto start = Clock::now();
  const long long cpuBefore = ProcessCpuMs();
  PortEvents events{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, 1000);
  const long long cpu = ProcessCpuMs() - cpuBefore;
  const long long elapsed = MsSince(start);

  EXPECT_TRUE(events.Empty());
  EXPECT_GE(elapsed, 990);  // Wine's early-ending waits must not shorten it
  EXPECT_LT(elapsed, 10000);
  // A busy loop costs about the whole second. How little the wait costs (re-arming Wine's
  // wait every few milliseconds would cost around a sixth of it) is benched: make bench,
  // "CPU in a 2-s silent wait".
  EXPECT_LT(cpu, elapsed / 2) << "CPU ms spent in a 1000 ms wait";
}

TEST_F(SerialPortPtyTest, ByteQueuedBeforeTheWaitEndsItAtOnce) {
  ASSERT_NO_FATAL_FAILURE(DeviceSends("x"));
  const auto start = Clock::now();
  PortEvents events{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, kLongWaitMs);
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
  EXPECT_LT(MsSince(start), kLongWaitMs / 2) << "the wait ran to its time-out";
}

TEST_F(SerialPortPtyTest, ByteArrivingDuringTheWaitEndsIt) {
  // Taken before the sender's clock starts: the wait cannot have seen the bytes before
  // 300 ms, however late this thread runs.
  const auto start = Clock::now();
  BackgroundThread sender([this] {
    Sleep(300);
    device_.WriteText("OK");
  });
  PortEvents events{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, kLongWaitMs);
  const long long elapsed = MsSince(start);
  sender.Join();

  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
  EXPECT_GE(elapsed, 290) << "the wait ended before the bytes came";
  EXPECT_LT(elapsed, kLongWaitMs / 2) << "the wait ran to its time-out";
}

TEST_F(SerialPortPtyTest, StopEndsTheWaitAtOnceWithNothing) {
  // Taken before the canceller's clock starts, as above.
  auto start = Clock::now();
  BackgroundThread canceller([this] {
    Sleep(200);
    stop_.Set();
  });
  PortEvents events{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, kLongWaitMs);
  const long long elapsed = MsSince(start);
  canceller.Join();
  EXPECT_TRUE(events.Empty());
  EXPECT_GE(elapsed, 190) << "the wait ended before the stop";
  EXPECT_LT(elapsed, kLongWaitMs / 2) << "the wait ran to its time-out";

  // The stop handle stays set: every later wait returns at once.
  start = Clock::now();
  events = PortEvents{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, kLongWaitMs);
  EXPECT_TRUE(events.Empty());
  EXPECT_LT(MsSince(start), kLongWaitMs / 2) << "the wait ran to its time-out";
}

TEST_F(SerialPortPtyTest, ArrivalWinsOverStop) {
  ASSERT_NO_FATAL_FAILURE(DeviceSends("K"));
  stop_.Set();
  PortEvents events{PortEvent::RxChar};
  probe_.WaitForEvent(events, stop_, 2000);
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar});
}

// The line goes away while the probe waits (socat ends, as an adapter pulled out would): the
// driver gives up on the wait, and that is told as the wait's own failure with its code.
TEST_F(SerialPortPtyTest, DeviceGoneDuringTheWaitFailsTheWait) {
  BackgroundThread remover([this] {
    Sleep(300);
    pair_.Stop();
  });
  PortEvents events{PortEvent::RxChar};
  const auto start = Clock::now();
  std::string error = "(nothing raised)";
  bool hasCode = false;
  try {
    probe_.WaitForEvent(events, stop_, kLongWaitMs);
  } catch (const PortError& e) {
    error = e.what();
    hasCode = e.HasOsError();
  }
  const long long elapsed = MsSince(start);
  remover.Join();
  EXPECT_EQ(error.rfind("WaitForEvent method failed (win error code: ", 0), 0u) << error;
  EXPECT_TRUE(hasCode);
  EXPECT_LT(elapsed, kLongWaitMs / 2) << "the wait ran on after the line was gone";
  EXPECT_EQ(events, PortEvents{PortEvent::RxChar})
      << "the set must be left alone when the wait fails";
}

TEST_F(SerialPortPtyTest, ReadTakesAtMostTheCountOfQueuedBytesAndNeverWaits) {
  const std::string sent("hello\0\r\n\x1awor", 12);
  ASSERT_NO_FATAL_FAILURE(DeviceSends(sent));

  std::string chunk = "stale";
  probe_.ReadText(chunk, 0);
  EXPECT_EQ(chunk, "");
  EXPECT_EQ(probe_.InputQueueCount(), 12);

  probe_.ReadText(chunk, 5);
  EXPECT_EQ(chunk, "hello");
  EXPECT_EQ(probe_.InputQueueCount(), 7);

  probe_.ReadText(chunk, 100);  // more than is queued: what is there, at once
  EXPECT_EQ(chunk, sent.substr(5));

  const auto start = Clock::now();
  probe_.ReadText(chunk, 10);  // empty queue: nothing, at once
  EXPECT_EQ(chunk, "");
  // A read that waited for the rest of its count would hang here.
  EXPECT_LT(MsSince(start), 2000);
}

TEST_F(SerialPortPtyTest, WrittenBytesReachTheDeviceUnchanged) {
  const std::string text("\rA T\0\xff\r", 7);
  const auto start = Clock::now();
  probe_.WriteText(text);
  EXPECT_LT(MsSince(start), static_cast<long long>(WriteTimeoutMs(text.size())));

  std::string received;
  while (received.size() < text.size() && MsSince(start) < 10000) {
    std::string chunk;
    device_.ReadText(chunk, device_.InputQueueCount());
    received += chunk;
    Sleep(5);
  }
  EXPECT_EQ(received, text);
}

TEST_F(SerialPortPtyTest, CloseDropsBytesStillQueued) {
  ASSERT_NO_FATAL_FAILURE(DeviceSends("unread"));
  ASSERT_NO_THROW(probe_.ClosePort());
  EXPECT_FALSE(probe_.Connected());
  ASSERT_NO_THROW(probe_.OpenPort());
  EXPECT_TRUE(probe_.Connected());
  // A pseudo-terminal keeps its input across a reopen: only the purge empties it.
  Sleep(100);
  EXPECT_EQ(probe_.InputQueueCount(), 0);
}

}  // namespace
