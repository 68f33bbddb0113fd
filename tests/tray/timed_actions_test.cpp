// The timed actions on the settings in memory, driven by the fake clock and seen through the
// recording power actions; the settings come from the real settings file.
#include "tray/timed_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/schedule_entry.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_power_actions.h"
#include "fakes/recording_settings_store.h"
#include "fakes/rules_zone.h"
#include "settings_file_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class TimedActionsTest : public SettingsFileTest {
 protected:
  // The settings of a schedule at 23:00, read from the file.
  Settings& Configured(const char* action, bool force, int warnSeconds) {
    WriteFileText(
        std::string("[Settings]\r\nAction=") + action + "\r\nTerminate=" + (force ? "Yes" : "No") +
        "\r\nTimerEnable=Yes\r\nTime=11:00:00 PM\r\nWarnSeconds=" + std::to_string(warnSeconds) +
        "\r\n");
    EXPECT_FALSE(settings.Reload());
    return settings;
  }

  // Every read and write of the file; a test clears it where its recording starts.
  RecordingSettingsStore store;
  Settings settings{store};
  const RulesZone utc_{0};
  FakeClock clock{22, 59, 55};
  FakePowerActions actions;
  int beforeRun = 0;

  // Runs the tray's two timers for `seconds`: the schedule every 10 s from now, the watch
  // timer every second while something is pending.
  void Play(TimedActions& timed, int seconds, bool scheduleOn = true) {
    for (int t = 0; t < seconds; ++t) {
      if (t % 10 == 0) timed.Tick(scheduleOn, true);
      if (timed.Plan().NeedsTicks()) timed.Tick(scheduleOn, false);
      clock.Advance(1);
    }
  }

  void Watch(TimedActions& timed) {
    timed.SetBeforeRun([this] { ++beforeRun; });
  }
};

TEST_F(TimedActionsTest, WithoutAWarningTheScheduleRunsSixTimesAndReadsNoFile) {
  Settings& configured = Configured("Shutdown", false, 0);
  TimedActions timed(configured, clock, actions);
  store.Clear();
  Play(timed, 180);
  EXPECT_EQ(actions.calls(), Calls(6, "Shutdown(false)"));
  EXPECT_TRUE(store.calls().empty());
}

TEST_F(TimedActionsTest, WarningRunsOnceAtTheEndOfTheCountdownWithTheLoadedForceFlag) {
  Settings& configured = Configured("Reboot", true, 30);
  TimedActions timed(configured, clock, actions);
  Watch(timed);
  Play(timed, 20);  // the countdown starts at 23:00:05
  ASSERT_TRUE(timed.Plan().ActiveCountdown());
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 160);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(true)"});
  EXPECT_EQ(beforeRun, 1);
  EXPECT_FALSE(timed.Plan().NeedsTicks());
}

// The warning switched off inside the minute whose occurrence already ran: the rest of that
// minute runs nothing more.
TEST_F(TimedActionsTest, AWarningSwitchedOffAfterTheRunAddsNoRunInTheSameMinute) {
  Settings& configured = Configured("Shutdown", false, 5);
  TimedActions timed(configured, clock, actions);
  Play(timed, 17);  // 22:59:55 .. 23:00:11: countdown from 23:00:05, run at 23:00:10
  EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});
  configured.SetWarnSeconds(0);
  Play(timed, 60);
  EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});
}

TEST_F(TimedActionsTest, AnswersRunNowCancelAndPostpone) {
  {
    Settings& configured = Configured("Shutdown", false, 60);
    TimedActions timed(configured, clock, actions);
    Play(timed, 20);
    timed.RunNow();
    EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});
    Play(timed, 160);
    timed.RunNow();  // no countdown: nothing
    EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});
  }
  actions.Clear();
  clock.Set(22, 59, 55);
  {
    Settings& configured = Configured("Shutdown", false, 60);
    TimedActions timed(configured, clock, actions);
    Play(timed, 20);
    timed.Cancel();
    Play(timed, 50);  // the rest of the minute starts nothing
    EXPECT_FALSE(timed.Plan().NeedsTicks());
    Play(timed, 24 * 3600 - 50);  // the schedule stays on for the next day
    EXPECT_TRUE(actions.calls().empty());
    ASSERT_TRUE(timed.Plan().ActiveCountdown()) << "the next day warns again";
  }
}

TEST_F(TimedActionsTest, PostponedRunWarnsAgainTenMinutesLater) {
  Settings& configured = Configured("Poweroff", true, 20);
  TimedActions timed(configured, clock, actions);
  Play(timed, 15);  // 23:00:10, countdown since 23:00:05
  timed.Postpone();
  EXPECT_FALSE(timed.Plan().ActiveCountdown());
  Play(timed, kPostponeSeconds - 1);
  EXPECT_FALSE(timed.Plan().ActiveCountdown());
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 2);
  ASSERT_TRUE(timed.Plan().ActiveCountdown());
  Play(timed, 25);
  EXPECT_EQ(actions.calls(), Calls{"Poweroff(true)"});
}

