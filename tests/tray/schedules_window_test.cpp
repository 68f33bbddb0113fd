// The "Schedules…" window and its editor: the real window and controls under Wine, the real
// settings file beside the test program, read and written through the settings in memory.
#include "tray/schedules_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/schedules_window_layout.h"
#include "settings_file_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A file with the daily schedule, one entry and one entry that cannot be read.
constexpr char kFile[] =
    "[Settings]\r\nAction=Reboot\r\nTerminate=Yes\r\nTimerEnable=Yes\r\nTime=11:15:00 PM\r\n"
    "Days=Mon-Fri\r\n"
    "[Schedule 2]\r\nEnabled=Yes\r\nTime=06:05\r\nDays=Sat,Sun\r\nAction=Lock\r\n"
    "Terminate=No\r\nWarnSeconds=0\r\nWake=Yes\r\n"
    "[Schedule 4]\r\nTime=07:00\r\nDays=Fir\r\nAction=Shutdown\r\n";

class SchedulesWindowTest : public SettingsFileTest {
 protected:
  void Create() {
    application_ = std::make_unique<Application>(GetModuleHandleA(nullptr));
    settings_ = std::make_unique<Settings>(PrivateProfileStore());
    settings_->Reload();
    SchedulesWindowHooks hooks;
    hooks.wakeTimersAllowed = [this] { return wakeAllowed_; };
    hooks.mainSwitched = [this](bool on) { switched_.push_back(on); };
    hooks.mainChanged = [this] { ++mainChanges_; };
    window_ = std::make_unique<SchedulesWindow>(*application_, *settings_, hooks);
    ASSERT_NE(window_->Handle(), nullptr);
    window_->Show();
  }
  void TearDown() override {
    window_.reset();
    settings_.reset();
    application_.reset();
    SettingsFileTest::TearDown();
  }

  HWND Item(int id) const { return GetDlgItem(window_->Handle(), id); }
  HWND List() const { return Item(kIdScheduleList); }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

