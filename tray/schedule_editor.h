// The editor of one schedule entry, opened from the "Schedules…" window: its time, days,
// action, force flag, warning and wake-up. It stays in front of the list, which takes no input
// while the editor is open; Enter is OK and Esc is Cancel.
#pragma once

#include <windows.h>

#include <functional>

#include "core/schedule_entry.h"
#include "tray/application.h"
#include "tray/control_table.h"
#include "tray/schedule_list.h"
#include "tray/scoped_handles.h"

// How the editor shows the time: the daily schedule's in the user's regional format as the
// settings window shows it, every other entry's as 24-hour "HH:MM", as it is stored.
enum class EditorTimeFormat { Regional, TwentyFourHour };

class ScheduleEditor {
 public:
  // Creates the editor, owned by `owner`, with the fields showing `shown` (an empty set of days
  // shows no day ticked), and shows it in front. `onOk` runs with the entry when the user
  // presses OK and the fields can be read (`shown.enabled` is kept); when it throws, the error
  // box shows and the editor stays open. `onClose` runs once the editor is done, by OK, Cancel,
  // Esc or its close button; the owner destroys the editor after that, never from inside it.
  ScheduleEditor(Application& application, HWND owner, const ScheduleEntry& shown,
                 EditorTimeFormat timeFormat, std::function<void(const ScheduleEntry&)> onOk,
                 std::function<void()> onClose);
  ScheduleEditor(const ScheduleEditor&) = delete;
  ScheduleEditor& operator=(const ScheduleEditor&) = delete;
  ~ScheduleEditor();

  HWND Handle() const { return window_.Get(); }

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void Fill(const ScheduleEntry& shown, EditorTimeFormat timeFormat);
  void Ok();
  void Close();
  EditedEntry Edited() const;
  PowerAction ChosenAction() const;
  // The force check box counts only for the actions that close applications.
  void FollowAction();
  HWND Item(int id) const { return GetDlgItem(window_.Get(), id); }

  Application& application_;
  std::function<void(const ScheduleEntry&)> onOk_;
  std::function<void()> onClose_;
  bool enabled_ = true;
  bool closed_ = false;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueWindow window_;
  RememberedFocus focus_;
};
