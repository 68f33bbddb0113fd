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

TEST(ProgramArguments, DropsTheProgramNameAndEmptyArguments) {
  const char* raw[] = {"lineprobe", "", "COM3", "", "A T", "x"};
  std::vector<char*> argv;
  for (const char* a : raw) argv.push_back(const_cast<char*>(a));
  EXPECT_EQ(ProgramArguments(static_cast<int>(argv.size()), argv.data()),
            (std::vector<std::string>{"COM3", "A T", "x"}));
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

// One process-wide handler: every console signal sets the one cancel signal, and the process
// goes on running.
TEST(InstallCancelHandler, ConsoleSignalsSetTheCancelSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Each fork gets a fresh process, so each signal is seen on a signal not yet set.
    EXPECT_EXIT(
        {
          CancelSignal& cancel = InstallCancelHandler();
          if (cancel.IsSet() || Readable(cancel.WaitHandle())) std::_Exit(1);
          raise(signal);
          std::_Exit(cancel.IsSet() && Readable(cancel.WaitHandle()) ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

}  // namespace
