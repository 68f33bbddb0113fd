// The power actions against the recording fake: which system calls, which entries, which
// result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_power_api.h"
#include "power/power.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<std::string> kVersionAndEventLog = {
    "GetVersionExA",        "RegCreateKeyExA", "RegSetValueExA",       "RegCloseKey",
    "RegisterEventSourceA", "ReportEventA",    "DeregisterEventSource"};

class Actions : public ::testing::Test {
 protected:
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};

  void TearDown() override { EXPECT_THAT(api_.liveHandles, IsEmpty()) << "a handle leaked"; }
};

TEST(ScopedPowerApiTest, ReplacementsNestAndRestore) {
  FakePowerApi outer;
  FakePowerApi inner;
  PowerApi& real = CurrentPowerApi();
  {
    ScopedPowerApi outerScope(outer);
    EXPECT_EQ(&CurrentPowerApi(), &outer);
    {
      ScopedPowerApi innerScope(inner);
      EXPECT_EQ(&CurrentPowerApi(), &inner);
      IsWinNT();
    }
    EXPECT_EQ(&CurrentPowerApi(), &outer);
  }
  EXPECT_EQ(&CurrentPowerApi(), &real);
  EXPECT_THAT(inner.calls, ElementsAre("GetVersionExA"));
  EXPECT_THAT(outer.calls, IsEmpty());
}

// ---- Exit actions ----

struct ExitCase {
  const char* name;
  bool (*action)(bool);
  bool force;
  const char* exitCall;
  const char* entry;
};

const ExitCase kExitCases[] = {
    {"logoff", &DoLogoff, false, "ExitWindowsEx(0, 0x7FFFFFFF)", "0:2"},
    {"forced logoff", &DoLogoff, true, "ExitWindowsEx(4, 0x7FFFFFFF)", "0:2"},
    {"shutdown", &DoShutdown, false, "ExitWindowsEx(1, 0x7FFFFFFF)", "0:1"},
    {"forced shutdown", &DoShutdown, true, "ExitWindowsEx(5, 0x7FFFFFFF)", "0:1"},
    {"reboot", &DoReboot, false, "ExitWindowsEx(2, 0x7FFFFFFF)", "0:4"},
    {"forced reboot", &DoReboot, true, "ExitWindowsEx(6, 0x7FFFFFFF)", "0:4"},
    {"poweroff", &DoPoweroff, false, "ExitWindowsEx(8, 0x7FFFFFFF)", "0:3"},
    {"forced poweroff", &DoPoweroff, true, "ExitWindowsEx(12, 0x7FFFFFFF)", "0:3"},
};

TEST_F(Actions, ExitActionsPassTheirFlagsAndMaxIntThenWriteTheirEntry) {
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    FakePowerApi api;
    ScopedPowerApi scope(api);
    EXPECT_TRUE(c.action(c.force));
    EXPECT_EQ(api.CountCalls("ExitWindowsEx"), 1u);
    EXPECT_EQ(api.CountCalls(c.exitCall), 1u);
    EXPECT_THAT(api.Entries(), ElementsAre(c.entry));
    // The entry is written after ExitWindowsEx has returned.
    EXPECT_LT(api.IndexOf("ExitWindowsEx"), api.IndexOf("ReportEventA"));
    ASSERT_EQ(api.reports.size(), 1u);
    EXPECT_THAT(api.reports[0].strings, ElementsAre(api.dateTimeText));
    EXPECT_THAT(api.liveHandles, IsEmpty());
  }
}

TEST_F(Actions, ExitActionEnablesThePrivilegeBeforeExitWindowsEx) {
  EXPECT_TRUE(DoShutdown(true));
  EXPECT_THAT(api_.CallsWithout(kVersionAndEventLog),
              ElementsAre("OpenProcessToken(0x28)", "GetTokenInformation(token, 3, null, 0)",
                          "LookupPrivilegeValueA(null, SeShutdownPrivilege)",
                          "AdjustTokenPrivileges(token, 16, null)",
                          "AdjustTokenPrivileges(token, 16, buffer)", "CloseHandle(token)",
                          "ExitWindowsEx(5, 0x7FFFFFFF)"));
}

TEST_F(Actions, ExitWindowsExRefusalGivesFalseButStillTheEntry) {
  api_.exitWindowsResult = false;
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    api_.reports.clear();
    EXPECT_FALSE(c.action(c.force));
    EXPECT_THAT(api_.Entries(), ElementsAre(c.entry));
  }
}

