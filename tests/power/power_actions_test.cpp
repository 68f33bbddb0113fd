// The power actions against the recording fake: which system calls, which entries, which
// result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "fakes/fake_power_api.h"
#include "power/power.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These are the calls made by the version check and by writing one event; CallsWithout drops them,
// so the expectations list only what an action itself calls.
const std::vector<std::string> kVersionAndEventLog = {
    "GetVersionExA",        "RegCreateKeyExA", "RegSetValueExA",       "RegCloseKey",
    "RegisterEventSourceA", "ReportEventA",    "DeregisterEventSource"};

// Each test gets a fresh fake as the current API, and TearDown fails the test if a handle the fake
// handed out is still open.
class Actions : public ::testing::Test {
 protected:
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};

  void TearDown() override { EXPECT_THAT(api_.liveHandles, IsEmpty()) << "a handle leaked"; }
};

// Each ScopedPowerApi makes its fake current and restores the previous API when it ends, so scopes
// nest. IsWinNT inside the inner scope therefore reaches only the inner fake.
TEST(ScopedPowerApiTest, ReplacementsNestAndRestore) {
  FakePowerApi outer;
  FakePowerApi inner;
  // This is taken before any scope, so it is the API in place without replacements, and it must be
  // current again after both scopes end.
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
  // action takes the force flag; exitCall is the ExitWindowsEx call expected with its flags, and
  // entry is the expected entry as type:id.
  const char* name;
  bool (*action)(bool);
  bool force;
  const char* exitCall;
  const char* entry;
};

// Forcing adds 4 to the flags, so shutdown's 1 becomes 5 and poweroff's 8 becomes 12, and the
// second argument is always 0x7FFFFFFF. The entry ids follow the message table: 1 shutdown, 2
// logoff, 3 poweroff and 4 reboot.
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
    // Each case gets a fresh fake, so the counts, entries and handles checked below belong to that
    // case alone.
    FakePowerApi api;
    ScopedPowerApi scope(api);
    EXPECT_TRUE(c.action(c.force));
    EXPECT_EQ(api.CountCalls("ExitWindowsEx"), 1u);
    EXPECT_EQ(api.CountCalls(c.exitCall), 1u);
    EXPECT_THAT(api.Entries(), ElementsAre(c.entry));
    // The entry is written after ExitWindowsEx has returned.
    EXPECT_LT(api.IndexOf("ExitWindowsEx"), api.IndexOf("ReportEventA"));
    ASSERT_EQ(api.reports.size(), 1u);
    // A success entry carries, as its one insertion string, the date-time text the fake supplies.
    EXPECT_THAT(api.reports[0].strings, ElementsAre(api.dateTimeText));
    EXPECT_THAT(api.liveHandles, IsEmpty());
  }
}

TEST_F(Actions, ExitActionEnablesThePrivilegeBeforeExitWindowsEx) {
  EXPECT_TRUE(DoShutdown(true));
  // With the version and event log calls filtered out, all the privilege steps must come before
  // ExitWindowsEx.
  EXPECT_THAT(api_.CallsWithout(kVersionAndEventLog),
              ElementsAre("OpenProcessToken(0x28)", "GetTokenInformation(token, 3, null, 0)",
                          "LookupPrivilegeValueA(null, SeShutdownPrivilege)",
                          "AdjustTokenPrivileges(token, 16, null)",
                          "AdjustTokenPrivileges(token, 16, buffer)", "CloseHandle(token)",
                          "ExitWindowsEx(5, 0x7FFFFFFF)"));
}

