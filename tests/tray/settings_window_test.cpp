// The settings window against the recording fakes: the real window and controls under Wine,
// the real settings file beside the test program, the fake clock, and no real action.
#include "tray/settings_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_power_actions.h"
#include "resources/settings_window_layout.h"
#include "settings_file_fixture.h"
#include "support/policy_key.h"
#include "tray/tray_icon.h"

namespace {

using Calls = std::vector<std::string>;

const int kActionButtonIds[] = {kIdLogoff,  kIdPoweroff,  kIdReboot, kIdShutdown,
                                kIdSuspend, kIdHibernate, kIdLock};

class SettingsWindowTest : public SettingsFileTest {
 protected:
  // Creates the window as tray mode does: the settings read, the schedule switched on when
  // they say so and their time was read, then the window.
  SettingsWindow& Create() {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    settings_ = std::make_unique<Settings>(PrivateProfileStore());
    timed_ = std::make_unique<TimedActionUi>(*application_, application_->Handle(), trayIcon_,
                                             *settings_, clock_, actions_);
    settings_->SetOnChange([this] { timed_->Refresh(); });
    const bool timeRead = !settings_->Reload();
    timed_->SetScheduleOn(settings_->Fields().TimerEnabled && timeRead);
    window_ = std::make_unique<SettingsWindow>(*application_, *settings_, actions_, *timed_);
    // Wine draws the unit tests' windows with its null display driver.
    EXPECT_NE(window_->Handle(), nullptr);
    EXPECT_NE(Item(kIdTimePicker), nullptr);
    return *window_;
  }
  void Destroy() {
    window_.reset();
    timed_.reset();
    settings_.reset();
    application_.reset();
  }
  void TearDown() override {
    Destroy();
    SettingsFileTest::TearDown();
  }