// Each step of EnableShutdownPrivilege made to fail in turn.
struct PrivilegeFailure {
  const char* name;
  void (*breakIt)(FakePowerApi&);
};
const PrivilegeFailure kPrivilegeFailures[] = {
    {"token cannot be opened", [](FakePowerApi& a) { a.openTokenSucceeds = false; }},
    {"size probe succeeds", [](FakePowerApi& a) { a.tokenProbeSucceeds = true; }},
    {"size probe fails with another error",
     [](FakePowerApi& a) { a.tokenProbeLastError = ERROR_ACCESS_DENIED; }},
    {"privilege name unknown", [](FakePowerApi& a) { a.lookupSucceeds = false; }},
    {"first adjustment fails", [](FakePowerApi& a) { a.firstAdjustSucceeds = false; }},
    {"second adjustment fails", [](FakePowerApi& a) { a.secondAdjustSucceeds = false; }},
};

TEST_F(Actions, PrivilegeStepFailingMeansNoExitWindowsExFalseAndStillTheEntry) {
  for (const PrivilegeFailure& f : kPrivilegeFailures) {
    for (const ExitCase& c : kExitCases) {
      SCOPED_TRACE(std::string(f.name) + " / " + c.name);
      FakePowerApi api;
      f.breakIt(api);
      ScopedPowerApi scope(api);
      EXPECT_FALSE(c.action(c.force));
      EXPECT_EQ(api.CountCalls("ExitWindowsEx"), 0u);
      EXPECT_THAT(api.Entries(), ElementsAre(c.entry));
      EXPECT_THAT(api.liveHandles, IsEmpty());
    }
  }
}

TEST_F(Actions, OnWin9xNoTokenIsTouchedExitWindowsExIsCalledAndNoEventAppears) {
  api_.version = {1, 4, 10};
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    api_.calls.clear();
    EXPECT_TRUE(c.action(c.force));
    EXPECT_EQ(api_.CountCalls("OpenProcessToken"), 0u);
    EXPECT_EQ(api_.CountCalls("AdjustTokenPrivileges"), 0u);
    EXPECT_THAT(api_.CallsWithout({"GetVersionExA"}), ElementsAre(c.exitCall));
  }
  EXPECT_THAT(api_.reports, IsEmpty());
}

TEST_F(Actions, OnPlatformsOtherThan9xAndNtExitActionsReturnFalseWithoutCalling) {
  for (const uint32_t platform : {0u, 3u}) {
    for (const ExitCase& c : kExitCases) {
      SCOPED_TRACE(std::to_string(platform) + " / " + c.name);
      FakePowerApi api;
      api.version = {platform, 5, 1};
      ScopedPowerApi scope(api);
      EXPECT_FALSE(c.action(c.force));
      EXPECT_THAT(api.CallsWithout({"GetVersionExA"}), IsEmpty());
    }
  }
}

// ---- Lock ----

