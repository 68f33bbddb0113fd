#include "app/command_line_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_power_actions.h"
#include "fakes/fake_power_api.h"
#include "power/power_api.h"
#include "power/system_power_actions.h"

namespace {

using Calls = std::vector<std::string>;

struct ModeCase {
  const char* commandLine;
  bool winNT;
  Calls expected;  // every call, probes included
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.commandLine; }

class CommandLineMode : public ::testing::TestWithParam<ModeCase> {};

// From the whole command line to the calls on the machine, with the system's lower-casing.
TEST_P(CommandLineMode, RunsTheSwitchedActionAndNothingElse) {
  const ModeCase& c = GetParam();
  FakePowerActions actions;
  actions.winNT = c.winNT;
  // The probes would say no: the command line does not ask them for suspend and hibernate.
  actions.suspendAllowed = false;
  actions.hibernateAllowed = false;
  RunCommandLineAction(DecodeProgramCommandLine(c.commandLine), actions);
  EXPECT_EQ(actions.calls(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineMode,
    ::testing::Values(
        ModeCase{"Duskwatch.exe /shutdown", true, {"Shutdown(false)"}},
        ModeCase{"Duskwatch.exe /SHUTDOWN /TERMINATE", true, {"Shutdown(true)"}},
        ModeCase{"Duskwatch.exe /logoff /terminate", true, {"Logoff(true)"}},
        ModeCase{"Duskwatch.exe /poweroff -terminate", true, {"Poweroff(false)"}},
        ModeCase{"Duskwatch.exe /Reboot /Terminate extra", true, {"Reboot(true)"}},
        ModeCase{"Duskwatch.exe /suspend", true, {"Suspend"}},
        ModeCase{"Duskwatch.exe /hibernate", true, {"Hibernate"}},
        ModeCase{"Duskwatch.exe /suspend 30", true, {"SuspendWithWakeup(1800)"}},
        ModeCase{"Duskwatch.exe /hibernate 1", true, {"HibernateWithWakeup(60)"}},
        ModeCase{"Duskwatch.exe /suspend /terminate", true, {"SuspendWithWakeup(7200)"}},
        ModeCase{"Duskwatch.exe /suspend 0", true, {"SuspendWithWakeup(0)"}},
        ModeCase{"Duskwatch.exe /hibernate -5", true, {"HibernateWithWakeup(-300)"}},
        // Not DoLock: the system call alone, only on NT, without an event log entry.
        ModeCase{"Duskwatch.exe /LOCK", true, {"IsWinNT", "LockWorkStation"}},
        ModeCase{"Duskwatch.exe /lock", false, {"IsWinNT"}},
        // Overflow stops the program before any action; tray mode is not this function's.
        ModeCase{"Duskwatch.exe /suspend 35791395", true, {}}, ModeCase{"Duskwatch.exe", true, {}},
        ModeCase{"Duskwatch.exe /terminate /shutdown", true, {}}));

TEST(DecodeProgramCommandLine, TellsTrayModeAndOverflowApart) {
  EXPECT_FALSE(DecodeProgramCommandLine("Duskwatch.exe /help").action);
  const CommandLineRequest overflow = DecodeProgramCommandLine("Duskwatch.exe /suspend 35791395");
  EXPECT_EQ(overflow.action, PowerAction::Suspend);
  EXPECT_TRUE(overflow.overflow);
}

// The whole path below WinMain, down to the system calls: the minutes of the command line
// become the due time of the wake-up timer, and only the option forces a shutdown.
TEST(CommandLineModeWiring, ReachesTheSystemCallsWithTheirArguments) {
  const struct {
    const char* commandLine;
    const char* kind;  // the one call of this kind that must be made
    const char* call;
  } cases[] = {
      {"Duskwatch.exe /suspend 30", "SetWaitableTimer(",
       "SetWaitableTimer(timer, -18000000000, 0, 1)"},
      {"Duskwatch.exe /hibernate 30", "SetWaitableTimer(",
       "SetWaitableTimer(timer, -18000000000, 0, 1)"},
      {"Duskwatch.exe /hibernate 1", "SetWaitableTimer(",
       "SetWaitableTimer(timer, -600000000, 0, 1)"},
      {"Duskwatch.exe /suspend x", "SetWaitableTimer(",
       "SetWaitableTimer(timer, -72000000000, 0, 1)"},
      // Zero or less arms a time already past: the timer is due at once.
      {"Duskwatch.exe /suspend 0", "SetWaitableTimer(", "SetWaitableTimer(timer, 0, 0, 1)"},
      {"Duskwatch.exe /suspend -5", "SetWaitableTimer(",
       "SetWaitableTimer(timer, 3000000000, 0, 1)"},
      {"Duskwatch.exe /shutdown", "ExitWindowsEx(", "ExitWindowsEx(1, 0x7FFFFFFF)"},
      {"Duskwatch.exe /shutdown /terminate", "ExitWindowsEx(", "ExitWindowsEx(5, 0x7FFFFFFF)"},
  };
  for (const auto& c : cases) {
    FakePowerApi api;
    const ScopedPowerApi scope(api);
    RunCommandLineAction(DecodeProgramCommandLine(c.commandLine), SystemPowerActions());
    EXPECT_EQ(api.CountCalls(c.kind), 1u) << c.commandLine;
    EXPECT_LT(api.IndexOf(c.call), api.calls.size()) << c.commandLine;
  }
}

}  // namespace
