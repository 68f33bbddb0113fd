// The timed actions as the user meets them: the countdown window, its buttons, the timers and
// the icon's tip, on the real window under Wine, driven by the fake clock and seen through the
// recording power actions.
#include "tray/timed_action_ui.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/schedule_occurrence.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_power_actions.h"
#include "fakes/fake_power_api.h"
#include "fakes/rules_zone.h"
#include "resources/countdown_window_layout.h"
#include "settings_file_fixture.h"
#include "support/policy_key.h"
#include "tray/schedule_list.h"
#include "tray/tray_scripting.h"
#include "tray/window_placement.h"

namespace {

using Calls = std::vector<std::string>;

class TimedActionUiTest : public SettingsFileTest {
 protected:
  // Tray mode's parts around the timed actions, from the file as it is now; the application
  // window carries the timers and the icon.
  void Create(bool scheduleOn = true) {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    trayIcon_.AddToTray(application_->Handle(), application_->SmallIcon());
    timed_ = std::make_unique<TimedActionUi>(*application_, application_->Handle(), trayIcon_,
                                             settings_, clock_, actions_);
    settings_.SetOnChange([this] { timed_->Refresh(); });
    ASSERT_FALSE(settings_.Reload());
    timed_->SetScheduleOn(scheduleOn);
  }
  void TearDown() override {
    settings_.SetOnChange(nullptr);
    timed_.reset();
    trayIcon_.RemoveFromTray();
    application_.reset();
    SettingsFileTest::TearDown();
  }

  // The tray's two timers for `seconds`: the schedule every 10 s from now, the watch timer
  // every second.
  void Play(int seconds) {
    for (int t = 0; t < seconds; ++t) {
      if (t % 10 == 0) timed_->OnTimer(TimedActionUi::kScheduleTimerId);
      timed_->OnTimer(TimedActionUi::kWatchTimerId);
      clock_.Advance(1);
    }
  }
  HWND Countdown() const { return FindWindowA("DuskwatchCountdown", nullptr); }
  bool CountdownShown() const { return Countdown() && IsWindowVisible(Countdown()); }
  std::string CountdownText(int id) const {
    char text[256] = {};
    GetWindowTextA(GetDlgItem(Countdown(), id), text, sizeof text);
    return text;
  }
  void ClickCountdown(int id) { SendMessageA(GetDlgItem(Countdown(), id), BM_CLICK, 0, 0); }
  std::string Tip() const { return trayIcon_.Data().szTip; }

