// The Win32 PowerApi and the harmless actions, run for real under Wine. ExitWindowsEx is never
// called here: under Wine it ends every process of the prefix.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "power/power.h"
#include "power/power_api.h"

namespace {

TEST(Win32PowerApi, IsInUseWhenNothingReplacesIt) {
  EXPECT_EQ(&CurrentPowerApi(), &Win32PowerApiInstance());
}

TEST(Win32PowerApi, ExecutablePathIsTheAbsolutePathOfThisProgram) {
  const std::string path = Win32PowerApiInstance().ExecutablePath();
  ASSERT_GE(path.size(), 3u);
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
              path[2] == '\\')
      << path;
  const std::string tail = "power_tests.exe";
  ASSERT_GE(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail) << path;
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

TEST(Win32PowerApi, ReportsAnNtVersion) {
  const OsVersion v = Win32PowerApiInstance().GetVersionExA();
  EXPECT_EQ(v.platform, 2u);
  EXPECT_GE(v.major, 5u);
}

TEST(Win32PowerApi, WaitableTimerCanBeCreatedArmedAndClosed) {
  PowerApi& api = Win32PowerApiInstance();
  const UniqueApiHandle timer(api, api.CreateWaitableTimerA(false, "DuskwatchWaitableTimer"));
  ASSERT_TRUE(timer);
  EXPECT_TRUE(api.SetWaitableTimer(timer.Get(), -600000000LL, 0, true));
}

TEST(Win32PowerApi, NullTimerCannotBeArmed) {
  EXPECT_FALSE(Win32PowerApiInstance().SetWaitableTimer(nullptr, -10000000LL, 0, true));
}

// Wine has no power plans: PowerGetActiveScheme fails cleanly. Its PowerReadACValueIndex and
// PowerReadDCValueIndex end the process when called, so they are never called here.
TEST(Win32PowerApi, ActiveSchemeQueryFailsUnderWineAndGivesNoScheme) {
  PowerApi& api = Win32PowerApiInstance();
  const HMODULE powrprof = api.LoadLibraryA("powrprof.dll");
  ASSERT_NE(powrprof, nullptr);
  GUID* scheme = nullptr;
  const std::optional<DWORD> status = api.CallPowerGetActiveScheme(powrprof, &scheme);
  ASSERT_TRUE(status.has_value()) << "PowerGetActiveScheme is not exported";
  EXPECT_NE(*status, DWORD{ERROR_SUCCESS});
  EXPECT_EQ(scheme, nullptr);
}

TEST(Win32PowerApi, PowerFunctionsMissingFromAModuleAreReportedAsMissing) {
  PowerApi& api = Win32PowerApiInstance();
  const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel32, nullptr);
  GUID* scheme = nullptr;
  EXPECT_EQ(api.CallPowerGetActiveScheme(kernel32, &scheme), std::nullopt);
  DWORD index = 7;
  EXPECT_EQ(api.CallPowerReadValueIndex(kernel32, "PowerReadACValueIndex", nullptr,
                                        &GUID_SLEEP_SUBGROUP, &GUID_ALLOW_RTC_WAKE, &index),
            std::nullopt);
  EXPECT_EQ(index, 7u);
}

TEST(Win32PowerApi, PowerSourceIsReported) {
  const std::optional<BYTE> line = Win32PowerApiInstance().GetSystemPowerStatus();
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(*line == AC_LINE_OFFLINE || *line == AC_LINE_ONLINE ||
              *line == AC_LINE_BACKUP_POWER || *line == AC_LINE_UNKNOWN)
      << static_cast<int>(*line);
}

// Wine's SetSuspendState is a stub that returns TRUE and sleeps nothing; its powrprof allows
// hibernate and not suspend.
TEST(PowerActionsReal, HibernateReachesSetSuspendState) { EXPECT_TRUE(DoHibernate(false)); }

TEST(PowerActionsReal, SuspendIsNotAllowedUnderWine) { EXPECT_FALSE(DoSuspend(false)); }

TEST(PowerActionsReal, TimedHibernateArmsTheRealTimer) {
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_TRUE(SuspendWithWakeup(60, false));  // armed; then "not supported"
}

}  // namespace