TEST_F(Actions, ExitWindowsExRefusalGivesFalseButStillTheEntry) {
  // The fake refuses every exit: each action returns false but still writes its normal entry.
  // Clearing reports before each case resets what Entries lists.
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
// Six failures, one per step of the privilege code, each combined below with all eight exit cases.
const PrivilegeFailure kPrivilegeFailures[] = {
    {"token cannot be opened", [](FakePowerApi& a) { a.openTokenSucceeds = false; }},
    {"size probe succeeds", [](FakePowerApi& a) { a.tokenProbeSucceeds = true; }},
    {"size probe fails with another error",
     [](FakePowerApi& a) { a.tokenProbeLastError = ERROR_ACCESS_DENIED; }},
    {"privilege name unknown", [](FakePowerApi& a) { a.lookupSucceeds = false; }},
    {"first adjustment fails", [](FakePowerApi& a) { a.firstAdjustSucceeds = false; }},
    {"second adjustment fails", [](FakePowerApi& a) { a.secondAdjustSucceeds = false; }},
};

// A failed privilege step means ExitWindowsEx is never called and the result is false, yet the
// entry is still written.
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
  // Platform 1 at version 4.10 makes no privilege calls and writes no entry: only ExitWindowsEx is
  // called, and the action returns true.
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
  // Platforms 0 and 3 are neither 1 nor 2, so nothing but the version check is called and every
  // exit action returns false.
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
  // Locking needs no privilege, and entry 9 is written only after LockWorkStation has returned.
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
  // On platform 1 the lock is not tried: false is returned and no entry is written.
  api_.version = {1, 4, 10};
  EXPECT_FALSE(DoLock());
  EXPECT_EQ(api_.CountCalls("LockWorkStation"), 0u);
  EXPECT_THAT(api_.CallsWithout({"GetVersionExA"}), IsEmpty());
}

// ---- Suspend and hibernate ----