  FakeClock clock_{22, 59, 55};
  FakePowerActions actions_;
  Settings settings_{PrivateProfileStore()};
  TrayIcon trayIcon_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<TimedActionUi> timed_;
};

TEST_F(TimedActionUiTest, CountdownShowsWhatRunsCountsDownAndGoesBeforeTheRun) {
  WriteFileText(
      "[Settings]\r\nAction=Reboot\r\nTerminate=No\r\nTime=11:00:00 PM\r\nWarnSeconds=30\r\n");
  Create();
  Play(20);  // the countdown starts at 23:00:05, last shown at 23:00:14
  ASSERT_TRUE(CountdownShown());
  EXPECT_EQ(CountdownText(kIdCountdownStatus), "Runs in 0:21");
  EXPECT_NE(CountdownText(kIdCountdownHeadline).find("Reboot at "), std::string::npos);
  EXPECT_NE(Tip().find("Reboot at "), std::string::npos) << Tip();
  EXPECT_EQ(actions_.actions(), Calls{});
  Play(25);
  EXPECT_EQ(actions_.actions(), Calls{"Reboot(false)"});
  EXPECT_FALSE(CountdownShown());
  EXPECT_EQ(Tip(), "Duskwatch");
}

TEST_F(TimedActionUiTest, EachButtonAnswersTheCountdown) {
  const struct {
    int button;
    Calls runs;
    bool postponed;
  } cases[] = {
      {kIdRunNow, {"Shutdown(false)"}, false},
      {kIdPostpone, {}, true},
      {kIdCancel, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTime=11:00:00 PM\r\n"
                  "WarnSeconds=60\r\n");
    clock_.Set(22, 59, 55);
    actions_.Clear();
    Create();
    Play(20);
    ASSERT_TRUE(CountdownShown());
    ClickCountdown(c.button);
    EXPECT_FALSE(CountdownShown());
    EXPECT_EQ(actions_.actions(), c.runs);
    EXPECT_EQ(Tip() != "Duskwatch", c.postponed) << Tip();
    Play(120);  // the rest of the minute starts nothing
    EXPECT_EQ(actions_.actions(), c.runs);
    settings_.SetOnChange(nullptr);
    timed_.reset();
    application_.reset();
  }
}

TEST_F(TimedActionUiTest, ClearingTheScheduleStopsItsTimer) {
  WriteFileText("[Settings]\r\nTime=11:00:00 PM\r\n");
  Create(false);
  EXPECT_FALSE(KillTimer(application_->Handle(), TimedActionUi::kScheduleTimerId));
  timed_->SetScheduleOn(true);
  EXPECT_TRUE(KillTimer(application_->Handle(), TimedActionUi::kScheduleTimerId));
  timed_->SetScheduleOn(true);
  timed_->SetScheduleOn(false);
  EXPECT_FALSE(KillTimer(application_->Handle(), TimedActionUi::kScheduleTimerId));
  Play(60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

// Clearing "Run action at" while the schedule's countdown stands, or while its postponed run
// waits, ends them: nothing runs at a time the user switched off.
TEST_F(TimedActionUiTest, ClearingTheScheduleEndsItsCountdownAndItsPostponedRun) {
  for (const bool postpone : {false, true}) {
    SCOPED_TRACE(postpone);
    WriteFileText("[Settings]\r\nTime=11:00:00 PM\r\nWarnSeconds=60\r\n");
    clock_.Set(22, 59, 55);
    Create();
    Play(20);
    ASSERT_TRUE(CountdownShown());
    if (postpone) ClickCountdown(kIdPostpone);
    timed_->SetScheduleOn(false);
    EXPECT_FALSE(CountdownShown());
    Play(15 * 60);
    EXPECT_FALSE(CountdownShown());
    EXPECT_EQ(actions_.actions(), Calls{});
    EXPECT_EQ(Tip(), "Duskwatch");
    settings_.SetOnChange(nullptr);
    timed_.reset();
    application_.reset();
  }
}

// A name that is none of the seven runs nothing: no countdown announces it, and the tip says
// why nothing will happen.
TEST_F(TimedActionUiTest, AnUnknownActionShowsNoCountdownAndTheTipNamesIt) {
  WriteFileText("[Settings]\r\nAction=reboot\r\nTime=11:00:00 PM\r\nWarnSeconds=30\r\n");
  Create();
  EXPECT_NE(Tip().find("Action 'reboot' is not known"), std::string::npos) << Tip();
  Play(120);
  EXPECT_FALSE(Countdown() && IsWindowVisible(Countdown()));
  timed_->StartOneShot(15);
  Play(16 * 60);
  EXPECT_FALSE(CountdownShown());
  EXPECT_EQ(actions_.actions(), Calls{});
  EXPECT_NE(Tip().find("Action 'reboot' is not known"), std::string::npos) << Tip();
  // Once the name is one of the seven, the tip is the usual one again.
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTime=11:00:00 PM\r\nWarnSeconds=30\r\n");
  ASSERT_FALSE(settings_.Reload());
  EXPECT_EQ(Tip(), "Duskwatch");
}

// Placed beside the taskbar, inside the work area of its monitor, whatever side it is on.
TEST_F(TimedActionUiTest, CountdownSitsInsideTheWorkArea) {
  WriteFileText("[Settings]\r\nTime=11:00:00 PM\r\nWarnSeconds=30\r\n");
  Create();
  Play(20);
  ASSERT_TRUE(CountdownShown());
  RECT box{};
  GetWindowRect(Countdown(), &box);
  const ScreenArea work = TaskbarMonitorWorkArea();
  const int gap = ScaleForDpi(kCountdownEdgeGap, ScreenDpi());
  EXPECT_EQ(box.right, work.right - gap);
  EXPECT_EQ(box.bottom, work.bottom - gap);
  EXPECT_GE(box.left, work.left);
  EXPECT_GE(box.top, work.top);
}

TEST_F(TimedActionUiTest, PendingConditionIsInTheTipAndItsCountdownSaysWhy) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=Yes\r\nWarnSeconds=30\r\n");
  Create(false);
  int samples = 0;
  const RunCondition idle{ConditionKind::Idle, 30, 0, ""};
  timed_->SetPendingCondition(idle, [&] { ++samples; });
  EXPECT_NE(Tip().find("Shutdown when idle for 30 min"), std::string::npos) << Tip();
  Play(60);
  EXPECT_EQ(samples, 6) << "one sample at each tick of the 10-second timer";

  timed_->SetPendingCondition(std::nullopt, nullptr);
  EXPECT_EQ(Tip(), "Duskwatch");
  timed_->ConditionMet(idle);
  ASSERT_TRUE(CountdownShown());
  const std::string headline = CountdownText(kIdCountdownHeadline);
  EXPECT_EQ(headline.find("Shutdown when idle for 30 min"), 0u) << headline;
  EXPECT_NE(headline.find("applications will be closed"), std::string::npos) << headline;
  EXPECT_NE(Tip().find("Shutdown when idle for 30 min"), std::string::npos) << Tip();
  Play(29);
  EXPECT_EQ(actions_.actions(), Calls{});
  Play(2);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(true)"});
  EXPECT_FALSE(CountdownShown());
}

// The entries of the schedule as the user meets them: the tip names the next occurrence, the
// countdown the entry's own action, and a wake timer is kept armed for each entry that wakes
// the machine, a minute ahead, anew after each run and each change. The fake clock's local
// time is UTC, as the zone here says; its day is a Sunday.
class TimedActionUiEntriesTest : public TimedActionUiTest {
 protected:
  void CreateWithEntries() {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    trayIcon_.AddToTray(application_->Handle(), application_->SmallIcon());
    timed_ = std::make_unique<TimedActionUi>(*application_, application_->Handle(), trayIcon_,
                                             settings_, clock_, actions_, utc_);
    settings_.SetOnChange([this] { timed_->SettingsChanged(); });
    ASSERT_FALSE(settings_.Reload());
    timed_->SetScheduleOn(settings_.Fields().TimerEnabled);
  }
  // The due times the wake timers were armed for, in order.
  std::vector<int64_t> Armed() const {
    std::vector<int64_t> due;
    const std::string prefix = "SetWaitableTimer(timer, ";
    for (const std::string& call : api_.calls) {
      if (call.rfind(prefix, 0) == 0) due.push_back(std::stoll(call.substr(prefix.size())));
    }
    return due;
  }

  const RulesZone utc_{0};
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};
};

TEST_F(TimedActionUiEntriesTest, TipCountdownAndWakeTimersFollowTheEntries) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=23:00\r\nAction=Hibernate\r\nWarnSeconds=30\r\nWake=Yes\r\n"
                "[Schedule 3]\r\nTime=06:00\r\nDays=Mon\r\nAction=Reboot\r\nTerminate=Yes\r\n"
                "WarnSeconds=0\r\nWake=Yes\r\n");
  const int64_t sunday2300 = clock_.Seconds() + 5;
  const int64_t monday0600 = sunday2300 + 7 * 3600;
  CreateWithEntries();
  EXPECT_EQ(Tip().rfind("Duskwatch ", 0), 0u) << Tip();
  EXPECT_NE(Tip().find(" Hibernate Sun 11:00 PM"), std::string::npos) << Tip();
  // 23:00 is less than a minute away: the timer is set for the occurrence itself.
  EXPECT_EQ(Armed(), (std::vector<int64_t>{AbsoluteDueTime(sunday2300),
                                           AbsoluteDueTime(monday0600 - kWakeLeadSeconds)}));

  Play(20);  // the countdown starts at 23:00:05
  ASSERT_TRUE(CountdownShown());
  EXPECT_EQ(CountdownText(kIdCountdownHeadline).find("Hibernate at 11:00 PM"), 0u)
      << CountdownText(kIdCountdownHeadline);
  Play(20);
  EXPECT_EQ(actions_.actions(), Calls{"Hibernate"});
  EXPECT_FALSE(CountdownShown());
  EXPECT_NE(Tip().find(" Reboot Mon 6:00 AM"), std::string::npos) << Tip();
  const std::vector<int64_t> armed = Armed();
  ASSERT_GE(armed.size(), 4u);
  EXPECT_EQ(std::vector<int64_t>(armed.end() - 2, armed.end()),
            (std::vector<int64_t>{AbsoluteDueTime(sunday2300 + 24 * 3600 - kWakeLeadSeconds),
                                  AbsoluteDueTime(monday0600 - kWakeLeadSeconds)}))
      << "entry 2 armed for tomorrow after its run";
  EXPECT_EQ(api_.liveHandles.size(), 2u);

  // An entry turned off lets its timer go; the other keeps its own.
  settings_.SetScheduleEnabled(3, false);
  EXPECT_EQ(api_.liveHandles.size(), 1u);
  EXPECT_NE(Tip().find(" Hibernate Mon 11:00 PM"), std::string::npos) << Tip();
  settings_.SetOnChange(nullptr);
  timed_.reset();
  EXPECT_TRUE(api_.liveHandles.empty()) << "a wake timer outlived the tray";
}