TEST_F(Actions, LockOnNtLocksAndWritesEntry9) {
  EXPECT_TRUE(DoLock());
  EXPECT_EQ(api_.CountCalls("LockWorkStation"), 1u);
  EXPECT_EQ(api_.CountCalls("OpenProcessToken"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:9"));
  EXPECT_LT(api_.IndexOf("LockWorkStation"), api_.IndexOf("ReportEventA"));
}

TEST_F(Actions, LockRefusedGivesFalseButStillEntry9) {
  api_.lockResult = false;
  EXPECT_FALSE(DoLock());
  EXPECT_THAT(api_.Entries(), ElementsAre("0:9"));
}

TEST_F(Actions, LockOffNtDoesNotLockAndLeavesNoEvent) {
  api_.version = {1, 4, 10};
  EXPECT_FALSE(DoLock());
  EXPECT_EQ(api_.CountCalls("LockWorkStation"), 0u);
  EXPECT_THAT(api_.CallsWithout({"GetVersionExA"}), IsEmpty());
}

// ---- Suspend and hibernate ----

TEST_F(Actions, SuspendCallsSetSuspendStateThenWritesEntry5) {
  EXPECT_TRUE(DoSuspend(false));
  EXPECT_THAT(api_.CallsWithout(kVersionAndEventLog),
              ElementsAre("LoadLibraryA(powrprof.dll)", "IsPwrSuspendAllowed(powrprof)",
                          "LoadLibraryA(powrprof.dll)", "SetSuspendState(powrprof, 0, 0, 0)"));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5"));
  EXPECT_LT(api_.IndexOf("SetSuspendState"), api_.IndexOf("ReportEventA"));
}

TEST_F(Actions, HibernateCallsSetSuspendStateWithHibernateThenWritesEntry6) {
  EXPECT_TRUE(DoHibernate(true));
  EXPECT_THAT(api_.CallsWithout(kVersionAndEventLog),
              ElementsAre("LoadLibraryA(powrprof.dll)", "IsPwrHibernateAllowed(powrprof)",
                          "LoadLibraryA(powrprof.dll)", "SetSuspendState(powrprof, 1, 0, 1)"));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6"));
}

TEST_F(Actions, SuspendResultIsWhatSetSuspendStateReturned) {
  api_.setSuspendStateResult = false;
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

TEST_F(Actions, SuspendNotAllowedWritesErrorEntryOnly) {
  api_.isPwrSuspendAllowed = false;
  api_.isPwrHibernateAllowed = std::nullopt;  // cannot be asked: also a no
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:101", "1:102"));
  for (const auto& report : api_.reports) EXPECT_THAT(report.strings, ElementsAre("!!!"));
}

TEST_F(Actions, SuspendOnNt4WritesErrorEntryWithoutLoadingPowrprof) {
  api_.version = {2, 4, 0};
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("LoadLibraryA"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:101", "1:102"));
}

TEST_F(Actions, SuspendOnWindows10AsksPowrprofAndSleeps) {
  api_.version = {2, 10, 0};
  EXPECT_TRUE(DoSuspend(false));
  EXPECT_TRUE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 2u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

TEST_F(Actions, PowrprofThatCannotBeLoadedMakesSuspendFalseWithoutAnyEntry) {
  for (const uintptr_t failed : {uintptr_t{0}, uintptr_t{2}, uintptr_t{31}}) {
    SCOPED_TRACE(failed);
    FakePowerApi api;
    api.powrprofHandle = failed;
    ScopedPowerApi scope(api);
    // The probe cannot ask either, so the "not supported" entry is what appears.
    EXPECT_FALSE(DoSuspend(false));
    EXPECT_FALSE(DoHibernate(false));
    EXPECT_EQ(api.CountCalls("IsPwr"), 0u);
    EXPECT_THAT(api.Entries(), ElementsAre("1:101", "1:102"));
  }
}

// A probe that said yes, then a second load that fails: nothing is written.
class PowrprofFailingOnSecondLoad : public FakePowerApi {
 public:
  HMODULE LoadLibraryA(const char* name) override {
    HMODULE module = FakePowerApi::LoadLibraryA(name);
    return ++loads_ % 2 == 0 ? nullptr : module;
  }

 private:
  int loads_ = 0;
};

TEST(PowerActionsLoad, PowrprofLoadFailingAfterTheProbeSaidYesGivesFalseAndNoEntry) {
  PowrprofFailingOnSecondLoad api;
  ScopedPowerApi scope(api);
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api.reports, IsEmpty());
}

TEST_F(Actions, SetSuspendStateMissingGivesFalseButStillTheSuccessEntry) {
  api_.setSuspendStateResult = std::nullopt;
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

TEST_F(Actions, SuspendAndHibernateDoNotTouchTheToken) {
  DoSuspend(false);
  DoHibernate(false);
  SuspendWithWakeup(60, false);
  EXPECT_EQ(api_.CountCalls("OpenProcessToken"), 0u);
}

// ---- Timed suspend and hibernate ----

TEST_F(Actions, TimedSuspendArmsTheTimerWritesEntry5ThenSleepsAndClosesTheTimer) {
  EXPECT_TRUE(SuspendWithWakeup(7200, false));
  EXPECT_THAT(
      api_.CallsWithout(kVersionAndEventLog),
      ElementsAre("CreateWaitableTimerA(0, DuskwatchWaitableTimer)",
                  "SetWaitableTimer(timer, -72000000000, 0, 1)", "LoadLibraryA(powrprof.dll)",
                  "IsPwrSuspendAllowed(powrprof)", "LoadLibraryA(powrprof.dll)",
                  "SetSuspendState(powrprof, 0, 0, 0)", "CloseHandle(timer)"));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5"));
  // Entry 5 is written before the system goes to sleep.
  EXPECT_LT(api_.IndexOf("ReportEventA"), api_.IndexOf("SetSuspendState"));
}

TEST_F(Actions, TimedHibernatePassesHibernateAndTheCallersFlag) {
  EXPECT_TRUE(HibernateWithWakeup(60, true));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, -600000000, 0, 1)"), 1u);
  EXPECT_EQ(api_.CountCalls("IsPwrHibernateAllowed"), 1u);
  EXPECT_EQ(api_.CountCalls("SetSuspendState(powrprof, 1, 0, 1)"), 1u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6"));
}

TEST_F(Actions, TimedActionsWithZeroOrNegativeSecondsArmAnAlreadyPastTime) {
  EXPECT_TRUE(SuspendWithWakeup(0, false));
  EXPECT_TRUE(HibernateWithWakeup(-5, false));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, 0, 0, 1)"), 1u);
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, 50000000, 0, 1)"), 1u);
}

TEST_F(Actions, TimedSuspendWhoseProbeSaysNoWrites5Then101AndIsTrue) {
  api_.isPwrSuspendAllowed = false;
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "1:101"));
  EXPECT_THAT(api_.reports[0].strings, ElementsAre(api_.dateTimeText));
  EXPECT_THAT(api_.reports[1].strings, ElementsAre("!!!"));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 1u);
}

