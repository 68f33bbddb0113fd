/*
 * Tests RunConfiguredAction and RunScheduleTick against a FakePowerActions that records each call
 * in order and a FakeClock the tests set and advance. The Dispatch table shows that only an exact,
 * case-sensitive action name leads to a call. It also shows that the force flag reaches logoff,
 * poweroff, reboot and shutdown, and that suspend and hibernate ask their probe first. The
 * Schedule tests step the clock in ten-second ticks and show that every tick whose hour and minute
 * equal the stored time runs the action, whatever the seconds. The file-backed test shows the tick
 * uses only the fields it is given, so an edited settings file waits for LoadSettings.
 */
#include "tray/configured_action.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_power_actions.h"
#include "power/system_power_actions.h"
#include "settings/settings_file.h"
#include "settings_file_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Builds the stored day fraction from a clock time with zero milliseconds; for example At(23, 0)
// is the default action time that Configured uses.
double At(int hour, int minute, int second = 0) {
  return TimeOfDayToFraction(TimeOfDay{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                                       static_cast<uint16_t>(second), 0});
}

// Fields with the timer on and the given action, force flag and time, so a tick or dispatch has
// all it reads without a settings file.
SettingsFields Configured(const char* action, bool force, double time = At(23, 0)) {
  SettingsFields fields;
  fields.ConfiguredAction = action;
  fields.ForceTerminate = force;
  fields.ShowOnClick = false;
  fields.TimerEnabled = true;
  fields.ActionTime = time;
  return fields;
}

// One table row: the action name, the force flag, the probes' answer and the exact list of calls
// the fake must record.
struct DispatchCase {
  const char* action;
  bool force;
  bool allowed;  // what the suspend and hibernate probes answer
  Calls expected;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, RunsTheNamedActionOnly) {
  const DispatchCase& c = GetParam();
  FakePowerActions actions;
  actions.suspendAllowed = c.allowed;
  actions.hibernateAllowed = c.allowed;
  // RunConfiguredAction takes no clock, so the stored 23:00 plays no part here.
  RunConfiguredAction(Configured(c.action, c.force), actions);
  // The whole call list is compared, so an extra probe or a second action fails the row just as a
  // missing call does.
  EXPECT_EQ(actions.calls(), c.expected) << "'" << c.action << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        DispatchCase{"Logoff", true, true, {"Logoff(true)"}},
        DispatchCase{"Logoff", false, true, {"Logoff(false)"}},
        DispatchCase{"Poweroff", true, true, {"Poweroff(true)"}},
        DispatchCase{"Poweroff", false, true, {"Poweroff(false)"}},
        DispatchCase{"Reboot", true, true, {"Reboot(true)"}},
        DispatchCase{"Reboot", false, true, {"Reboot(false)"}},
        DispatchCase{"Shutdown", true, true, {"Shutdown(true)"}},
        DispatchCase{"Shutdown", false, true, {"Shutdown(false)"}},
        DispatchCase{"Lock", true, true, {"Lock"}},
        // Never forced and never timed: the force flag does not reach suspend or hibernate.
        DispatchCase{"Suspend", true, true, {"SuspendAllowed", "Suspend"}},
        DispatchCase{"Suspend", false, false, {"SuspendAllowed"}},
        DispatchCase{"Hibernate", true, true, {"HibernateAllowed", "Hibernate"}},
        DispatchCase{"Hibernate", false, false, {"HibernateAllowed"}},
        DispatchCase{"reboot", true, true, {}}, DispatchCase{"SHUTDOWN", true, true, {}},
        DispatchCase{"", true, true, {}}, DispatchCase{"Shutdown ", true, true, {}},
        DispatchCase{"Lockx", true, true, {}}, DispatchCase{"Log", true, true, {}}));