TEST_F(Actions, SuspendCallsSetSuspendStateThenWritesEntry5) {
  // powrprof.dll is loaded twice, first for the IsPwrSuspendAllowed probe and again for
  // SetSuspendState. The caller's flag appears as the third argument, and the second stays 0.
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
  // The untimed actions return what SetSuspendState returned, and still write their success
  // entries when it fails.
  api_.setSuspendStateResult = false;
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

TEST_F(Actions, SuspendNotAllowedWritesErrorEntryOnly) {
  // A refusal writes error entries 101 and 102 with "!!!" in place of the date-time text, and
  // SetSuspendState is never reached.
  api_.isPwrSuspendAllowed = false;
  api_.isPwrHibernateAllowed = std::nullopt;  // cannot be asked: also a no
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:101", "1:102"));
  for (const auto& report : api_.reports) EXPECT_THAT(report.strings, ElementsAre("!!!"));
}

TEST_F(Actions, SuspendOnNt4WritesErrorEntryWithoutLoadingPowrprof) {
  // Platform 2 at version 4.0 is not probed at all, so powrprof.dll is not even loaded, and the
  // error entries are written.
  api_.version = {2, 4, 0};
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("LoadLibraryA"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:101", "1:102"));
}

TEST_F(Actions, SuspendOnWindows10AsksPowrprofAndSleeps) {
  // At version 10.0 both actions probe, sleep and write their success entries.
  api_.version = {2, 10, 0};
  EXPECT_TRUE(DoSuspend(false));
  EXPECT_TRUE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 2u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

TEST_F(Actions, PowrprofThatCannotBeLoadedMakesSuspendFalseWithoutAnyEntry) {
  // Each of these values, returned as powrprof's handle, counts as a failed load: no probe is
  // made, and the error entries follow.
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

// powrprof.dll loads, except at the given loads (counted from 1).
class PowrprofFailingOnLoads : public FakePowerApi {
 public:
  // failing holds the load numbers, counted from 1 over this fake's whole life, at which
  // LoadLibraryA returns null.
  explicit PowrprofFailingOnLoads(std::set<int> failing) : failing_(std::move(failing)) {}
  HMODULE LoadLibraryA(const char* name) override {
    // The base fake still performs and records the load; only the module handed back is replaced
    // by null.
    HMODULE module = FakePowerApi::LoadLibraryA(name);
    return failing_.count(++loads_) != 0 ? nullptr : module;
  }

 private:
  std::set<int> failing_;
  int loads_ = 0;
};

// A probe that said yes, then a second load that fails: nothing is written.
TEST(PowerActionsLoad, PowrprofLoadFailingAfterTheProbeSaidYesGivesFalseAndNoEntry) {
  // Loads 1 and 3 are the probes of suspend and hibernate and succeed, while loads 2 and 4, meant
  // for SetSuspendState, fail. Unlike a failing probe, this writes no entry at all.
  PowrprofFailingOnLoads api({2, 4});
  ScopedPowerApi scope(api);
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_EQ(api.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api.reports, IsEmpty());
}

TEST_F(Actions, SetSuspendStateMissingGivesFalseButStillTheSuccessEntry) {
  // With SetSuspendState unavailable, the result is false but the success entries are still
  // written.
  api_.setSuspendStateResult = std::nullopt;
  EXPECT_FALSE(DoSuspend(false));
  EXPECT_FALSE(DoHibernate(false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "0:6"));
}

// None of the sleeping actions, timed or not, needs the shutdown privilege.
TEST_F(Actions, SuspendAndHibernateDoNotTouchTheToken) {
  DoSuspend(false);
  DoHibernate(false);
  SuspendWithWakeup(60, false);
  EXPECT_EQ(api_.CountCalls("OpenProcessToken"), 0u);
}

// ---- Timed suspend and hibernate ----

TEST_F(Actions, TimedSuspendArmsTheTimerWritesEntry5ThenSleepsAndClosesTheTimer) {
  // 7200 s becomes -72000000000, that is 7200 * 10000000 in 100-ns units; the sign makes it a
  // relative due time.
  EXPECT_TRUE(SuspendWithWakeup(7200, false));
  // The power plan is asked first, then the timer is created and armed; only after that come the
  // probe and the sleep, and the timer is closed last.
  EXPECT_THAT(
      api_.CallsWithout(kVersionAndEventLog),
      ElementsAre("LoadLibraryA(powrprof.dll)", "PowerGetActiveScheme(powrprof)",
                  "CreateWaitableTimerA(0, DuskwatchWaitableTimer)",
                  "SetWaitableTimer(timer, -72000000000, 0, 1)", "LoadLibraryA(powrprof.dll)",
                  "IsPwrSuspendAllowed(powrprof)", "LoadLibraryA(powrprof.dll)",
                  "SetSuspendState(powrprof, 0, 0, 0)", "CloseHandle(timer)"));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5"));
  // Entry 5 is written before the system goes to sleep.
  EXPECT_LT(api_.IndexOf("ReportEventA"), api_.IndexOf("SetSuspendState"));
}

TEST_F(Actions, TimedHibernatePassesHibernateAndTheCallersFlag) {
  EXPECT_TRUE(HibernateWithWakeup(60, true));
  // 60 s gives 60 * 10000000 = 600000000, sent negated as a relative time.
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, -600000000, 0, 1)"), 1u);
  EXPECT_EQ(api_.CountCalls("IsPwrHibernateAllowed"), 1u);
  EXPECT_EQ(api_.CountCalls("SetSuspendState(powrprof, 1, 0, 1)"), 1u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6"));
}

TEST_F(Actions, TimedActionsWithZeroOrNegativeSecondsArmAnAlreadyPastTime) {
  // 0 s arms a due time of 0, and -5 s is negated to +50000000, a positive and therefore absolute
  // due time that lies in the past.
  EXPECT_TRUE(SuspendWithWakeup(0, false));
  EXPECT_TRUE(HibernateWithWakeup(-5, false));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, 0, 0, 1)"), 1u);
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(timer, 50000000, 0, 1)"), 1u);
}

TEST_F(Actions, TimedSuspendWhoseProbeSaysNoWrites5Then101AndIsTrue) {
  // In the timed path entry 5 is written before the probe, so a refused probe adds 101 after it
  // and the result stays true; the timer is still closed.
  api_.isPwrSuspendAllowed = false;
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "1:101"));
  EXPECT_THAT(api_.reports[0].strings, ElementsAre(api_.dateTimeText));
  EXPECT_THAT(api_.reports[1].strings, ElementsAre("!!!"));
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 1u);
}

TEST_F(Actions, TimedHibernateWhoseProbeSaysNoWrites6Then102AndIsTrue) {
  // The timed hibernate writes 6 then 102 and stays true, and powrprof.dll is never loaded.
  api_.version = {2, 4, 0};  // NT 4.0: cannot be asked
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6", "1:102"));
  EXPECT_EQ(api_.CountCalls("LoadLibraryA"), 0u);
}