TEST_F(Actions, TimedHibernateWhoseProbeSaysNoWrites6Then102AndIsTrue) {
  api_.version = {2, 4, 0};  // NT 4.0: cannot be asked
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6", "1:102"));
  EXPECT_EQ(api_.CountCalls("LoadLibraryA"), 0u);
}

TEST_F(Actions, TimerThatCannotBeArmedWrites103OnlyAndIsFalse) {
  api_.setTimerSucceeds = false;
  EXPECT_FALSE(SuspendWithWakeup(60, false));
  EXPECT_FALSE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("1:103", "1:103"));
  EXPECT_THAT(api_.reports[0].strings, ElementsAre("!!!"));
  EXPECT_EQ(api_.CountCalls("LoadLibraryA"), 0u);
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 2u);
  // The timer is closed after the entry.
  EXPECT_LT(api_.IndexOf("ReportEventA"), api_.IndexOf("CloseHandle(timer)"));
}

TEST_F(Actions, TimerThatCannotBeCreatedShowsAsAFailedArming) {
  api_.createTimerSucceeds = false;
  EXPECT_FALSE(SuspendWithWakeup(60, false));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(null"), 1u);
  EXPECT_EQ(api_.CountCalls("CloseHandle"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:103"));
}

TEST_F(Actions, TimedActionWithPowrprofLoadFailingAfterTheProbeWritesNothingMoreAndIsTrue) {
  PowrprofFailingOnSecondLoad api;
  ScopedPowerApi scope(api);
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  EXPECT_THAT(api.Entries(), ElementsAre("0:5"));
  EXPECT_EQ(api.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api.liveHandles, IsEmpty());
}

TEST_F(Actions, TimedActionWithoutSetSuspendStateWritesNothingMoreAndIsTrue) {
  api_.setSuspendStateResult = std::nullopt;
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6"));
}

TEST_F(Actions, TimedActionResultIgnoresWhatSetSuspendStateReturned) {
  api_.setSuspendStateResult = false;
  EXPECT_TRUE(SuspendWithWakeup(60, false));
}

// ---- Event writer errors pass through the actions ----

TEST_F(Actions, EventWriterErrorReachesTheCallerAndTheTimerIsStillClosed) {
  api_.regSetStatus = ERROR_ACCESS_DENIED;
  EXPECT_THROW(SuspendWithWakeup(60, false), std::runtime_error);
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);  // ended where the entry was written
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 1u);
  EXPECT_THROW(DoShutdown(false), std::runtime_error);
  EXPECT_THAT(api_.reports, IsEmpty());
}

// ---- Every entry names the source and the running executable ----

TEST_F(Actions, EntriesNameDuskwatchAndTheRunningExecutable) {
  api_.executablePath = "D:\\Tools\\Duskwatch.exe";
  DoLock();
  EXPECT_EQ(api_.CountCalls("RegisterEventSourceA(null, Duskwatch)"), 1u);
  EXPECT_EQ(
      api_.CountCalls("RegCreateKeyExA(HKLM, "
                      "System\\CurrentControlSet\\Services\\EventLog\\Application\\Duskwatch"),
      1u);
  ASSERT_EQ(api_.valueWrites.size(), 1u);
  const std::string written(api_.valueWrites[0].data.begin(), api_.valueWrites[0].data.end());
  EXPECT_EQ(written, std::string("D:\\Tools\\Duskwatch.exe") + '\0');
}

}  // namespace
