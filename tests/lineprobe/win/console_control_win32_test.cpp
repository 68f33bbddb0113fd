// What each console control event asks of lineprobe's run on Windows: the same stops as the
// POSIX signals (Ctrl+C and Ctrl+Break as SIGINT and SIGQUIT, close, logoff and shutdown as
// SIGTERM and SIGHUP). The handler is called on threads of its own, as the system does.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "lineprobe/cancel_event_win32.h"
#include "support/background_thread.h"

namespace {

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Bit 0 the latch (with its event signalled), bit 1 sending stopped, bit 2 end of the run.
int StateBits(const CancelEventSignal& cancel) {
  const HANDLE event = reinterpret_cast<HANDLE>(cancel.WaitHandle());
  const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  return (cancel.IsSet() && signalled ? 1 : 0) | (cancel.SendingStopped() ? 2 : 0) |
         (cancel.EndRequested() ? 4 : 0);
}

TEST(HandleConsoleControl, EachEventAsksForItsOwnStop) {
  const struct {
    const char* name;
    std::vector<DWORD> events;
    int expected;
  } cases[] = {
      {"Ctrl+C cuts the listening short", {CTRL_C_EVENT}, 1},
      {"Ctrl+Break is Ctrl+C", {CTRL_BREAK_EVENT}, 1},
      {"a second Ctrl+C stops the sending too", {CTRL_C_EVENT, CTRL_C_EVENT}, 3},
      {"Ctrl+C then Ctrl+Break", {CTRL_C_EVENT, CTRL_BREAK_EVENT}, 3},
      {"closing the console ends the run", {CTRL_CLOSE_EVENT}, 7},
      {"logoff ends the run", {CTRL_LOGOFF_EVENT}, 7},
      {"shutdown ends the run", {CTRL_SHUTDOWN_EVENT}, 7},
      {"Ctrl+C then close", {CTRL_C_EVENT, CTRL_CLOSE_EVENT}, 7},
  };
  for (const auto& c : cases) {
    CancelEventSignal cancel;
    ASSERT_TRUE(cancel.Valid());
    for (DWORD event : c.events) {
      BOOL handled = FALSE;
      BackgroundThread([&] { handled = HandleConsoleControl(cancel, event, 0); }).Join();
      EXPECT_TRUE(handled) << c.name;
    }
    EXPECT_EQ(StateBits(cancel), c.expected) << c.name;
  }
}

// The system ends the process as soon as the handler of a close, logoff or shutdown returns:
// the handler asks for the end at once and then holds the process back, so that the run can
// close the port and the program exit with its own code.
TEST(HandleConsoleControl, EndOfSessionHoldsTheProcessWhileTheRunEnds) {
  const DWORD holdMs = 1000;
  for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    CancelEventSignal cancel;
    std::atomic<bool> returned{false};
    const auto start = std::chrono::steady_clock::now();
    BackgroundThread handler([&] {
      HandleConsoleControl(cancel, event, holdMs);
      returned = true;
    });
    // The run is told while the handler still holds on: before the hold is over and before
    // the handler has returned.
    const HANDLE latch = reinterpret_cast<HANDLE>(cancel.WaitHandle());
    EXPECT_EQ(WaitForSingleObject(latch, 10 * holdMs), WAIT_OBJECT_0) << event;
    EXPECT_FALSE(returned) << event;
    EXPECT_TRUE(cancel.EndRequested()) << event;
    EXPECT_LT(MsSince(start), holdMs) << event;
    handler.Join();
    EXPECT_GE(MsSince(start), holdMs - 10) << event;
  }
}

TEST(HandleConsoleControl, InterruptReturnsAtOnce) {
  CancelEventSignal cancel;
  const auto start = std::chrono::steady_clock::now();
  HandleConsoleControl(cancel, CTRL_C_EVENT, 5000);
  HandleConsoleControl(cancel, CTRL_C_EVENT, 5000);
  EXPECT_LT(MsSince(start), 5000) << "an interrupt was held as an end of session is";
}

}  // namespace
