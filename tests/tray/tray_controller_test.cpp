// The tray's owner of the icon against the recording fakes: the real hidden window and tray
// messages under Wine, the real settings file, the fake clock, and no real action.
#include "tray/tray_controller.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_machine_state.h"
#include "fakes/fake_power_actions.h"
#include "fakes/fake_power_api.h"
#include "resources/countdown_window_layout.h"
#include "settings_file_fixture.h"
#include "watched_child.h"

namespace {

using Calls = std::vector<std::string>;

class TrayControllerTest : public SettingsFileTest {
 protected:
  TrayController& Create(MachineState* machine = nullptr) {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    tray_ = std::make_unique<TrayController>(*application_, PrivateProfileStore(), actions_, clock_,
                                             machine ? *machine : machine_);
    EXPECT_NE(tray_->Handle(), nullptr);
    return *tray_;
  }
  void TearDown() override {
    tray_.reset();
    application_.reset();
    SettingsFileTest::TearDown();
  }

  void TrayNotify(UINT mouseMessage) {
    SendMessageA(tray_->Handle(), WM_TRAYNOTIFY, 0, static_cast<LPARAM>(mouseMessage));
  }
  // The schedule's 10-second timer over `seconds` from now, as the window receives it; the
  // fake machine's tick count moves with the clock.
  void PlaySchedule(int seconds) {
    for (int t = 0; t < seconds; t += 10) {
      SendMessageA(tray_->Handle(), WM_TIMER, TimedActionUi::kScheduleTimerId, 0);
      clock_.Advance(10);
      machine_.Pass(10 * 1000);
    }
  }
  bool CountdownShown() const {
    const HWND countdown = FindWindowA("DuskwatchCountdown", nullptr);
    return countdown && IsWindowVisible(countdown);
  }

  FakeClock clock_{22, 59, 55};
  FakePowerActions actions_;
  FakeMachineState machine_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<TrayController> tray_;
};

TEST_F(TrayControllerTest, DoubleClickRunsTheActionOfTheFileAsItIsNow) {
  WriteFileText("[Settings]\r\nShowOnClick=Yes\r\nAction=Reboot\r\n");
  Create();
  WriteFileText("[Settings]\r\nShowOnClick=No\r\nAction=Poweroff\r\nTerminate=No\r\n");
  actions_.Clear();
  TrayNotify(WM_LBUTTONDBLCLK);
  EXPECT_EQ(actions_.actions(), Calls{"Poweroff(false)"});
  // Other mouse messages over the icon do nothing.
  actions_.Clear();
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEMOVE}) {
    TrayNotify(message);
  }
  EXPECT_EQ(actions_.calls(), Calls{});
}

TEST_F(TrayControllerTest, TheScheduleRunsFromTheStartOnlyWhenTheFileSwitchesItOn) {
  for (const char* timerEnable : {"Yes", "No"}) {
    SCOPED_TRACE(timerEnable);
    WriteFileText(std::string("[Settings]\r\nTimerEnable=") + timerEnable +
                  "\r\nTime=11:00:00 PM\r\nTerminate=No\r\n");
    Create();
    // Its 10-second timer runs on the tray's window.
    EXPECT_EQ(KillTimer(tray_->Handle(), TimedActionUi::kScheduleTimerId) != FALSE,
              std::string(timerEnable) == "Yes");
    actions_.Clear();
    clock_.Set(23, 0, 0);
    PlaySchedule(20);
    EXPECT_EQ(actions_.actions(),
              std::string(timerEnable) == "Yes" ? Calls(2, "Shutdown(false)") : Calls{});
    tray_.reset();
    application_.reset();
  }
}

TEST_F(TrayControllerTest, ActionItemsRunTheirOwnActionWithTheStoredForceFlag) {
  WriteFileText("[Settings]\r\nAction=Logoff\r\nTerminate=No\r\n");
  Create();
  tray_->Choose(TrayMenuItem::Reboot);
  tray_->Choose(TrayMenuItem::ForceTerminate);
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"Action", "Logoff"},
                                                                         {"Terminate", "Yes"}}));
  tray_->Choose(TrayMenuItem::Poweroff);
  EXPECT_EQ(actions_.actions(), (Calls{"Reboot(false)", "Poweroff(true)"}));
}

// The menu's toggles reach the timed actions at once, without the menu being opened again.
TEST_F(TrayControllerTest, MenuTogglesReachTheScheduleAtOnce) {
  WriteFileText(
      "[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTimerEnable=Yes\r\nTime=11:00:00 PM\r\n");
  Create();
  tray_->Choose(TrayMenuItem::Warn);
  EXPECT_EQ(Entries().back(), (std::pair<std::string, std::string>{"WarnSeconds", "60"}));
  PlaySchedule(20);  // 23:00:05: the warning starts instead of the shutdown
  EXPECT_EQ(actions_.actions(), Calls{});
  ASSERT_TRUE(CountdownShown());
  // Force terminate, switched on while the countdown runs, is in its headline and its run.
  tray_->Choose(TrayMenuItem::ForceTerminate);
  char headline[256] = {};
  GetWindowTextA(GetDlgItem(FindWindowA("DuskwatchCountdown", nullptr), kIdCountdownHeadline),
                 headline, sizeof headline);
  EXPECT_NE(std::string(headline).find("applications will be closed"), std::string::npos)
      << headline;
  for (int t = 0; t < 70; ++t) {
    SendMessageA(tray_->Handle(), WM_TIMER, TimedActionUi::kWatchTimerId, 0);
    clock_.Advance(1);
  }
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(true)"});

  // Switched off again: the next day's run comes at once, as without a warning.
  tray_->Choose(TrayMenuItem::Warn);
  actions_.Clear();
  clock_.Advance(24 * 3600 - 80);
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(true)"});
}

