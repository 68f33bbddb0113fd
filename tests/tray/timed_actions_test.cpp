// The timed actions on the settings in memory, driven by the fake clock and seen through the
// recording power actions; the settings come from the real settings file.
#include "tray/timed_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_power_actions.h"
#include "fakes/recording_settings_store.h"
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

  Settings settings;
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
  RecordingSettingsStore store;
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
  TimedActions timed(configured, clock, actions);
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
  TimedActions timed(configured, clock, actions);
  timed.StartOneShotAt(7, 5);
  EXPECT_EQ(timed.Plan().OneShotDue(), clock.Seconds() + 24 * 60 * 60);
}

}  // namespace