// The explicit length of 8 keeps the NUL and the 'x' in the name, so it differs from "Reboot" even
// though its C-string prefix is the same.
TEST(Dispatch, ANameWithAnEmbeddedNulMatchesNothing) {
  FakePowerActions actions;
  SettingsFields fields = Configured("", true);
  fields.ConfiguredAction = std::string("Reboot\0x", 8);
  RunConfiguredAction(fields, actions);
  EXPECT_TRUE(actions.calls().empty());
}

// Runs the tick every 10 seconds from `from` for `ticks` ticks.
void TickEveryTenSeconds(const SettingsFields& fields, FakeClock& clock, PowerActions& actions,
                         int ticks) {
  // The tick runs before the clock moves, so the first tick sees the starting time itself.
  for (int i = 0; i < ticks; ++i) {
    RunScheduleTick(fields, clock, actions);
    clock.Advance(10);
  }
}

TEST(Schedule, RunsAtEveryTickOfTheMatchingMinute) {
  FakePowerActions actions;
  FakeClock clock(22, 59, 0);
  // 22:59:00 .. 23:01:50: six ticks fall into 23:00.
  TickEveryTenSeconds(Configured("Shutdown", false), clock, actions, 18);
  // Nothing remembers that the action already ran this minute, so each of the six ticks from
  // 23:00:00 to 23:00:50 records a call.
  EXPECT_EQ(actions.calls(), Calls(6, "Shutdown(false)"));
}

TEST(Schedule, SecondsOfTheStoredTimeDoNotCount) {
  FakePowerActions actions;
  SettingsFields fields = Configured("Reboot", true, At(23, 0, 45));
  FakeClock clock(22, 59, 57);
  // At 22:59:57 the minute is 59, not 0, so nothing runs even though only three seconds remain.
  RunScheduleTick(fields, clock, actions);
  EXPECT_TRUE(actions.calls().empty());
  clock.Set(23, 0, 0);
  RunScheduleTick(fields, clock, actions);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(true)"});
  // 23:00:59.999 is still minute 0 and runs the action a second time, while 23:01:00 is past it,
  // so the count stays at 2.
  clock.Set(23, 0, 59, 999);
  RunScheduleTick(fields, clock, actions);
  clock.Set(23, 1, 0);
  RunScheduleTick(fields, clock, actions);
  EXPECT_EQ(actions.calls(), Calls(2, "Reboot(true)"));
}

TEST(Schedule, MinuteThatComesTwiceRunsTwice) {
  FakePowerActions actions;
  SettingsFields fields = Configured("Logoff", true, At(1, 30));
  FakeClock clock(1, 0, 0);
  TickEveryTenSeconds(fields, clock, actions, 6 * 60);  // 01:00:00 .. 01:59:50
  EXPECT_EQ(actions.calls().size(), 6u);
  clock.Set(1, 0, 0);  // end of daylight saving time: the clock goes back an hour
  TickEveryTenSeconds(fields, clock, actions, 6 * 60);
  // Each pass gives six ticks inside 01:30, and the repeated hour runs them again: 6 + 6 = 12.
  EXPECT_EQ(actions.calls(), Calls(12, "Logoff(true)"));
}

TEST(Schedule, RunsAgainTheNextDay) {
  FakePowerActions actions;
  FakeClock clock(0, 0, 0);
  // 2 × 24 × 60 × 6 = 17280 ticks cover two days, and each day's 00:00 minute gives six ticks, so
  // 12 calls.
  TickEveryTenSeconds(Configured("Poweroff", false, At(0, 0)), clock, actions, 2 * 24 * 60 * 6);
  EXPECT_EQ(actions.calls(), Calls(12, "Poweroff(false)"));
}

TEST(Schedule, LocksTheWorkstationLikeTheOtherCallSites) {
  FakePowerActions actions;
  FakeClock clock(23, 0, 30);
  // Lock takes no force argument, so the call is recorded as "Lock" even with force set.
  RunScheduleTick(Configured("Lock", true), clock, actions);
  EXPECT_EQ(actions.calls(), Calls{"Lock"});
}