TEST_F(TrayControllerTest, IdleConditionRunsTheActionOnceOnTheScheduleTimer) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\n");
  Create();
  tray_->Choose(TrayMenuItem::WhenIdle15);
  // The schedule is off: the 10-second timer runs for the condition alone. Its ticks here
  // sample the machine from the moment of the choice up to 14:50 after it.
  PlaySchedule(15 * 60);
  EXPECT_EQ(actions_.actions(), Calls{});
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(false)"});
  // Spent: its timer has stopped, and nothing runs again.
  EXPECT_FALSE(KillTimer(tray_->Handle(), TimedActionUi::kScheduleTimerId));
  PlaySchedule(30 * 60);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(false)"});
  EXPECT_FALSE(FileExists() && ReadFileText().find("Condition") != std::string::npos);
}

TEST_F(TrayControllerTest, CancelledConditionRunsNothing) {
  Create();
  tray_->Choose(TrayMenuItem::WhenIdle15);
  PlaySchedule(60);
  tray_->Choose(TrayMenuItem::CancelCondition);
  PlaySchedule(30 * 60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

TEST_F(TrayControllerTest, KeptConditionIsSetAgainAtStart) {
  WriteFileText("[Settings]\r\nAction=Lock\r\nKeepCondition=Yes\r\nCondition=Idle 15\r\n"
                "VetoOnBattery=Yes\r\n");
  machine_.power = PowerSource::Battery;
  Create();
  PlaySchedule(16 * 60);
  EXPECT_EQ(actions_.actions(), Calls{}) << "held back on battery";
  machine_.power = PowerSource::Mains;
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Lock"});
  EXPECT_NE(ReadFileText().find("Condition=\r\n"), std::string::npos) << ReadFileText();
}

// A real program chosen in the list and closed by its user: the action follows.
TEST_F(TrayControllerTest, ChosenProgramEndsAndTheActionRuns) {
  WriteFileText("[Settings]\r\nAction=Poweroff\r\nTerminate=No\r\n");
  Create(&SystemMachineState());
  const std::string title = "Render " + std::to_string(GetCurrentProcessId());
  Child child(title);
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(ListedWithTitle(child.Pid()));

  tray_->Choose(TrayMenuItem::WhenProgramEnds);
  const HWND picker = FindWindowA("DuskwatchProgramPicker", nullptr);
  ASSERT_TRUE(picker && IsWindowVisible(picker));
  // The user types part of the title into the filter: one row is left, the child's.
  SetWindowTextA(FindWindowExA(picker, nullptr, "EDIT", nullptr), title.c_str());
  const HWND list = FindWindowExA(picker, nullptr, WC_LISTVIEWA, nullptr);
  ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
  char pid[16] = {};
  LVITEMA cell{};
  cell.iSubItem = 1;
  cell.pszText = pid;
  cell.cchTextMax = sizeof pid;
  SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(std::string(pid), std::to_string(child.Pid()));
  SendMessageA(FindWindowExA(picker, nullptr, "BUTTON", "Watch"), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(picker));

  PlaySchedule(20);
  EXPECT_EQ(actions_.actions(), Calls{});
  ASSERT_TRUE(child.Close(WindowOf(child.Pid())));
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Poweroff(false)"});
}

TEST_F(TrayControllerTest, ExitEndsTheMessageLoop) {
  Create();
  tray_->Choose(TrayMenuItem::Exit);
  EXPECT_TRUE(application_->Terminated());
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The wake timer of an entry that wakes the machine is armed when the tray starts, again when
// the machine resumes, the clock is set, the power source or the zone changes, and released when
// the entry leaves the file and when the tray ends.
TEST_F(TrayControllerTest, WakeTimersAreArmedAgainOnResumeAndClockChangesAndReleased) {
  FakePowerApi api;
  ScopedPowerApi scope(api);
  WriteFileText("[Settings]\r\nShowOnClick=No\r\nAction=Lock\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Hibernate\r\nWake=Yes\r\n");
  Create();
  const auto armings = [&] { return api.CountCalls("SetWaitableTimer("); };
  EXPECT_EQ(armings(), 1u);
  EXPECT_EQ(api.liveHandles.size(), 1u);
  SendMessageA(tray_->Handle(), WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(armings(), 2u);
  SendMessageA(tray_->Handle(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  EXPECT_EQ(armings(), 2u) << "going to sleep changes nothing";
  SendMessageA(tray_->Handle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_EQ(armings(), 3u);
  EXPECT_EQ(api.liveHandles.size(), 1u) << "one timer for the entry, armed anew";
  SendMessageA(tray_->Handle(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
  EXPECT_EQ(armings(), 4u) << "plugged in or unplugged: the power plan may answer otherwise";
  SendMessageA(tray_->Handle(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(armings(), 5u) << "another time zone: the occurrences move";

  WriteFileText("[Settings]\r\nShowOnClick=No\r\nAction=Lock\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Hibernate\r\nWake=No\r\n");
  TrayNotify(WM_LBUTTONDBLCLK);  // a reload moment
  EXPECT_TRUE(api.liveHandles.empty()) << "the entry no longer wakes the machine";
  WriteFileText("[Settings]\r\nShowOnClick=No\r\nAction=Lock\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Hibernate\r\nWake=Yes\r\n");
  TrayNotify(WM_LBUTTONDBLCLK);
  EXPECT_EQ(api.liveHandles.size(), 1u);
  tray_.reset();
  EXPECT_TRUE(api.liveHandles.empty()) << "a wake timer outlived the tray";
}

}  // namespace
