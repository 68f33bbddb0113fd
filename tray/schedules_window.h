// The "Schedules…" window: every entry of the schedule in a list, the daily schedule of the
// settings window first and then each schedule section, with Add, Edit, Remove, On/Off and
// Close. Every change goes through the settings at once and writes that entry's keys alone.
// Keys: Enter edits the selected entry, Delete removes it, Space switches it on or off, Esc
// closes the window.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "settings/settings.h"
#include "tray/application.h"
#include "tray/control_table.h"
#include "tray/schedule_editor.h"
#include "tray/schedule_list.h"
#include "tray/scoped_handles.h"

// What the window asks of the rest of tray mode.
struct SchedulesWindowHooks {
  // Whether the power plan lets the program's timers wake the machine.
  std::function<bool()> wakeTimersAllowed;
  // Whether the daily schedule runs: what the settings window's "Run action at" shows. Without
  // it the list follows "TimerEnable".
  std::function<bool()> mainScheduleOn;
  // Runs after the window switched the daily schedule on or off ("TimerEnable" is stored).
  std::function<void(bool on)> mainSwitched;
  // Runs after the window changed any key of the daily schedule, so that the settings
  // window shows what the file now holds.
  std::function<void()> mainChanged;
  // What the runs of the entries on the agenda are doing, by entry number (ShowPendingRuns).
  std::function<std::map<int, std::string>()> pendingRuns;
};

class SchedulesWindow {
 public:
  // The window is created hidden, owned by the application window (so it has no taskbar
  // button).
  SchedulesWindow(Application& application, Settings& settings, SchedulesWindowHooks hooks);
  SchedulesWindow(const SchedulesWindow&) = delete;
  SchedulesWindow& operator=(const SchedulesWindow&) = delete;
  ~SchedulesWindow();

  HWND Handle() const { return window_.Get(); }
  // The entry editor while one is open.
  ScheduleEditor* Editor() const { return editor_.get(); }
  // The rows as the list shows them.
  const std::vector<ScheduleListRow>& Rows() const { return rows_; }

  // Fills the list from the settings and brings the window to the front; placed at the bottom
  // right of the taskbar's monitor when it was hidden. With the editor open, the editor comes
  // to the front instead.
  void Show();

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateList();
  void OnNotify(const NMHDR& header);

  // The user's doings.
  void Add();
  void Edit();
  void Remove();
  void Switch();
  void Hide();

  // Fills the list from the settings, keeping `select` (a schedule number) selected.
  void Refill(std::optional<int> select);
  void RefillKeepingSelection();
  // The row selected in the list; nothing when none is.
  const ScheduleListRow* Selected() const;
  // Whether a policy holds the daily schedule's row against an edit (or, `switching`, against
  // switching it on or off): its buttons are greyed then.
  bool PolicyHolds(const ScheduleListRow* row, bool switching) const;
  void UpdateButtons();
  void OpenEditor(const ScheduleEntry& shown, EditorTimeFormat timeFormat,
                  std::function<void(const ScheduleEntry&)> onOk);
  void EditorClosed();
  void StoreMainEdit(const ScheduleEntry& edited);
  HWND Item(int id) const { return GetDlgItem(window_.Get(), id); }

  Application& application_;
  Settings& settings_;
  SchedulesWindowHooks hooks_;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueWindow window_;
  std::vector<ScheduleListRow> rows_;
  std::unique_ptr<ScheduleEditor> editor_;
  RememberedFocus focus_;
};