TEST_F(TimedActionsTest, OneShotActsOnTheSettingsFileAsItIsWhenItFires) {
  Settings& configured = Configured("Shutdown", false, 0);
  TimedActions timed(configured, clock, actions);
  clock.Set(10, 0, 0);
  timed.StartOneShot(15);
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTerminate=No\r\n");
  Play(timed, 15 * 60 - 1, false);
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 5, false);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(false)"});
  EXPECT_EQ(configured.Fields().ConfiguredAction, "Reboot");
  Play(timed, 3600, false);
  EXPECT_EQ(actions.calls().size(), 1u);
}

TEST_F(TimedActionsTest, OneShotWithAWarningFromTheFileCountsDownFirst) {
  Settings& configured = Configured("Shutdown", false, 0);
  TimedActions timed(configured, clock, actions);
  clock.Set(10, 0, 0);
  timed.StartOneShot(30);
  WriteFileText("[Settings]\r\nAction=Hibernate\r\nWarnSeconds=10\r\n");
  Play(timed, 30 * 60 + 5, false);
  ASSERT_TRUE(timed.Plan().ActiveCountdown());
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 10, false);
  EXPECT_EQ(actions.actions(), Calls{"Hibernate"});
}

TEST_F(TimedActionsTest, OneShotWithAnUnreadableFileReportsOnceAndRunsNothing) {
  Settings& configured = Configured("Shutdown", false, 0);
  TimedActions timed(configured, clock, actions);
  clock.Set(10, 0, 0);
  timed.StartOneShot(15);
  WriteFileText("[Settings]\r\nTime=nonsense\r\n");
  clock.Advance(15 * 60);
  EXPECT_THROW(timed.Tick(false, false), SettingsError);
  EXPECT_NO_THROW(timed.Tick(false, false));
  EXPECT_FALSE(timed.Plan().NeedsTicks());
  EXPECT_TRUE(actions.calls().empty());
}

}  // namespace

namespace {

// /at 0:10 given at 23:50:30: the one-shot falls due twenty minutes later, after midnight,
// and runs once; before that nothing runs.
TEST_F(TimedActionsTest, AOneShotAtATimeOfDayRunsAtItsNextOccurrenceAcrossMidnight) {
  Settings& configured = Configured("Shutdown", false, 0);
  clock.Set(23, 50, 30);
  TimedActions timed(configured, clock, actions, utc_);
  const int64_t given = clock.Seconds();
  timed.StartOneShotAt(0, 10);
  ASSERT_EQ(timed.Plan().OneShotDue(), given + 19 * 60 + 30);
  Play(timed, 19 * 60 + 29, false);
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 5, false);
  EXPECT_EQ(actions.calls(), Calls{"Shutdown(false)"});
  EXPECT_EQ(clock.Now().hour, 0);
}

TEST_F(TimedActionsTest, AOneShotAtTheCurrentMinuteIsTomorrows) {
  Settings& configured = Configured("Hibernate", false, 0);
  clock.Set(7, 5, 0);
  TimedActions timed(configured, clock, actions, utc_);
  timed.StartOneShotAt(7, 5);
  EXPECT_EQ(timed.Plan().OneShotDue(), clock.Seconds() + 24 * 60 * 60);
}

// /at 6:00 given at 0:30 on the night daylight saving time starts (New York, 8 March 2026,
// 2:00 becomes 3:00): the one-shot falls due when the clock shows 6:00, five and a half hours
// later, not six and a half.
TEST_F(TimedActionsTest, AOneShotAtATimeOfDayFollowsTheZoneAcrossAChangeOfDaylightSavingTime) {
  Settings& configured = Configured("Hibernate", false, 0);
  const RulesZone newYork = RulesZone::NewYork2026();
  clock.Advance(RulesZone::Utc({2026, 3, 8}, 5, 30) - clock.Seconds());  // 0:30 EST
  TimedActions timed(configured, clock, actions, newYork);
  timed.StartOneShotAt(6, 0);
  EXPECT_EQ(timed.Plan().OneShotDue(), RulesZone::Utc({2026, 3, 8}, 10, 0));  // 6:00 EDT
}

}  // namespace

namespace {

// The entries of the schedule, from the file, on the fake clock: its local time is UTC, as the
// zone here says, and its day 1000 since 1601 is a Sunday.
class ScheduleEntriesTest : public TimedActionsTest {
 protected:
  // The daily schedule at 23:00 with `settingsExtra` in its section, then `sections`.
  TimedActions& Entries(const char* action, int warnSeconds, const std::string& settingsExtra,
                        const std::string& sections = "", bool scheduleOn = true) {
    WriteFileText(std::string("[Settings]\r\nAction=") + action +
                  "\r\nTerminate=No\r\nTimerEnable=Yes\r\nTime=11:00:00 PM\r\nWarnSeconds=" +
                  std::to_string(warnSeconds) + "\r\n" + settingsExtra + sections);
    EXPECT_FALSE(settings.Reload());
    timed_ = std::make_unique<TimedActions>(settings, clock, actions, utc_);
    timed_->FollowSettings(scheduleOn);
    return *timed_;
  }

