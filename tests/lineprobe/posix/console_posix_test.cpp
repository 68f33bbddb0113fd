// lineprobe's POSIX console: arguments and the signals that cancel the listening.
#include "lineprobe/console.h"

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lineprobe/cancel_pipe.h"

namespace {

bool Readable(NativeWaitHandle handle) {
  pollfd p{static_cast<int>(handle), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(ProgramArguments, DropsTheProgramNameAndKeepsEmptyArguments) {
  // The parser tells an empty option value from a missing one, and drops the empty port and
  // text arguments itself.
  const char* raw[] = {"lineprobe", "", "--expect", "", "COM3", "A T", ""};
  std::vector<char*> argv;
  for (const char* a : raw) argv.push_back(const_cast<char*>(a));
  EXPECT_EQ(ProgramArguments(static_cast<int>(argv.size()), argv.data()),
            (std::vector<std::string>{"", "--expect", "", "COM3", "A T", ""}));
  EXPECT_TRUE(ProgramArguments(1, argv.data()).empty());
}

TEST(CancelPipe, StaysSetAndReadableOnceSet) {
  CancelPipe cancel;
  EXPECT_FALSE(cancel.IsSet());
  EXPECT_FALSE(Readable(cancel.WaitHandle()));
  cancel.Set();
  cancel.Set();
  EXPECT_TRUE(cancel.IsSet());
  EXPECT_TRUE(Readable(cancel.WaitHandle()));
  EXPECT_TRUE(Readable(cancel.WaitHandle())) << "a wait must not use the signal up";
}

// What the console signals ask of the run, in a fresh process each (a death test forks), so
// every case starts with nothing set. The exit code carries what the signal says afterwards:
// bit 0 the latch (with its pipe readable), bit 1 sending stopped, bit 2 end of the run.
struct SignalCase {
  const char* name;
  std::vector<int> signals;
  int expected;
};

int StateBits(const CancelSignal& cancel) {
  return (cancel.IsSet() && Readable(cancel.WaitHandle()) ? 1 : 0) |
         (cancel.SendingStopped() ? 2 : 0) | (cancel.EndRequested() ? 4 : 0);
}

TEST(InstallCancelHandler, EachConsoleSignalAsksForItsOwnStop) {
  const SignalCase cases[] = {
      {"Ctrl+C cuts the listening short", {SIGINT}, 1},
      {"Ctrl+\\ is Ctrl+C", {SIGQUIT}, 1},
      {"a second Ctrl+C stops the sending too", {SIGINT, SIGINT}, 3},
      {"Ctrl+C then Ctrl+\\", {SIGINT, SIGQUIT}, 3},
      {"termination ends the run", {SIGTERM}, 7},
      {"hang-up ends the run", {SIGHUP}, 7},
      {"Ctrl+C then termination", {SIGINT, SIGTERM}, 7},
  };
  for (const SignalCase& c : cases) {
    EXPECT_EXIT(
        {
          CancelSignal& cancel = InstallCancelHandler();
          if (StateBits(cancel) != 0) std::_Exit(100);
          for (int signal : c.signals) raise(signal);
          std::_Exit(StateBits(cancel));
        },
        ::testing::ExitedWithCode(c.expected), "")
        << c.name;
  }
}

// nohup, or a script's background job: the signal was ignored when the program started and
// stays ignored, so a Ctrl+C meant for another job changes nothing here.
TEST(InstallCancelHandler, SignalIgnoredAtStartStaysIgnored) {
  for (int ignored : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          ::signal(ignored, SIG_IGN);
          CancelSignal& cancel = InstallCancelHandler();
          raise(ignored);
          struct sigaction now {};
          sigaction(ignored, nullptr, &now);
          if (now.sa_handler != SIG_IGN) std::_Exit(10);
          // The other signals are still caught.
          raise(ignored == SIGINT ? SIGQUIT : SIGINT);
          std::_Exit(StateBits(cancel));
        },
        ::testing::ExitedWithCode(1), "")
        << "signal " << ignored;
  }
}

}  // namespace