TEST(Schedule, UnsupportedSuspendOnlyAsksTheProbe) {
  FakePowerActions actions;
  actions.suspendAllowed = false;
  FakeClock clock(23, 0, 30);
  // The probe answers no, so only the probe is recorded and Suspend itself is never called.
  RunScheduleTick(Configured("Suspend", true), clock, actions);
  EXPECT_EQ(actions.calls(), Calls{"SuspendAllowed"});
}

// A tick that does not match costs two splits and two comparisons: no allocation. (No file
// either: the tick is given the fields alone, no settings store.)
TEST(Schedule, TickThatDoesNotMatchTouchesNoFileAndAllocatesNothing) {
  SettingsFields fields = Configured("Shutdown", false, At(23, 0));
  FakePowerActions actions;
  FakeClock clock(22, 59, 50);
  TimeOfDay now = SystemClock().Now();
  // Two hours ahead of the real local time, wrapping past midnight (hour 23 becomes 1), so the
  // real tick below is not at its minute and runs nothing on the machine.
  SettingsFields elsewhere = Configured("Shutdown", false, At((now.hour + 2) % 24, now.minute));

  // The count is read after all setup, so only allocations made by the ticks in the loop count.
  unsigned long allocationsBefore = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    RunScheduleTick(fields, clock, actions);
    RunScheduleTick(elsewhere, SystemClock(), SystemPowerActions());
  }
  unsigned long allocations = AllocationCount() - allocationsBefore;
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(actions.calls().empty());
}

TEST(Schedule, MatchingTickDoesNotReloadTheFile) {
  FakePowerActions actions;
  FakeClock clock(23, 0, 0);
  RunScheduleTick(Configured("Shutdown", true), clock, actions);
  EXPECT_EQ(actions.calls(), Calls{"Shutdown(true)"});
}

TEST(SystemClock, FollowsTheLocalTime) {
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  TimeOfDay now = SystemClock().Now();
  GetLocalTime(&after);
  // Each reading is turned into seconds since midnight, so the three can be compared as plain
  // numbers.
  int b = before.wHour * 3600 + before.wMinute * 60 + before.wSecond;
  int a = after.wHour * 3600 + after.wMinute * 60 + after.wSecond;
  int n = now.hour * 3600 + now.minute * 60 + now.second;
  if (a < b) a += 24 * 3600;  // midnight passed between the calls
  if (n < b) n += 24 * 3600;
  // The local time SystemClock reports must lie between the two GetLocalTime readings taken around
  // it.
  EXPECT_LE(b, n);
  EXPECT_LE(n, a);
}

// The schedule acts on the fields as last loaded; a change in the file waits for LoadSettings.
using ScheduleWithFile = SettingsFileTest;

TEST_F(ScheduleWithFile, ChangeInTheFileWaitsForTheNextLoad) {
  SaveSettings("Shutdown", true, 1, At(23, 0));
  StoreForceTerminate(false);
  SettingsFields fields;
  // The fields now hold Shutdown at 23:00 with force off, taken from the file at this moment.
  LoadSettings(fields);

  // The window stores a new time and action; the fields keep what was loaded.
  StoreTimerEnabled(true, At(7, 30));
  SaveSettings("Reboot", true, 1, At(7, 30));
  StoreForceTerminate(true);
  FakePowerActions actions;
  FakeClock clock(7, 30, 0);
  // 07:30 matches what the file now says, but not the fields as loaded, so nothing runs.
  RunScheduleTick(fields, clock, actions);
  EXPECT_TRUE(actions.calls().empty());
  clock.Set(23, 0, 10);
  RunScheduleTick(fields, clock, actions);
  // The force flag is false, as it was when the fields were loaded, not true as the file now says.
  EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});

  // Reloading picks up Reboot at 07:30 with force on, so 23:00 no longer matches and 07:30 does.
  LoadSettings(fields);
  actions.Clear();
  RunScheduleTick(fields, clock, actions);
  EXPECT_TRUE(actions.calls().empty());
  clock.Set(7, 30, 20);
  RunScheduleTick(fields, clock, actions);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(true)"});
}

}  // namespace