  std::unique_ptr<TimedActions> timed_;
};

// Without "Days", "Wake=Yes" and a section the daily schedule runs as it always has, at every
// tick of its minute; any of them makes it an entry that runs once per occurrence. The file is
// read by neither at the ticks, and written by neither.
TEST_F(ScheduleEntriesTest, TheDailyScheduleRunsAsBeforeUntilTheFileAsksForEntries) {
  const struct {
    const char* name;
    std::string extra;
    Calls runs;
  } cases[] = {
      {"neither", "", Calls(6, "Shutdown(false)")},
      {"empty days", "Days=\r\n", Calls(6, "Shutdown(false)")},
      {"days", "Days=Mon-Sun\r\n", Calls{"Shutdown(false)"}},
      {"wake off", "Wake=No\r\n", Calls(6, "Shutdown(false)")},
      {"wake", "Wake=Yes\r\n", Calls{"Shutdown(false)"}},
      {"a section", "[Schedule 7]\r\nEnabled=No\r\nTime=06:00\r\nAction=Lock\r\n",
       Calls{"Shutdown(false)"}},
  };
  for (const auto& c : cases) {
    clock.Set(22, 59, 55);
    actions.Clear();
    TimedActions& timed = Entries("Shutdown", 0, c.extra);
    EXPECT_EQ(timed.WatchesEntries(), c.runs.size() == 1) << c.name;
    const std::string before = ReadFileText();
    store.Clear();
    Play(timed, 180);
    EXPECT_EQ(actions.calls(), c.runs) << c.name;
    EXPECT_TRUE(store.calls().empty()) << c.name;
    EXPECT_EQ(ReadFileText(), before) << c.name;
  }
}

// Each entry runs its own action with its own force flag after its own warning; "Run action
// at" cleared switches the daily schedule off and leaves the others.
TEST_F(ScheduleEntriesTest, AnEntryRunsItsOwnActionAfterItsOwnWarning) {
  TimedActions& timed = Entries(
      "Shutdown", 0, "Days=Sun\r\n",
      "[Schedule 2]\r\nTime=23:00\r\nAction=Reboot\r\nTerminate=Yes\r\nWarnSeconds=30\r\n", false);
  Watch(timed);
  Play(timed, 11, false);  // 23:00:05: the countdown starts
  ASSERT_TRUE(timed.Plan().ActiveCountdown());
  EXPECT_EQ(timed.Plan().ActiveCountdown()->seconds, 30);
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 24 * 3600, false);
  EXPECT_EQ(actions.actions(), Calls{"Reboot(true)"}) << "once, and not the configured action";
  EXPECT_EQ(beforeRun, 1);
}

// Entries due in one minute run once: the strongest action, whichever entry it is.
TEST_F(ScheduleEntriesTest, EntriesOfOneMinuteRunTheStrongestActionOnce) {
  TimedActions& timed =
      Entries("Lock", 0, "Days=Sun\r\n",
              "[Schedule 2]\r\nTime=23:00\r\nAction=Hibernate\r\n"
              "[Schedule 3]\r\nTime=23:00\r\nAction=Logoff\r\nTerminate=Yes\r\nWarnSeconds=0\r\n");
  const int64_t at2300 = clock.Seconds() + 5;
  Play(timed, 180);
  EXPECT_EQ(actions.actions(), Calls{"Hibernate"});
  ASSERT_TRUE(timed.NextEntry());
  EXPECT_EQ(timed.NextEntry()->at, at2300 + 24 * 3600) << "the next occurrence is tomorrow's";
}

// An unreadable "Days" keeps the daily schedule off and an unreadable section is left out;
// each is reported once while its text stays, and again once it changes. The file is left as
// it was.
TEST_F(ScheduleEntriesTest, WhatCannotBeReadIsReportedOnceAndDoesNotRun) {
  const std::string sections =
      "[Schedule 2]\r\nTime=23:00\r\nAction=Lock\r\n[Schedule 3]\r\nTime=soon\r\nAction=Lock\r\n";
  TimedActions& timed = Entries("Shutdown", 0, "Days=Mon,Fir\r\n", sections);
  const std::string file = ReadFileText();
  EXPECT_EQ(timed.TakeReports(),
            (std::vector<std::string>{
                UnreadableDaysMessage("Mon,Fir"),
                UnreadableScheduleMessage(3, "'soon' is not a time of the form HH:MM")}));
  for (int reload = 0; reload < 3; ++reload) {
    ASSERT_FALSE(settings.Reload());
    timed.FollowSettings(true);
    EXPECT_TRUE(timed.TakeReports().empty()) << "reload " << reload;
  }
  Play(timed, 180);
  EXPECT_EQ(actions.actions(), Calls{"Lock"}) << "entry 2 alone";
  EXPECT_EQ(ReadFileText(), file);

  WriteFileText("[Settings]\r\nDays=Fir\r\nTime=11:00:00 PM\r\n" + sections);
  ASSERT_FALSE(settings.Reload());
  timed.FollowSettings(true);
  EXPECT_EQ(timed.TakeReports(), std::vector<std::string>{UnreadableDaysMessage("Fir")});
}

}  // namespace