// A "Days" that cannot be read is announced to the owner window, which shows it outside the
// change of the settings; the daily schedule stays off.
TEST_F(TimedActionUiEntriesTest, AnUnreadableDaysIsAnnouncedToTheOwnerAndRunsNothing) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=Yes\r\nTime=11:00:00 PM\r\n"
                "Days=Fri,Sun,\r\n");
  CreateWithEntries();
  MSG message{};
  EXPECT_TRUE(PeekMessageA(&message, application_->Handle(), TimedActionUi::kReportsMessage,
                           TimedActionUi::kReportsMessage, PM_REMOVE));
  Play(180);
  EXPECT_EQ(actions_.actions(), Calls{});
  EXPECT_EQ(Tip(), "Duskwatch");
}

}  // namespace

namespace {

// Started on battery, where the power plan lets no timer wake the machine: nothing is armed,
// and nothing counts as armed; plugged in, the change of power source arms the timer.
TEST_F(TimedActionUiEntriesTest, WakeTimersComeWhenTheMachineIsPluggedIn) {
  api_.version = {2, 10, 0};  // a power plan to ask (Windows 10)
  api_.activeSchemeStatus = ERROR_SUCCESS;
  api_.acLineStatus = AC_LINE_OFFLINE;
  api_.dcWakeTimers = 0;
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Hibernate\r\nWake=Yes\r\n");
  CreateWithEntries();
  EXPECT_TRUE(Armed().empty());
  Play(20);
  EXPECT_TRUE(Armed().empty());
  api_.acLineStatus = AC_LINE_ONLINE;
  timed_->PowerSourceChanged();
  EXPECT_EQ(Armed().size(), 1u);
  EXPECT_EQ(api_.liveHandles.size(), 1u);
  Play(20);
  EXPECT_EQ(Armed().size(), 1u) << "armed once, not again at each tick";
}

// Refused timers do not count as armed: the next refresh asks the power plan again.
TEST_F(TimedActionUiEntriesTest, WhatTheBatteryRefusedIsAskedForAgain) {
  api_.version = {2, 10, 0};
  api_.activeSchemeStatus = ERROR_SUCCESS;
  api_.acLineStatus = AC_LINE_OFFLINE;
  api_.dcWakeTimers = 0;
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Hibernate\r\nWake=Yes\r\n");
  CreateWithEntries();
  EXPECT_TRUE(Armed().empty());
  api_.acLineStatus = AC_LINE_ONLINE;
  timed_->Refresh();
  EXPECT_EQ(Armed().size(), 1u) << "what the battery refused is asked for again";
}

// A pending condition is what /status and /abort see: /status names it, /abort cancels it.
TEST_F(TimedActionUiTest, TheScriptCommandsSeeAndCancelAPendingCondition) {
  WriteFileText("[Settings]\r\nAction=Hibernate\r\nTime=11:00:00 PM\r\n");
  Create(false);
  TrayScripting scripting(*timed_, settings_);
  bool cancelled = false;
  timed_->SetConditionCanceller([&] {
    cancelled = true;
    timed_->SetPendingCondition(std::nullopt, nullptr);
  });
  timed_->SetPendingCondition(RunCondition{ConditionKind::Idle, 1, 0, ""}, [] {});
  const PendingReport pending = scripting.Pending();
  EXPECT_EQ(pending.condition, "Hibernate when idle for 1 min");
  EXPECT_TRUE(pending.Any());
  EXPECT_EQ(scripting.CancelPending(),
            std::vector<std::string>{"condition Hibernate when idle for 1 min"});
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(scripting.Pending().Any());
}

// A lab's policy: the daily schedule is the policy's and its runs cannot be stopped. The
// countdown greys "Postpone" and "Cancel", no other way in stops it, /abort is refused, and
// "Run now" still runs it.
TEST_F(TimedActionUiTest, APolicyRunCannotBeCancelledOrPostponed) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTime=11:00:00 PM\r\n"
                "WarnSeconds=60\r\n");
  ScopedPolicyKey policy;
  policy.SetNumber(kPolicyTimerEnable, 1);
  policy.SetNumber(kPolicyNoCancel, 1);
  Create();
  TrayScripting scripting(*timed_, settings_);
  EXPECT_EQ(scripting.AbortRefusal(), "") << "nothing has fallen due yet";
  Play(20);
  ASSERT_TRUE(CountdownShown());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Countdown(), kIdPostpone)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Countdown(), kIdCancel)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Countdown(), kIdRunNow)));

  ClickCountdown(kIdCancel);
  ClickCountdown(kIdPostpone);
  SendMessageA(Countdown(), WM_COMMAND, IDCANCEL, 0);  // Esc
  SendMessageA(Countdown(), WM_CLOSE, 0, 0);
  const InstanceReply reply = AnswerInstanceRequest(scripting, {ScriptVerb::Abort, 0, 0, 0});
  EXPECT_EQ(reply.refusal, "the daily action is fixed by policy and cannot be cancelled");
  EXPECT_TRUE(CountdownShown());
  EXPECT_EQ(actions_.actions(), Calls{});

  ClickCountdown(kIdRunNow);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(false)"});
  EXPECT_FALSE(CountdownShown());
  EXPECT_EQ(scripting.AbortRefusal(), "");
}

