// The pending condition of tray mode on the fake machine and the real settings file.
#include "tray/condition_watcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_machine_state.h"
#include "settings/settings_file.h"
#include "settings_file_fixture.h"

namespace {

// Milliseconds: one tick of TickUntilMet moves the fake clock by ten seconds.
constexpr uint32_t kTenSeconds = 10 * 1000;

class ConditionWatcherTest : public SettingsFileTest {
 protected:
  // Each met condition is recorded in met as its ConditionMetText, and each change callback bumps
  // changes, so tests can check both.
  ConditionWatcher MakeWatcher() {
    return ConditionWatcher(
        machine, settings, [this](const RunCondition& c) { met.push_back(ConditionMetText(c)); },
        [this] { ++changes; });
  }
  // Ticks every 10 seconds of the fake machine until the condition is met or `limit` ticks
  // have passed; returns the ticks it took.
  int TickUntilMet(ConditionWatcher& watcher, int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      machine.Pass(kTenSeconds);
      watcher.Tick();
      if (!met.empty()) return tick;
    }
    return -1;
  }

  FakeMachineState machine;
  Settings settings{PrivateProfileStore()};
  std::vector<std::string> met;
  int changes = 0;
};

TEST_F(ConditionWatcherTest, IdleConditionIsHandedOnOnceAtItsMinuteAndNothingIsWritten) {
  ConditionWatcher watcher = MakeWatcher();
  watcher.Set({ConditionKind::Idle, 15, 0, ""});
  ASSERT_TRUE(watcher.Pending());
  // Fifteen minutes are 900 seconds, so the condition is met on tick 90 of 10 seconds.
  EXPECT_EQ(TickUntilMet(watcher, 200), 90);
  EXPECT_EQ(met, (std::vector<std::string>{"idle for 15 min"}));
  EXPECT_FALSE(watcher.Pending());
  // Ticks past the met point must not call back again.
  TickUntilMet(watcher, 100);
  EXPECT_EQ(met.size(), 1u) << "a met condition is spent";
  // Without KeepCondition, setting and meeting a condition never creates the settings file.
  EXPECT_FALSE(FileExists());
}

TEST_F(ConditionWatcherTest, VetoesFromTheFileHoldItBack) {
  WriteFileText("[Settings]\r\nVetoOnBattery=Yes\r\n");
  machine.power = PowerSource::Battery;
  ConditionWatcher watcher = MakeWatcher();
  watcher.Set({ConditionKind::Idle, 15, 0, ""});
  // 120 ticks are 20 minutes, past the 15 needed, yet the battery veto keeps the condition unmet.
  EXPECT_EQ(TickUntilMet(watcher, 120), -1);
  EXPECT_TRUE(watcher.HeldBack());
  machine.power = PowerSource::Mains;
  // Back on mains, the idle time already reached counts, so one tick is enough.
  EXPECT_EQ(TickUntilMet(watcher, 1), 1);
}

TEST_F(ConditionWatcherTest, AProgramThatHasEndedIsAnErrorAndChangesNothing) {
  machine.Start(500, "render.exe");
  ConditionWatcher watcher = MakeWatcher();
  watcher.Set({ConditionKind::Quiet, 0, 0, ""});
  // Taken before the failing call, to show that the error fires no change callback.
  const int changesBefore = changes;
  try {
    // Id 501 was never started on the fake machine, so this program counts as ended.
    watcher.WatchProgram({501, "backup.exe", ""});
    FAIL() << "no error";
  } catch (const ConditionError& error) {
    EXPECT_STREQ(error.what(), "backup.exe has already ended");
  }
  ASSERT_TRUE(watcher.Pending());
  EXPECT_EQ(watcher.Pending()->kind, ConditionKind::Quiet);
  EXPECT_EQ(changes, changesBefore);

  watcher.WatchProgram({500, "render.exe", "Scene 4"});
  EXPECT_EQ(watcher.Pending()->kind, ConditionKind::ProgramEnds);
  machine.End(500);
  EXPECT_EQ(TickUntilMet(watcher, 1), 1);
  EXPECT_EQ(met, (std::vector<std::string>{"render.exe ended"}));
}