  HWND Item(int id) const { return GetDlgItem(window_->Handle(), id); }
  bool Checked(int id) const { return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  // The one checked action button; 0 when none or several are.
  int SelectedAction() const {
    int selected = 0;
    for (int id : kActionButtonIds) {
      if (Checked(id)) selected = selected ? -1 : id;
    }
    return selected < 0 ? 0 : selected;
  }
  std::string PickerClock() const {
    SYSTEMTIME time{};
    SendMessageA(Item(kIdTimePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    char text[16];
    wsprintfA(text, "%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
    return text;
  }
  // A click of the user: the control's notification reaches the window procedure.
  void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
  // The user sets the picker: the control changes and tells its parent.
  void SetPicker(int hour, int minute) {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = 0;
    time.wMilliseconds = 0;
    SendMessageA(Item(kIdTimePicker), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&time));
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = Item(kIdTimePicker);
    change.nmhdr.idFrom = kIdTimePicker;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags = GDT_VALID;
    change.st = time;
    SendMessageA(window_->Handle(), WM_NOTIFY, kIdTimePicker, reinterpret_cast<LPARAM>(&change));
  }
  // The schedule's 10-second timer over `seconds` from now.
  void PlaySchedule(int seconds) {
    for (int t = 0; t < seconds; t += 10) {
      timed_->OnTimer(TimedActionUi::kScheduleTimerId);
      clock_.Advance(10);
    }
  }
  bool CountdownShown() const {
    const HWND countdown = FindWindowA("DuskwatchCountdown", nullptr);
    return countdown && IsWindowVisible(countdown);
  }

  FakeClock clock_{12, 0, 0};
  FakePowerActions actions_;
  TrayIcon trayIcon_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<TimedActionUi> timed_;
  std::unique_ptr<SettingsWindow> window_;
};

struct FillCase {
  const char* name;
  const char* file;  // the file's text; nullptr for no file
  bool winNT, suspend, hibernate;
  int selected;
  bool force;
  bool doAction;  // "Do defined action" chosen
  bool timer;
  const char* picker;
};

// The window fills the controls from the settings and the probes, and writes nothing.
TEST_F(SettingsWindowTest, ControlsShowTheFileAndTheSystem) {
  const FillCase cases[] = {
      {"no file", nullptr, true, true, true, kIdShutdown, true, false, false, "11:11:00"},
      {"every key",
       "[Settings]\r\nAction=Reboot\r\nTerminate=No\r\nShowOnClick=No\r\n"
       "TimerEnable=Yes\r\nTime=7:05:00 PM\r\n",
       true, true, true, kIdReboot, false, true, true, "19:05:00"},
      {"logoff", "[Settings]\r\nAction=Logoff\r\n", true, false, false, kIdLogoff, true, false,
       false, "11:11:00"},
      {"poweroff", "[Settings]\r\nAction=Poweroff\r\n", true, true, true, kIdPoweroff, true, false,
       false, "11:11:00"},
      {"lock on NT", "[Settings]\r\nAction=Lock\r\n", true, true, true, kIdLock, true, false, false,
       "11:11:00"},
      {"lock before NT", "[Settings]\r\nAction=Lock\r\n", false, true, true, kIdShutdown, true,
       false, false, "11:11:00"},
      {"suspend allowed", "[Settings]\r\nAction=Suspend\r\n", true, true, false, kIdSuspend, true,
       false, false, "11:11:00"},
      {"suspend not allowed", "[Settings]\r\nAction=Suspend\r\n", true, false, true, kIdShutdown,
       true, false, false, "11:11:00"},
      {"hibernate allowed", "[Settings]\r\nAction=Hibernate\r\n", true, false, true, kIdHibernate,
       true, false, false, "11:11:00"},
      {"hibernate not allowed", "[Settings]\r\nAction=Hibernate\r\n", true, true, false,
       kIdShutdown, true, false, false, "11:11:00"},
      {"wrong case", "[Settings]\r\nAction=reboot\r\n", true, true, true, kIdShutdown, true, false,
       false, "11:11:00"},
      {"unknown name", "[Settings]\r\nAction=Nap\r\n", true, true, true, kIdShutdown, true, false,
       false, "11:11:00"},
      {"unreadable time", "[Settings]\r\nTimerEnable=Yes\r\nTime=soon\r\n", true, true, true,
       kIdShutdown, true, false, false, "11:53:00"},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveSettingsFile();
    if (c.file) WriteFileText(c.file);
    actions_ = FakePowerActions{};
    actions_.winNT = c.winNT;
    actions_.suspendAllowed = c.suspend;
    actions_.hibernateAllowed = c.hibernate;
    Create();

    EXPECT_EQ(SelectedAction(), c.selected);
    EXPECT_EQ(Enabled(kIdLock), c.winNT);
    EXPECT_EQ(Enabled(kIdSuspend), c.suspend);
    EXPECT_EQ(Enabled(kIdHibernate), c.hibernate);
    for (int id : {kIdLogoff, kIdPoweroff, kIdReboot, kIdShutdown}) {
      EXPECT_TRUE(Enabled(id)) << id;
    }
    EXPECT_EQ(Checked(kIdForceTerminate), c.force);
    // Without a policy nothing is held: the switches are the user's.
    EXPECT_TRUE(Enabled(kIdForceTerminate));
    EXPECT_TRUE(Enabled(kIdRunActionAt));
    EXPECT_EQ(Checked(kIdDoubleClickActs), c.doAction);
    EXPECT_EQ(Checked(kIdDoubleClickShows), !c.doAction);
    EXPECT_EQ(Checked(kIdRunActionAt), c.timer);
    EXPECT_EQ(Enabled(kIdTimePicker), c.timer);
    EXPECT_EQ(PickerClock(), c.picker);
    // The probes were asked; nothing acted on the machine, and the file is as it was.
    EXPECT_EQ(actions_.actions(), Calls{});
    EXPECT_EQ(FileExists(), c.file != nullptr);
    if (c.file) {
      EXPECT_EQ(ReadFileText(), c.file);
    }
    Destroy();
  }
}

// A policy's settings are shown, greyed; what it leaves free stays the user's.
TEST_F(SettingsWindowTest, WhatAPolicyFixesIsShownGreyed) {
  WriteFileText("[Settings]\r\nAction=Lock\r\nTerminate=No\r\nTimerEnable=No\r\n");
  ScopedPolicyKey policy;
  policy.SetText(kPolicyAction, "Reboot");
  policy.SetText(kPolicyTime, "21:30");
  policy.SetNumber(kPolicyTimerEnable, 1);
  policy.SetNumber(kPolicyTerminate, 1);
  Create();
  EXPECT_EQ(SelectedAction(), kIdReboot);
  for (int id : kActionButtonIds) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Checked(kIdForceTerminate));
  EXPECT_FALSE(Enabled(kIdForceTerminate));
  EXPECT_TRUE(Checked(kIdRunActionAt));
  EXPECT_FALSE(Enabled(kIdRunActionAt));
  EXPECT_FALSE(Enabled(kIdTimePicker));
  EXPECT_EQ(PickerClock(), "21:30:00");
  EXPECT_TRUE(Enabled(kIdDoubleClickActs));
  EXPECT_TRUE(Enabled(kIdDoNow));
  // "Do now" runs the action the policy names.
  actions_.Clear();
  Click(kIdDoNow);
  EXPECT_EQ(actions_.actions(), Calls{"Reboot(true)"});
  EXPECT_EQ(ReadFileText(), "[Settings]\r\nAction=Lock\r\nTerminate=No\r\nTimerEnable=No\r\n");
}

TEST_F(SettingsWindowTest, DoNowReloadsTheFileAndRunsItsActionWithItsForceFlag) {
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTerminate=Yes\r\n");
  Create();
  // Another program changes the file after the window was filled.
  WriteFileText("[Settings]\r\nAction=Logoff\r\nTerminate=No\r\n");
  actions_.Clear();
  Click(kIdDoNow);
  EXPECT_EQ(actions_.actions(), Calls{"Logoff(false)"});
}

TEST_F(SettingsWindowTest, ClearingRunActionAtStopsTheSchedule) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\nTime=12:00:00 PM\r\n");
  Create();
  Click(kIdRunActionAt);
  EXPECT_FALSE(Checked(kIdRunActionAt));
  EXPECT_FALSE(Enabled(kIdTimePicker));
  EXPECT_FALSE(timed_->ScheduleOn());
  PlaySchedule(60);
  EXPECT_EQ(actions_.actions(), Calls{});
}

TEST_F(SettingsWindowTest, ActionButtonStoresItsNameAndTheScheduleRunsIt) {
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTimerEnable=Yes\r\nTime=12:00:00 PM\r\n");
  Create();
  Click(kIdHibernate);
  const auto entries = Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"Action", "Hibernate"}));
  EXPECT_EQ(actions_.actions(), Calls{});
  // Without any reload, the schedule runs what the window shows.
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Hibernate"});
}