// The same policy without fixing the schedule leaves the user's own schedule the user's.
TEST_F(TimedActionUiTest, NoCancelAloneLeavesTheUsersScheduleStoppable) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTime=11:00:00 PM\r\n"
                "WarnSeconds=60\r\n");
  ScopedPolicyKey policy;
  policy.SetNumber(kPolicyNoCancel, 1);
  Create();
  Play(20);
  ASSERT_TRUE(CountdownShown());
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Countdown(), kIdCancel)));
  ClickCountdown(kIdCancel);
  EXPECT_FALSE(CountdownShown());
  Play(120);
  EXPECT_EQ(actions_.actions(), Calls{});
}

// /status names the entries' next run, on a day their Days allow: entry 2 runs on Mondays and
// the clock's day is a Sunday.
TEST_F(TimedActionUiEntriesTest, StatusNamesTheEntriesNextRunOnItsDay) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nDays=Mon\r\nAction=Reboot\r\n");
  CreateWithEntries();
  TrayScripting scripting(*timed_, settings_);
  EXPECT_EQ(scripting.Pending().schedule, "Reboot Mon 6:00 AM");
}

}  // namespace

namespace {

// /status names every run that has not started, and /abort cancels each: a run due while
// another entry's countdown stands waits its turn, a postponed run waits for its time; neither
// runs after /abort, and the entries stay on.
TEST_F(TimedActionUiEntriesTest, TheScriptCommandsSeeAndCancelWaitingAndPostponedRuns) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=23:00\r\nAction=Hibernate\r\nWarnSeconds=120\r\n"
                "[Schedule 3]\r\nTime=23:01\r\nAction=Lock\r\nWarnSeconds=0\r\n");
  CreateWithEntries();
  TrayScripting scripting(*timed_, settings_);
  Play(80);  // 23:01:15: Hibernate counts down, the Lock of 23:01 waits its turn
  PendingReport pending = scripting.Pending();
  EXPECT_EQ(pending.countdown.rfind("Hibernate at 11:00 PM (", 0), 0u) << pending.countdown;
  EXPECT_EQ(pending.waiting, "Lock at 11:01 PM");
  EXPECT_EQ(pending.postponed, "");
  const std::vector<std::string> cancelled = scripting.CancelPending();
  ASSERT_EQ(cancelled.size(), 2u);
  EXPECT_EQ(cancelled[0].rfind("countdown Hibernate at 11:00 PM (", 0), 0u) << cancelled[0];
  EXPECT_EQ(cancelled[1], "waiting Lock at 11:01 PM");
  pending = scripting.Pending();
  EXPECT_EQ(pending.countdown + pending.waiting, "");
  EXPECT_EQ(pending.schedule, "Hibernate Mon 11:00 PM");
  Play(5 * 60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

// Postponed, an entry's run is named with its new time, and /abort takes it.
TEST_F(TimedActionUiEntriesTest, AbortTakesAPostponedRunOfAnEntry) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=23:00\r\nAction=Hibernate\r\nWarnSeconds=30\r\n");
  CreateWithEntries();
  TrayScripting scripting(*timed_, settings_);
  Play(11);
  ClickCountdown(kIdPostpone);
  const PendingReport pending = scripting.Pending();
  EXPECT_EQ(pending.postponed, "Hibernate at 11:10 PM");
  EXPECT_EQ(scripting.CancelPending(), std::vector<std::string>{"postponed Hibernate at 11:10 PM"});
  EXPECT_EQ(scripting.Pending().postponed, "");
  Play(15 * 60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

// The Schedules window's State column says what an entry's run on the agenda is doing.
TEST_F(TimedActionUiEntriesTest, TheStateOfAnEntrysRunIsWhatTheAgendaHolds) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "[Schedule 2]\r\nTime=23:00\r\nAction=Hibernate\r\nWarnSeconds=30\r\n");
  CreateWithEntries();
  EXPECT_TRUE(timed_->PendingEntryRuns().empty());
  Play(11);  // 23:00:05: the countdown starts
  EXPECT_EQ(timed_->PendingEntryRuns(), (std::map<int, std::string>{{2, "counting down"}}));
  ClickCountdown(kIdPostpone);
  EXPECT_EQ(timed_->PendingEntryRuns(), (std::map<int, std::string>{{2, "postponed to 11:10 PM"}}));
  std::vector<ScheduleListRow> rows(1);
  rows[0].number = 2;
  rows[0].texts.state = "On";
  ShowPendingRuns(rows, timed_->PendingEntryRuns());
  EXPECT_EQ(rows[0].texts.state, "On, postponed to 11:10 PM");
  // Removed, the entry takes its postponed run with it.
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTimerEnable=No\r\nTime=11:00:00 PM\r\n"
                "Days=Mon-Sun\r\n");
  ASSERT_FALSE(settings_.Reload());
  EXPECT_TRUE(timed_->PendingEntryRuns().empty());
  Play(11 * 60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

}  // namespace