  // The cells of the list as the control holds them.
  Rows ListTexts() const {
    Rows rows;
    const int count = static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < 5; ++column) {
        char text[128] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        cells.push_back(text);
      }
      rows.push_back(cells);
    }
    return rows;
  }
  int SelectedRow() const {
    return static_cast<int>(
        SendMessageA(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  // The user clicks a row: the list selects it and tells its parent.
  void Select(int row) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&state));
  }
  // A button that the user can press; a greyed one cannot be.
  void Press(int id) {
    ASSERT_TRUE(Enabled(id)) << id;
    SendMessageA(Item(id), BM_CLICK, 0, 0);
  }
  // A key pressed while the list has the keyboard.
  void Key(WORD key) {
    SendMessageA(List(), WM_KEYDOWN, key, 0);
    SendMessageA(List(), WM_KEYUP, key, 0);
  }
  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  // ---- the editor ----
  HWND EditorItem(int id) const {
    EXPECT_NE(window_->Editor(), nullptr);
    return window_->Editor() ? GetDlgItem(window_->Editor()->Handle(), id) : nullptr;
  }
  void SetEditorTime(int hour, int minute) {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = 0;
    SendMessageA(EditorItem(kIdEditorTime), DTM_SETSYSTEMTIME, GDT_VALID,
                 reinterpret_cast<LPARAM>(&time));
  }
  std::string EditorTime() {
    SYSTEMTIME time{};
    SendMessageA(EditorItem(kIdEditorTime), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    char text[8];
    wsprintfA(text, "%02u:%02u", time.wHour, time.wMinute);
    return text;
  }
  // The ticked days, "MTWTF--" for Monday to Friday.
  std::string EditorDays() {
    std::string days;
    for (int day = 0; day < 7; ++day) {
      const bool ticked =
          SendMessageA(EditorItem(kIdEditorFirstDay + day), BM_GETCHECK, 0, 0) == BST_CHECKED;
      days += ticked ? "MTWTFSS"[day] : '-';
    }
    return days;
  }
  void TickDay(int day, bool ticked) {
    SendMessageA(EditorItem(kIdEditorFirstDay + day), BM_SETCHECK,
                 ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // The user picks an action from the list: it changes and tells the editor.
  void ChooseAction(const char* name) {
    const HWND actions = EditorItem(kIdEditorAction);
    const LRESULT index = SendMessageA(actions, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(name));
    ASSERT_NE(index, CB_ERR) << name;
    SendMessageA(actions, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(window_->Editor()->Handle(), WM_COMMAND,
                 MAKEWPARAM(kIdEditorAction, CBN_SELCHANGE), reinterpret_cast<LPARAM>(actions));
  }
  std::string EditorAction() {
    char text[32] = {};
    GetWindowTextA(EditorItem(kIdEditorAction), text, sizeof text);
    return text;
  }
  void EditorPress(int id) {
    SendMessageA(EditorItem(id), BM_CLICK, 0, 0);
    Pump();
  }

  bool wakeAllowed_ = true;
  std::vector<bool> switched_;
  int mainChanges_ = 0;
  std::unique_ptr<Application> application_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<SchedulesWindow> window_;
};

TEST_F(SchedulesWindowTest, ListsTheDailyScheduleFirstThenEveryEntry) {
  WriteFileText(kFile);
  wakeAllowed_ = false;
  Create();
  EXPECT_EQ(ListTexts(),
            (Rows{{"11:15 PM", "Mon-Fri", "Reboot, forced", "None", "On"},
                  {"6:05 AM", "Sat,Sun", "Lock", "None", "On, cannot wake: wake timers off"},
                  {"Cannot be read", "[Schedule 4] 'Fir' is not a day", "", "", "Does not run"}}));

  // The daily schedule can be edited and switched but not removed; an entry that cannot be
  // read can only be removed.
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_TRUE(Enabled(kIdScheduleEdit));
  EXPECT_TRUE(Enabled(kIdScheduleSwitch));
  EXPECT_FALSE(Enabled(kIdScheduleRemove));
  Select(2);
  EXPECT_FALSE(Enabled(kIdScheduleEdit));
  EXPECT_FALSE(Enabled(kIdScheduleSwitch));
  EXPECT_TRUE(Enabled(kIdScheduleRemove));
  EXPECT_TRUE(Enabled(kIdScheduleAdd));
  Key(VK_SPACE);
  EXPECT_EQ(ReadFileText(), kFile) << "an entry that cannot be read is not switched";

  Press(kIdScheduleRemove);
  EXPECT_EQ(ListTexts().size(), 2u);
  EXPECT_EQ(SelectedRow(), 1) << "the row before the removed last one is selected";
  EXPECT_EQ(ReadFileText(), std::string(kFile).substr(0, std::string(kFile).find("[Schedule 4]")));
}

TEST_F(SchedulesWindowTest, AddEditSwitchAndRemoveWriteThatEntrysKeysAlone) {
  WriteFileText(kFile);
  Create();
  // Add takes the lowest number no section uses: 3, between the entry and the unreadable one.
  Press(kIdScheduleAdd);
  ASSERT_NE(window_->Editor(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(window_->Handle())) << "the list waits for its editor";
  EXPECT_EQ(EditorTime(), "22:00");
  EXPECT_EQ(EditorDays(), "MTWTFSS");
  SetEditorTime(6, 30);
  TickDay(5, false);
  TickDay(6, false);
  ChooseAction("Reboot");
  SetWindowTextA(EditorItem(kIdEditorWarning), "30");
  EditorPress(kIdEditorOk);
  EXPECT_EQ(window_->Editor(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(window_->Handle()));
  const std::string added = std::string(kFile) +
                            "[Schedule 3]\r\nEnabled=Yes\r\nTime=06:30\r\nDays=Mon-Fri\r\n"
                            "Action=Reboot\r\nTerminate=No\r\nWarnSeconds=30\r\nWake=No\r\n";
  EXPECT_EQ(ReadFileText(), added);
  EXPECT_EQ(ListTexts()[2],
            (std::vector<std::string>{"6:30 AM", "Mon-Fri", "Reboot", "30 s", "On"}));
  EXPECT_EQ(SelectedRow(), 2) << "the new entry is selected";

  // Enter (the default button) edits it; the editor shows what the file holds.
  Press(kIdScheduleEdit);
  EXPECT_EQ(EditorTime(), "06:30");
  EXPECT_EQ(EditorDays(), "MTWTF--");
  EXPECT_EQ(EditorAction(), "Reboot");
  ChooseAction("Lock");
  EXPECT_FALSE(IsWindowEnabled(EditorItem(kIdEditorForce))) << "Lock closes no applications";
  EditorPress(kIdEditorOk);
  std::string edited = added;
  edited.replace(edited.find("Action=Reboot\r\nTerminate=No\r\nWarnSeconds=30"), 13, "Action=Lock");
  EXPECT_EQ(ReadFileText(), edited);

  // Space switches it off and on: "Enabled" alone.
  Key(VK_SPACE);
  std::string off = edited;
  off.replace(off.find("Enabled=Yes\r\nTime=06:30"), 11, "Enabled=No");
  EXPECT_EQ(ReadFileText(), off);
  EXPECT_EQ(ListTexts()[2][4], "Off");
  Press(kIdScheduleSwitch);
  EXPECT_EQ(ReadFileText(), edited);

  // Delete removes the section with every line in it.
  Key(VK_DELETE);
  EXPECT_EQ(ReadFileText(), kFile);
  EXPECT_EQ(ListTexts().size(), 3u);
  EXPECT_TRUE(switched_.empty());
  EXPECT_EQ(mainChanges_, 0) << "the daily schedule was not touched";
}

TEST_F(SchedulesWindowTest, CancelAndEscWriteNothing) {
  WriteFileText(kFile);
  Create();
  Select(1);
  for (int id : {kIdEditorCancel, static_cast<int>(IDCANCEL)}) {
    Press(kIdScheduleEdit);
    ASSERT_NE(window_->Editor(), nullptr);
    ChooseAction("Shutdown");
    // Esc reaches a dialog's window as IDCANCEL.
    SendMessageA(window_->Editor()->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    Pump();
    EXPECT_EQ(window_->Editor(), nullptr) << id;
    EXPECT_TRUE(IsWindowEnabled(window_->Handle())) << id;
  }
  EXPECT_EQ(ReadFileText(), kFile);
}

TEST_F(SchedulesWindowTest, DailyScheduleEditWritesOnlyWhatChangedInItsOwnFormat) {
  // A file of the settings window alone: no "Days", no "Wake".
  const std::string file =
      "[Settings]\r\nAction=Shutdown\r\nTerminate=No\r\nTimerEnable=No\r\nTime=11:15:30 PM\r\n"
      "WarnSeconds=60\r\n";
  WriteFileText(file);
  Create();
  EXPECT_EQ(ListTexts()[0],
            (std::vector<std::string>{"11:15 PM", "Every day", "Shutdown", "1 min", "Off"}));
  // OK without a change writes nothing.
  Press(kIdScheduleEdit);
  EXPECT_EQ(EditorTime(), "23:15");
  EXPECT_EQ(EditorDays(), "MTWTFSS");
  EditorPress(kIdEditorOk);
  EXPECT_EQ(ReadFileText(), file);
  EXPECT_EQ(mainChanges_, 0);

  // The time, as the settings window stores it: the regional long format.
  Press(kIdScheduleEdit);
  SetEditorTime(6, 0);
  EditorPress(kIdEditorOk);
  std::string timeChanged = file;
  timeChanged.replace(timeChanged.find("11:15:30 PM"), 11, "6:00:00 AM");
  EXPECT_EQ(ReadFileText(), timeChanged);
  EXPECT_EQ(mainChanges_, 1);
  EXPECT_EQ(ListTexts()[0][0], "6:00 AM");

  // Days leave "every day": "Days" is written, after the keys that were there.
  Press(kIdScheduleEdit);
  TickDay(5, false);
  TickDay(6, false);
  EditorPress(kIdEditorOk);
  EXPECT_EQ(ReadFileText(), timeChanged + "Days=Mon-Fri\r\n");
  EXPECT_EQ(settings_->Fields().Days, "Mon-Fri");

  // On/Off switches the schedule as the settings window's "Run action at" does.
  Key(VK_SPACE);
  EXPECT_EQ(switched_, std::vector<bool>{true});
  std::string on = timeChanged + "Days=Mon-Fri\r\n";
  on.replace(on.find("TimerEnable=No"), 14, "TimerEnable=Yes");
  EXPECT_EQ(ReadFileText(), on);
  EXPECT_EQ(ListTexts()[0][4], "On");
}

// A section written into the file by hand while the window is open, one that cannot be read:
// Add picks its number from the file as it is at OK, so that section keeps every line.
TEST_F(SchedulesWindowTest, AddNeverWritesOverASectionAddedToTheFileMeanwhile) {
  WriteFileText(kFile);
  Create();
  const std::string handWritten = "[Schedule 3]\r\nTime=05:00\r\nDays=Mon,Fir\r\nAction=Reboot\r\n";
  for (const bool beforeAdd : {true, false}) {
    WriteFileText(kFile);
    if (beforeAdd) WriteFileText(std::string(kFile) + handWritten);
    Press(kIdScheduleAdd);
    ASSERT_NE(window_->Editor(), nullptr);
    if (!beforeAdd) WriteFileText(std::string(kFile) + handWritten);
    EditorPress(kIdEditorOk);
    const std::string file = ReadFileText();
    EXPECT_EQ(file.substr(0, std::string(kFile).size() + handWritten.size()),
              std::string(kFile) + handWritten)
        << (beforeAdd ? "written before Add" : "written while the editor was open");
    EXPECT_NE(file.find("[Schedule 5]\r\nEnabled=Yes\r\nTime=22:00\r\n"), std::string::npos)
        << file;
    const Rows rows = ListTexts();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2][1], "[Schedule 3] 'Fir' is not a day");
    EXPECT_EQ(rows[4][0], "10:00 PM");
    EXPECT_EQ(SelectedRow(), 4) << "the new entry is selected";
  }
}

// The file changed behind the window's back and the tray reloads it (a menu opens, a double
// click): the open window shows what the file now holds.
TEST_F(SchedulesWindowTest, AReloadWhileTheWindowIsOpenRefillsTheList) {
  WriteFileText(kFile);
  Create();
  ASSERT_EQ(ListTexts().size(), 3u);
  WriteFileText("[Settings]\r\nAction=Lock\r\nTimerEnable=No\r\nTime=9:30:00 PM\r\n"
                "[Schedule 7]\r\nTime=18:45\r\nDays=Sat\r\nAction=Hibernate\r\n");
  settings_->Reload();
  EXPECT_EQ(ListTexts(), (Rows{{"9:30 PM", "Every day", "Lock", "None", "Off"},
                               {"6:45 PM", "Sat", "Hibernate", "1 min", "On"}}));
}

}  // namespace