// What the user sets is what the schedule uses at once: the time, the force flag and the
// schedule itself, with no tray click or menu in between.
TEST_F(SettingsWindowTest, TheScheduleUsesTheTimeAndForceFlagJustSet) {
  WriteFileText("[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTimerEnable=Yes\r\n"
                "Time=12:00:00 PM\r\n");
  clock_.Set(11, 59, 0);
  Create();
  SetPicker(12, 30);
  Click(kIdForceTerminate);
  EXPECT_EQ(ReadFileText().find("Time=12:00:00 PM"), std::string::npos) << "the file has it";
  PlaySchedule(120);  // 11:59 to 12:01: the old time passes
  EXPECT_EQ(actions_.actions(), Calls{});
  clock_.Set(12, 30, 5);
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{"Shutdown(true)"});
}

// After an unreadable time the schedule starts off and the picker shows its design time;
// ticking "Run action at" runs the schedule at that time, the one the user sees, with the
// warning the file asks for.
TEST_F(SettingsWindowTest, TickingRunActionAtAfterAnUnreadableTimeUsesThePickersTime) {
  WriteFileText(
      "[Settings]\r\nAction=Shutdown\r\nTimerEnable=Yes\r\nTime=soon\r\nWarnSeconds=30\r\n");
  clock_.Set(0, 0, 0);
  Create();
  ASSERT_FALSE(Checked(kIdRunActionAt));
  Click(kIdRunActionAt);
  ASSERT_TRUE(timed_->ScheduleOn());
  PlaySchedule(60);  // midnight: no time anybody chose
  EXPECT_EQ(actions_.actions(), Calls{});
  EXPECT_FALSE(CountdownShown());
  clock_.Set(kDesignPickerHour, kDesignPickerMinute, 0);
  PlaySchedule(10);
  EXPECT_EQ(actions_.actions(), Calls{}) << "the warning comes first";
  EXPECT_TRUE(CountdownShown());
}

// The picker shows the whole time it holds (hours, minutes and, where the region has them,
// AM/PM) within its width, in this prefix's region and DPI; test_locale_time runs this case
// in other regions and at 144 DPI as well.
TEST_F(SettingsWindowTest, PickerShowsTheWholeTime) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\nTime=11:11:00 PM\r\n");
  Create();
  const HWND picker = Item(kIdTimePicker);
  SIZE needed{};
  // DTM_GETIDEALSIZE, a Vista message the program's headers (Windows 2000's) do not declare.
  constexpr UINT kGetIdealSize = DTM_FIRST + 15;
  ASSERT_TRUE(SendMessageA(picker, kGetIdealSize, 0, reinterpret_cast<LPARAM>(&needed)));
  RECT box{};
  GetWindowRect(picker, &box);
  EXPECT_GT(needed.cx, 0);
  EXPECT_LE(needed.cx, box.right - box.left) << "the picker cuts its text";
  EXPECT_EQ(PickerClock(), "23:11:00");

  // The check box beside it, narrowed for the picker, still holds its box and its text.
  const HWND check = Item(kIdRunActionAt);
  RECT checkBox{};
  GetWindowRect(check, &checkBox);
  EXPECT_LE(checkBox.right, box.left);
  SIZE text{};
  const HDC dc = GetDC(check);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(check, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32A(dc, "Run action at", 13, &text);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  SelectObject(dc, old);
  ReleaseDC(check, dc);
  const int glyphAndGap = GetSystemMetrics(SM_CXMENUCHECK) + MulDiv(4, dpi, 96);
  EXPECT_LE(text.cx + glyphAndGap, checkBox.right - checkBox.left) << "the check box cuts its text";
}

// Hints of the action group: the six radio buttons that have a text, registered with the
// first version of the tool record, which every version of the common controls accepts.
TEST_F(SettingsWindowTest, SixActionButtonsHaveHints) {
  Create();
  HWND hints = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&hints));
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ(SendMessageA(hints, TTM_GETTOOLCOUNT, 0, 0), 6);
  char text[80] = {};
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.hwnd = window_->Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(Item(kIdPoweroff));
  tool.lpszText = text;
  SendMessageA(hints, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Power Off system (ATX turn off)");
}

}  // namespace