TEST_F(ConditionWatcherTest, KeepConditionCarriesItIntoTheNextStart) {
  WriteFileText("[Settings]\r\nKeepCondition=Yes\r\n");
  {
    ConditionWatcher watcher = MakeWatcher();
    watcher.Set({ConditionKind::Idle, 30, 0, ""});
  }
  ConditionWatcher next = MakeWatcher();
  next.RestoreKept();
  ASSERT_TRUE(next.Pending());
  EXPECT_EQ(next.Pending()->minutes, 30);
  // Cancelling also clears the kept copy, which is why the third watcher restores nothing.
  next.Cancel();
  EXPECT_FALSE(next.Pending());
  ConditionWatcher third = MakeWatcher();
  third.RestoreKept();
  EXPECT_FALSE(third.Pending());
}

// KeepCondition is the copy's: switched off in the file and reloaded (as the tray menu does
// before it opens), it holds for the condition already pending, whose end then writes nothing.
TEST_F(ConditionWatcherTest, AReloadCountsForThePendingConditionsKeepCondition) {
  WriteFileText("[Settings]\r\nKeepCondition=Yes\r\n");
  const std::string switchedOff = "[Settings]\r\nKeepCondition=No\r\nCondition=Idle 30\r\n";
  // Each way a condition can end: cancelled, or met after 30 minutes, which are 180 ticks of 10
  // seconds.
  const struct {
    const char* name;
    std::function<void(ConditionWatcher&)> end;
  } ends[] = {
      {"cancelled", [](ConditionWatcher& watcher) { watcher.Cancel(); }},
      {"met", [this](ConditionWatcher& watcher) { EXPECT_EQ(TickUntilMet(watcher, 200), 180); }},
  };
  for (const auto& end : ends) {
    WriteFileText("[Settings]\r\nKeepCondition=Yes\r\n");
    settings.Reload();
    ConditionWatcher watcher = MakeWatcher();
    watcher.Set({ConditionKind::Idle, 30, 0, ""});
    // With KeepCondition on, Set records the condition as a Condition line.
    EXPECT_EQ(ReadFileText(), "[Settings]\r\nKeepCondition=Yes\r\nCondition=Idle 30\r\n")
        << end.name;
    WriteFileText(switchedOff);
    // The reload takes in KeepCondition=No, yet the pending condition's end still leaves the file
    // exactly as written.
    settings.Reload();
    end.end(watcher);
    EXPECT_FALSE(watcher.Pending()) << end.name;
    EXPECT_EQ(ReadFileText(), switchedOff) << end.name;
  }
}

TEST_F(ConditionWatcherTest, WithoutKeepConditionNothingSurvivesAStart) {
  WriteFileText("[Settings]\r\nCondition=Idle 30\r\n");
  ConditionWatcher watcher = MakeWatcher();
  // The Condition line alone is not restored; only KeepCondition=Yes makes it count.
  watcher.RestoreKept();
  EXPECT_FALSE(watcher.Pending());
  watcher.Set({ConditionKind::Idle, 60, 0, ""});
  // Nor does Set touch the file while KeepCondition is off.
  EXPECT_EQ(ReadFileText(), "[Settings]\r\nCondition=Idle 30\r\n");
}

TEST_F(ConditionWatcherTest, AKeptProgramThatEndedMeanwhileIsDropped) {
  WriteFileText("[Settings]\r\nKeepCondition=Yes\r\nCondition=ProgramEnds 77 backup.exe\r\n");
  // Id 77 now names another program, so the kept watch on backup.exe is stale.
  machine.Start(77, "explorer.exe");  // the id went to another program
  ConditionWatcher watcher = MakeWatcher();
  watcher.RestoreKept();
  EXPECT_FALSE(watcher.Pending());
  // Dropping it also clears the kept record, and no met callback fires for it.
  EXPECT_FALSE(ReadConditionSettings().kept);
  EXPECT_TRUE(met.empty());
}

}  // namespace
