// The Win32 PowerApi and the harmless actions, run for real under Wine. ExitWindowsEx is never
// called here: under Wine it ends every process of the prefix.
#include <gtest/gtest.h>

#include <cctype>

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

// Wine's SetSuspendState is a stub that returns TRUE and sleeps nothing; its powrprof allows
// hibernate and not suspend.
TEST(PowerActionsReal, HibernateReachesSetSuspendState) { EXPECT_TRUE(DoHibernate(false)); }

TEST(PowerActionsReal, SuspendIsNotAllowedUnderWine) { EXPECT_FALSE(DoSuspend(false)); }

TEST(PowerActionsReal, TimedHibernateArmsTheRealTimer) {
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_TRUE(SuspendWithWakeup(60, false));  // armed; then "not supported"
}

}  // namespace
