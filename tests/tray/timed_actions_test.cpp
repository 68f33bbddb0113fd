// The timed actions on the main window's settings fields, driven by the fake clock and seen
// through the recording power actions; the one-shot's reload reads the real settings file.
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

SettingsFields Configured(const char* action, bool force, int warnSeconds) {
  SettingsFields fields;
  fields.ConfiguredAction = action;
  fields.ForceTerminate = force;
  fields.TimerEnabled = true;
  fields.ActionTime = TimeOfDayToFraction(TimeOfDay{23, 0, 0, 0});
  fields.WarnSeconds = warnSeconds;
  return fields;
}

class TimedActionsTest : public SettingsFileTest {
 protected:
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

TEST_F(TimedActionsTest, WithoutAWarningTheScheduleRunsSixTimesAndTouchesNoFile) {
  SettingsFields fields = Configured("Shutdown", false, 0);
  TimedActions timed(fields, clock, actions);
  RecordingSettingsStore store;
  Play(timed, 180);
  EXPECT_EQ(actions.calls(), Calls(6, "Shutdown(false)"));
  EXPECT_TRUE(store.calls().empty());
  EXPECT_FALSE(FileExists());
}

TEST_F(TimedActionsTest, WarningRunsOnceAtTheEndOfTheCountdownWithTheLoadedForceFlag) {
  SettingsFields fields = Configured("Reboot", true, 30);
  TimedActions timed(fields, clock, actions);
  Watch(timed);
  Play(timed, 20);  // the countdown starts at 23:00:05
  ASSERT_TRUE(timed.Plan().ActiveCountdown());
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 160);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(true)"});
  EXPECT_EQ(beforeRun, 1);
  EXPECT_FALSE(timed.Plan().NeedsTicks());
}

TEST_F(TimedActionsTest, AnswersRunNowCancelAndPostpone) {
  {
    SettingsFields fields = Configured("Shutdown", false, 60);
    TimedActions timed(fields, clock, actions);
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
    SettingsFields fields = Configured("Shutdown", false, 60);
    TimedActions timed(fields, clock, actions);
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
  SettingsFields fields = Configured("Poweroff", true, 20);
  TimedActions timed(fields, clock, actions);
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
  SettingsFields fields = Configured("Shutdown", false, 0);
  TimedActions timed(fields, clock, actions);
  clock.Set(10, 0, 0);
  timed.StartOneShot(15);
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTerminate=No\r\n");
  Play(timed, 15 * 60 - 1, false);
  EXPECT_TRUE(actions.calls().empty());
  Play(timed, 5, false);
  EXPECT_EQ(actions.calls(), Calls{"Reboot(false)"});
  EXPECT_EQ(fields.ConfiguredAction, "Reboot");
  Play(timed, 3600, false);
  EXPECT_EQ(actions.calls().size(), 1u);
}

TEST_F(TimedActionsTest, OneShotWithAWarningFromTheFileCountsDownFirst) {
  SettingsFields fields = Configured("Shutdown", false, 0);
  TimedActions timed(fields, clock, actions);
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
  SettingsFields fields = Configured("Shutdown", false, 0);
  TimedActions timed(fields, clock, actions);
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