TEST_F(Actions, TimerThatCannotBeArmedWrites103OnlyAndIsFalse) {
  // When arming fails only 103 is written, before the timer is closed, and neither the probe nor
  // the sleep follows.
  api_.setTimerSucceeds = false;
  EXPECT_FALSE(SuspendWithWakeup(60, false));
  EXPECT_FALSE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("1:103", "1:103"));
  EXPECT_THAT(api_.reports[0].strings, ElementsAre("!!!"));
  EXPECT_EQ(api_.CountCalls("IsPwr"), 0u);
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 2u);
  // The timer is closed after the entry.
  EXPECT_LT(api_.IndexOf("ReportEventA"), api_.IndexOf("CloseHandle(timer)"));
}

TEST_F(Actions, TimerThatCannotBeCreatedShowsAsAFailedArming) {
  // A timer that cannot be created is passed on as null to SetWaitableTimer, which then fails like
  // any arming; no handle exists, so nothing is closed.
  api_.createTimerSucceeds = false;
  EXPECT_FALSE(SuspendWithWakeup(60, false));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(null"), 1u);
  EXPECT_EQ(api_.CountCalls("CloseHandle"), 0u);
  EXPECT_THAT(api_.Entries(), ElementsAre("1:103"));
}

TEST_F(Actions, TimedActionWithPowrprofLoadFailingAfterTheProbeWritesNothingMoreAndIsTrue) {
  PowrprofFailingOnLoads api({3});  // the power plan's load, the probe's, then the failing one
  ScopedPowerApi scope(api);
  // Entry 5, already written, is all there is: the result stays true, nothing sleeps, and no
  // handle is left open.
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  EXPECT_THAT(api.Entries(), ElementsAre("0:5"));
  EXPECT_EQ(api.CountCalls("SetSuspendState"), 0u);
  EXPECT_THAT(api.liveHandles, IsEmpty());
}

TEST_F(Actions, TimedActionWithoutSetSuspendStateWritesNothingMoreAndIsTrue) {
  // A missing SetSuspendState after entry 6 adds no entry, and the result stays true.
  api_.setSuspendStateResult = std::nullopt;
  EXPECT_TRUE(HibernateWithWakeup(60, false));
  EXPECT_THAT(api_.Entries(), ElementsAre("0:6"));
}

TEST_F(Actions, TimedActionResultIgnoresWhatSetSuspendStateReturned) {
  // Unlike the untimed actions, a timed action returns true even when SetSuspendState fails.
  api_.setSuspendStateResult = false;
  EXPECT_TRUE(SuspendWithWakeup(60, false));
}

// ---- The power plan's "Allow wake timers" before a timed sleep ----

constexpr char kReadAc[] =
    "PowerReadACValueIndex(powrprof, scheme, 238C9FA8-0AAD-41ED-83F4-97BE242C8F20, "
    "BD3B718A-0680-4D9D-8AB2-E1D2B4AC806D)";
// Both reads ask for the same subgroup and setting and differ only in the function, so the read
// that appears tells which power source was used.
constexpr char kReadDc[] =
    "PowerReadDCValueIndex(powrprof, scheme, 238C9FA8-0AAD-41ED-83F4-97BE242C8F20, "
    "BD3B718A-0680-4D9D-8AB2-E1D2B4AC806D)";

// One power plan situation: how the fake answers each query, the setting on each power source, and
// what the timed sleep must do.
struct PlanCase {
  const char* name;
  std::optional<DWORD> schemeStatus;  // PowerGetActiveScheme; nullopt: not exported
  std::optional<BYTE> acLine;         // GetSystemPowerStatus; nullopt: fails
  std::optional<DWORD> readStatus;    // the read; nullopt: not exported
  DWORD onAc;                         // the setting when plugged in
  DWORD onBattery;                    // the setting on battery
  const char* read;                   // the read expected, nullptr for none
  bool sleeps;                        // false: entry 103 only, no timer, no sleep, false
};

// 0 Disable, 1 Enable, 2 Important wake timers only. Where the question cannot be answered
// the setting is Disable on both sources, so that a wrong read would show as a refusal.
const PlanCase kPlanCases[] = {
    {"Enable on AC", ERROR_SUCCESS, AC_LINE_ONLINE, ERROR_SUCCESS, 1, 0, kReadAc, true},
    {"Enable on battery", ERROR_SUCCESS, AC_LINE_OFFLINE, ERROR_SUCCESS, 0, 1, kReadDc, true},
    {"Disable on AC", ERROR_SUCCESS, AC_LINE_ONLINE, ERROR_SUCCESS, 0, 1, kReadAc, false},
    {"Disable on battery", ERROR_SUCCESS, AC_LINE_OFFLINE, ERROR_SUCCESS, 1, 0, kReadDc, false},
    {"Important only on AC", ERROR_SUCCESS, AC_LINE_ONLINE, ERROR_SUCCESS, 2, 1, kReadAc, false},
    {"Important only on battery", ERROR_SUCCESS, AC_LINE_OFFLINE, ERROR_SUCCESS, 1, 2, kReadDc,
     false},
    {"a value not known", ERROR_SUCCESS, AC_LINE_ONLINE, ERROR_SUCCESS, 3, 3, kReadAc, true},
    {"scheme query failing as under Wine", ERROR_CALL_NOT_IMPLEMENTED, AC_LINE_ONLINE,
     ERROR_SUCCESS, 0, 0, nullptr, true},
    {"PowerGetActiveScheme missing (XP)", std::nullopt, AC_LINE_ONLINE, ERROR_SUCCESS, 0, 0,
     nullptr, true},
    {"read function missing", ERROR_SUCCESS, AC_LINE_ONLINE, std::nullopt, 0, 0, kReadAc, true},
    {"read failing", ERROR_SUCCESS, AC_LINE_OFFLINE, ERROR_FILE_NOT_FOUND, 0, 0, kReadDc, true},
    {"power status failing", ERROR_SUCCESS, std::nullopt, ERROR_SUCCESS, 0, 0, nullptr, true},
    {"power source unknown", ERROR_SUCCESS, AC_LINE_UNKNOWN, ERROR_SUCCESS, 0, 0, nullptr, true},
    {"on backup power", ERROR_SUCCESS, AC_LINE_BACKUP_POWER, ERROR_SUCCESS, 0, 0, nullptr, true},
};

// Each case runs for both timed actions at version 10.0. Only Enable (1) or an unknown value such
// as 3 lets the sleep go ahead, while Disable (0) and Important only (2) write 103 and stop before
// any timer. Each refusing case gives the other source a permitting value, so a read of the wrong
// source would flip the result.
TEST(PowerPlanWakeTimers, DecideWhetherTheTimedSleepGoesAhead) {
  for (const PlanCase& c : kPlanCases) {
    for (const bool hibernate : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (hibernate ? ", hibernate" : ", suspend"));
      FakePowerApi api;
      api.version = {2, 10, 0};
      api.activeSchemeStatus = c.schemeStatus;
      api.acLineStatus = c.acLine;
      api.readValueStatus = c.readStatus;
      api.acWakeTimers = c.onAc;
      api.dcWakeTimers = c.onBattery;
      ScopedPowerApi scope(api);

      const bool result = hibernate ? HibernateWithWakeup(60, false) : SuspendWithWakeup(60, false);

      EXPECT_EQ(result, c.sleeps);
      const char* done = hibernate ? "0:6" : "0:5";
      EXPECT_THAT(api.Entries(), ElementsAre(c.sleeps ? done : "1:103"));
      if (!c.sleeps) {
        EXPECT_THAT(api.reports[0].strings, ElementsAre("!!!"));
      }
      EXPECT_EQ(api.CountCalls("SetSuspendState"), c.sleeps ? 1u : 0u);
      EXPECT_EQ(api.CountCalls("CreateWaitableTimerA"), c.sleeps ? 1u : 0u);
      EXPECT_EQ(api.CountCalls("SetWaitableTimer(timer, -600000000, 0, 1)"), c.sleeps ? 1u : 0u);
      // IsPwr counts the probe, which is reached only when the plan lets the sleep go ahead.
      EXPECT_EQ(api.CountCalls("IsPwr"), c.sleeps ? 1u : 0u);
      // Asked once, before anything is armed.
      EXPECT_EQ(api.CountCalls("PowerGetActiveScheme(powrprof)"), 1u);
      EXPECT_LT(api.IndexOf("PowerGetActiveScheme"), api.IndexOf("ReportEventA"));
      EXPECT_LT(api.IndexOf("PowerGetActiveScheme"), api.IndexOf("CreateWaitableTimerA"));
      // The setting is read, for the current power source, only once the scheme is known.
      EXPECT_EQ(api.CountCalls("PowerRead"), c.read != nullptr ? 1u : 0u);
      if (c.read != nullptr) {
        EXPECT_EQ(api.CountCalls(c.read), 1u);
      }
      // GetSystemPowerStatus and LocalFree happen only when the scheme was obtained; a scheme
      // query that fails or is not exported skips both.
      const bool gotScheme = c.schemeStatus == DWORD{ERROR_SUCCESS};
      EXPECT_EQ(api.CountCalls("GetSystemPowerStatus"), gotScheme ? 1u : 0u);
      // The scheme is freed before the timer exists, whatever was read.
      EXPECT_EQ(api.CountCalls("LocalFree(scheme)"), gotScheme ? 1u : 0u);
      if (gotScheme && c.sleeps) {
        EXPECT_LT(api.IndexOf("LocalFree"), api.IndexOf("CreateWaitableTimerA"));
      }
      EXPECT_THAT(api.liveHandles, IsEmpty()) << "a handle or the scheme leaked";
    }
  }
}

