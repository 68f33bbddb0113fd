// The settings window against the recording fake: the real window and controls under Wine,
// the real settings file beside the test program, and no real action.
#include "tray/main_form.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_power_actions.h"
#include "resources/main_form_layout.h"
#include "settings_file_fixture.h"
#include "tray/tray_icon.h"

namespace {

using Calls = std::vector<std::string>;

const int kActionButtonIds[] = {kIdRbLogoff,  kIdRbPoweroff,  kIdRbReboot, kIdRbShutdown,
                                kIdRbSuspend, kIdRbHibernate, kIdRbLock};

class MainForm : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    // As tray mode does before it creates the window: the time picker's class.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
  }

  // Creates the window as tray mode does, from the file as it is now.
  TShutDownForm& Create() {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    form_ = std::make_unique<TShutDownForm>(*application_, actions_);
    // Wine draws the unit tests' windows with its null display driver.
    EXPECT_NE(form_->Handle(), nullptr);
    EXPECT_NE(Item(kIdDateTimePicker), nullptr);
    return *form_;
  }
  void TearDown() override {
    form_.reset();
    application_.reset();
    SettingsFileTest::TearDown();
  }

  HWND Item(int id) const { return GetDlgItem(form_->Handle(), id); }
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
    SendMessageA(Item(kIdDateTimePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    char text[16];
    wsprintfA(text, "%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
    return text;
  }
  // A click of the user: the control's notification reaches the window procedure.
  void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
  void TrayNotify(UINT mouseMessage) {
    SendMessageA(form_->Handle(), WM_TRAYNOTIFY, 0, static_cast<LPARAM>(mouseMessage));
  }

  FakePowerActions actions_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<TShutDownForm> form_;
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

// FormCreate fills the controls from the file and the probes, and writes nothing.
TEST_F(MainForm, ControlsShowTheFileAndTheSystem) {
  const FillCase cases[] = {
      {"no file", nullptr, true, true, true, kIdRbShutdown, true, false, false, "11:11:00"},
      {"every key",
       "[Settings]\r\nAction=Reboot\r\nTerminate=No\r\nShowOnClick=No\r\n"
       "TimerEnable=Yes\r\nTime=7:05:00 PM\r\n",
       true, true, true, kIdRbReboot, false, true, true, "19:05:00"},
      {"logoff", "[Settings]\r\nAction=Logoff\r\n", true, false, false, kIdRbLogoff, true, false,
       false, "11:11:00"},
      {"poweroff", "[Settings]\r\nAction=Poweroff\r\n", true, true, true, kIdRbPoweroff, true,
       false, false, "11:11:00"},
      {"lock on NT", "[Settings]\r\nAction=Lock\r\n", true, true, true, kIdRbLock, true, false,
       false, "11:11:00"},
      {"lock before NT", "[Settings]\r\nAction=Lock\r\n", false, true, true, kIdRbShutdown, true,
       false, false, "11:11:00"},
      {"suspend allowed", "[Settings]\r\nAction=Suspend\r\n", true, true, false, kIdRbSuspend, true,
       false, false, "11:11:00"},
      {"suspend not allowed", "[Settings]\r\nAction=Suspend\r\n", true, false, true, kIdRbShutdown,
       true, false, false, "11:11:00"},
      {"hibernate allowed", "[Settings]\r\nAction=Hibernate\r\n", true, false, true, kIdRbHibernate,
       true, false, false, "11:11:00"},
      {"hibernate not allowed", "[Settings]\r\nAction=Hibernate\r\n", true, true, false,
       kIdRbShutdown, true, false, false, "11:11:00"},
      {"wrong case", "[Settings]\r\nAction=reboot\r\n", true, true, true, kIdRbShutdown, true,
       false, false, "11:11:00"},
      {"unknown name", "[Settings]\r\nAction=Nap\r\n", true, true, true, kIdRbShutdown, true, false,
       false, "11:11:00"},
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
    EXPECT_EQ(Enabled(kIdRbLock), c.winNT);
    EXPECT_EQ(Enabled(kIdRbSuspend), c.suspend);
    EXPECT_EQ(Enabled(kIdRbHibernate), c.hibernate);
    for (int id : {kIdRbLogoff, kIdRbPoweroff, kIdRbReboot, kIdRbShutdown}) {
      EXPECT_TRUE(Enabled(id)) << id;
    }
    EXPECT_EQ(Checked(kIdCbForceterminate), c.force);
    EXPECT_EQ(Checked(kIdRgOptionsAction), c.doAction);
    EXPECT_EQ(Checked(kIdRgOptionsShow), !c.doAction);
    EXPECT_EQ(Checked(kIdCbTimerEnabled), c.timer);
    EXPECT_EQ(Enabled(kIdDateTimePicker), c.timer);
    EXPECT_EQ(PickerClock(), c.picker);
    // The probes were asked; nothing acted on the machine, and the file is as it was.
    EXPECT_EQ(actions_.actions(), Calls{});
    EXPECT_EQ(FileExists(), c.file != nullptr);
    if (c.file) {
      EXPECT_EQ(ReadFileText(), c.file);
    }
    form_.reset();
    application_.reset();
  }
}

TEST_F(MainForm, DoNowReloadsTheFileAndRunsItsActionWithItsForceFlag) {
  WriteFileText("[Settings]\r\nAction=Reboot\r\nTerminate=Yes\r\n");
  Create();
  // Another program changes the file after the window was filled.
  WriteFileText("[Settings]\r\nAction=Logoff\r\nTerminate=No\r\n");
  actions_.Clear();
  Click(kIdBtnReboot);
  EXPECT_EQ(actions_.actions(), Calls{"Logoff(false)"});
}

TEST_F(MainForm, DoubleClickRunsTheActionOfTheFileAsItIsNow) {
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

TEST_F(MainForm, ClearingRunActionAtStopsTheSchedule) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\nTime=7:05:00 PM\r\n");
  Create();
  Click(kIdCbTimerEnabled);
  EXPECT_FALSE(Checked(kIdCbTimerEnabled));
  EXPECT_FALSE(Enabled(kIdDateTimePicker));
  // No timer of the schedule is left to tick.
  EXPECT_FALSE(KillTimer(form_->Handle(), 1));
}

TEST_F(MainForm, ScheduleSwitchedOnByTheFileRunsFromTheStart) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\nTime=7:05:00 PM\r\n");
  Create();
  EXPECT_TRUE(KillTimer(form_->Handle(), 1));
}

TEST_F(MainForm, ActionButtonStoresItsNameAndNothingActs) {
  Create();
  Click(kIdRbHibernate);
  const auto entries = Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"Action", "Hibernate"}));
  EXPECT_EQ(actions_.actions(), Calls{});
}

// The picker shows the whole time it holds (hours, minutes and, where the region has them,
// AM/PM) within its width, in this prefix's region and DPI; test_locale_time runs this case
// in other regions and at 144 DPI as well.
TEST_F(MainForm, PickerShowsTheWholeTime) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\nTime=11:11:00 PM\r\n");
  Create();
  const HWND picker = Item(kIdDateTimePicker);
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
  const HWND check = Item(kIdCbTimerEnabled);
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
TEST_F(MainForm, SixActionButtonsHaveHints) {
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
  tool.hwnd = form_->Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(Item(kIdRbPoweroff));
  tool.lpszText = text;
  SendMessageA(hints, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Power Off system (ATX turn off)");
}

}  // namespace