TEST_F(Actions, PowerPlanIsAskedAfreshAtEveryTimedSleep) {
  // At version 6.1 the plan is also asked. The setting is read again at every call, so unplugging
  // and then enabling the battery setting change the outcome in turn.
  api_.version = {2, 6, 1};
  api_.activeSchemeStatus = ERROR_SUCCESS;
  api_.acWakeTimers = 1;
  api_.dcWakeTimers = 0;
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  api_.acLineStatus = AC_LINE_OFFLINE;  // unplugged
  // Unplugged, with the battery setting at 0, the timed suspend is refused with 103.
  EXPECT_FALSE(SuspendWithWakeup(60, false));
  api_.dcWakeTimers = 1;  // the user enabled wake timers on battery
  EXPECT_TRUE(SuspendWithWakeup(60, false));
  EXPECT_EQ(api_.CountCalls("PowerGetActiveScheme"), 3u);
  // Each of the three calls queries the scheme and the power status anew rather than reusing an
  // earlier answer.
  EXPECT_EQ(api_.CountCalls("GetSystemPowerStatus"), 3u);
  EXPECT_THAT(api_.Entries(), ElementsAre("0:5", "1:103", "0:5"));
}

// Only the timed actions consult the plan, so an untimed hibernate sleeps even though the AC
// setting refuses wake timers.
TEST_F(Actions, PowerPlanRefusalStillLetsTheUntimedSleepGoAhead) {
  api_.version = {2, 10, 0};
  api_.activeSchemeStatus = ERROR_SUCCESS;
  api_.acWakeTimers = 0;
  EXPECT_TRUE(DoHibernate(false));
  EXPECT_EQ(api_.CountCalls("PowerGetActiveScheme"), 0u);
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 1u);
}

// ---- Event writer errors pass through the actions ----

TEST_F(Actions, EventWriterErrorReachesTheCallerAndTheTimerIsStillClosed) {
  // With the value write failing, the writer throws. SuspendWithWakeup throws while writing entry
  // 5, after arming the timer, so it never sleeps but still closes the timer; DoShutdown throws
  // before any report is made.
  api_.regSetStatus = ERROR_ACCESS_DENIED;
  EXPECT_THROW(SuspendWithWakeup(60, false), std::runtime_error);
  EXPECT_EQ(api_.CountCalls("SetSuspendState"), 0u);  // ended where the entry was written
  EXPECT_EQ(api_.CountCalls("CloseHandle(timer)"), 1u);
  EXPECT_THROW(DoShutdown(false), std::runtime_error);
  EXPECT_THAT(api_.reports, IsEmpty());
}

// ---- Every entry names the source and the running executable ----

TEST_F(Actions, EntriesNameDuskwatchAndTheRunningExecutable) {
  // The path the fake reports for the running executable is what the EventMessageFile value
  // receives, followed by its NUL.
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
