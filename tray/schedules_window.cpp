#include "tray/schedules_window.h"

#include <commctrl.h>

#include <string>

#include "core/settings_values.h"
#include "core/time_text.h"
#include "platform/locale_time.h"
#include "resources/schedules_window_layout.h"
#include "resources/settings_window_layout.h"
#include "tray/control_table.h"
#include "tray/list_view.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kSchedulesClass[] = "DuskwatchSchedules";
// Posted to the window once the editor is done: the editor goes after its own message ends.
constexpr UINT kEditorDoneMessage = WM_APP + 1;
// A new entry's values: a time after the working day, every day, the warning of the tray
// menu's "Warn before timed action".
constexpr uint16_t kNewEntryHour = 22;
// Distance of the window from the right and bottom edges of the work area.
constexpr int kSchedulesEdgeGap = 8;

}  // namespace

SchedulesWindow::SchedulesWindow(Application& application, Settings& settings,
                                 SchedulesWindowHooks hooks)
    : application_(application),
      settings_(settings),
      hooks_(std::move(hooks)),
      dpi_(ScreenDpi()),
      font_(MessageFont()) {
  RegisterCommonControls(ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES);
  // A caption with its close button; owned by the hidden application window, which keeps it
  // off the taskbar.
  window_.Reset(application.CreateOwnedWindow(
      kSchedulesClass, OwnedWindowProc<SchedulesWindow>, kSchedulesCaption,
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_CONTROLPARENT,
      ScaleForDpi(kSchedulesClientWidth, dpi_), ScaleForDpi(kSchedulesClientHeight, dpi_), this));
  if (!window_) return;
  ControlTableLook look;
  look.dpi = dpi_;
  look.font = font_.Get();
  CreateControlTable(window_.Get(), application_.Instance(), kSchedulesControls, look);
  CreateList();
  // A reload while the window is open shows what the file now holds.
  settings_.SetOnReload([this] {
    if (IsWindowVisible(window_.Get())) RefillKeepingSelection();
  });
}

SchedulesWindow::~SchedulesWindow() {
  settings_.SetOnReload(nullptr);
  editor_.reset();
  if (!window_) return;
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void SchedulesWindow::CreateList() {
  const HWND list = Item(kIdScheduleList);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  UseSystemListLook(list);
  int index = 0;
  for (const ScheduleColumn& column : kScheduleColumns) {
    AddListColumn(list, index++, column.caption, ScaleForDpi(column.width, dpi_));
  }
}

void SchedulesWindow::Show() {
  HWND window = window_.Get();
  if (!window) return;
  if (editor_) {
    SetForegroundWindow(editor_->Handle());
    return;
  }
  RefillKeepingSelection();
  if (!IsWindowVisible(window)) {
    const int gap = ScaleForDpi(kSchedulesEdgeGap, dpi_);
    MoveToBottomRight(window, TaskbarMonitorWorkArea(), gap, gap);
    ShowWindow(window, SW_SHOW);
  }
  SetForegroundWindow(window);
}

void SchedulesWindow::Hide() {
  if (window_) ShowWindow(window_.Get(), SW_HIDE);
}

// ---- Window procedure --------------------------------------------------------------------

LRESULT SchedulesWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case DM_GETDEFID:
      // Asked by the dialog keys when Enter is pressed: Enter edits.
      return MAKELRESULT(kIdScheduleEdit, DC_HASDEFID);
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      switch (LOWORD(wParam)) {
        case kIdScheduleAdd:
          Add();
          break;
        case kIdScheduleEdit:
          Edit();
          break;
        case kIdScheduleRemove:
          Remove();
          break;
        case kIdScheduleSwitch:
          Switch();
          break;
        case kIdSchedulesClose:
        case IDCANCEL:  // Esc
          Hide();
          break;
        default:
          break;
      }
      return 0;
    case WM_NOTIFY:
      OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case kEditorDoneMessage:
      editor_.reset();
      return 0;
    case WM_NEXTDLGCTL:
      MoveDialogFocus(window, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      // Tab, Enter, Esc and the mnemonics work as in a dialog while the window is active.
      if (LOWORD(wParam) == WA_INACTIVE) {
        focus_.Keep(window);
      } else if (!editor_) {
        application_.SetDialogWindow(window);
        focus_.Restore(Item(kIdScheduleList));
      }
      return 0;
    case WM_CLOSE:
      Hide();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void SchedulesWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != kIdScheduleList) return;
  switch (header.code) {
    case LVN_ITEMCHANGED:
      UpdateButtons();
      break;
    case NM_DBLCLK:
      Edit();
      break;
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
      if (key == VK_DELETE) Remove();
      if (key == VK_SPACE) Switch();
      break;
    }
    default:
      break;
  }
}

// ---- The user's doings -------------------------------------------------------------------

void SchedulesWindow::Add() {
  // The number is picked from what the file holds now: a section written there by hand since
  // the list was filled, readable or not, is never written over.
  settings_.ReloadSchedules();
  RefillKeepingSelection();
  if (!FreeScheduleNumber(settings_.Schedules())) return;
  ScheduleEntry shown;
  shown.hour = kNewEntryHour;
  shown.warnSeconds = kWarnSecondsDefault;
  OpenEditor(shown, EditorTimeFormat::TwentyFourHour, [this](const ScheduleEntry& entry) {
    // Again at OK: the editor may have stood open while the file changed.
    settings_.ReloadSchedules();
    const std::optional<int> number = FreeScheduleNumber(settings_.Schedules());
    if (!number) {
      RefillKeepingSelection();
      throw SettingsError("Every schedule number is taken; the entry was not added");
    }
    settings_.StoreSchedule(*number, entry);
    Refill(*number);
  });
}

void SchedulesWindow::Edit() {
  const ScheduleListRow* selected = Selected();
  if (!selected || !selected->readable || PolicyHolds(selected, false)) return;
  const int number = selected->number;
  if (number == kMainScheduleNumber) {
    const SettingsFields& fields = settings_.Fields();
    // What the file holds, as far as it can be read: days that cannot be read show none
    // ticked, a name that is no action shows "Shutdown", as the settings window does, and a
    // time that cannot be read the settings window's design time.
    ScheduleEntry shown;
    if (const std::optional<ScheduleEntry> entry = MainScheduleEntry(fields)) {
      shown = *entry;
    } else {
      const WeekdaysRead days = ReadWeekdays(fields.Days);
      shown.days = days.ok ? days.days : WeekdaySet();
      shown.action = ActionFromName(fields.ConfiguredAction).value_or(PowerAction::Shutdown);
      shown.terminate = fields.ForceTerminate;
      shown.warnSeconds = fields.WarnSeconds;
      shown.wake = fields.Wake;
      const TimeOfDay time = SplitTimeOfDay(fields.ActionTime);
      shown.hour = time.hour;
      shown.minute = time.minute;
    }
    shown.enabled = fields.TimerEnabled;
    if (!settings_.TimeKnown()) {
      shown.hour = kDesignPickerHour;
      shown.minute = kDesignPickerMinute;
    }
    OpenEditor(shown, EditorTimeFormat::Regional,
               [this](const ScheduleEntry& entry) { StoreMainEdit(entry); });
    return;
  }
  for (const ScheduleSection& section : settings_.Schedules()) {
    if (section.number != number || !section.entry) continue;
    OpenEditor(*section.entry, EditorTimeFormat::TwentyFourHour,
               [this, number](const ScheduleEntry& entry) {
                 settings_.StoreSchedule(number, entry);
                 Refill(number);
               });
    return;
  }
}

void SchedulesWindow::StoreMainEdit(const ScheduleEntry& edited) {
  const MainScheduleChanges changes =
      MainScheduleEdit(settings_.Fields(), settings_.TimeKnown(), edited);
  // In the order of the file's keys, each through the settings, so the tray follows at once.
  if (changes.action) settings_.SetAction(*changes.action);
  if (changes.time) settings_.SetTime(*changes.time);
  if (changes.days) settings_.SetDays(*changes.days);
  if (changes.terminate) settings_.SetForceTerminate(*changes.terminate);
  if (changes.warnSeconds) settings_.SetWarnSeconds(*changes.warnSeconds);
  if (changes.wake) settings_.SetWake(*changes.wake);
  if (hooks_.mainChanged && !(changes == MainScheduleChanges{})) hooks_.mainChanged();
  Refill(kMainScheduleNumber);
}

void SchedulesWindow::Remove() {
  const ScheduleListRow* selected = Selected();
  if (!selected || selected->number == kMainScheduleNumber) return;
  const int number = selected->number;
  // The row after it keeps the selection, or the one before when it was the last.
  std::optional<int> next;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].number != number) continue;
    if (i + 1 < rows_.size()) {
      next = rows_[i + 1].number;
    } else if (i > 0) {
      next = rows_[i - 1].number;
    }
  }
  settings_.RemoveSchedule(number);
  Refill(next);
}

void SchedulesWindow::Switch() {
  const ScheduleListRow* selected = Selected();
  if (!selected || !selected->readable || PolicyHolds(selected, true)) return;
  const int number = selected->number;
  const bool on = !selected->enabled;
  if (number == kMainScheduleNumber) {
    // "TimerEnable" goes with "Time", as the settings window's check box writes them: without
    // a time the user has seen there is none to write.
    if (!settings_.TimeKnown()) {
      throw SettingsError("The time of the daily schedule cannot be read; set one with Edit");
    }
    settings_.SetTimerEnabled(on, settings_.Fields().ActionTime);
    if (hooks_.mainSwitched) hooks_.mainSwitched(on);
    if (hooks_.mainChanged) hooks_.mainChanged();
  } else {
    settings_.SetScheduleEnabled(number, on);
  }
  Refill(number);
}

// ---- Helpers -----------------------------------------------------------------------------

void SchedulesWindow::OpenEditor(const ScheduleEntry& shown, EditorTimeFormat timeFormat,
                                 std::function<void(const ScheduleEntry&)> onOk) {
  if (editor_) return;
  HWND window = window_.Get();
  editor_ = std::make_unique<ScheduleEditor>(application_, window, shown, timeFormat,
                                             std::move(onOk), [this] { EditorClosed(); });
  // The list takes no input while its editor is open.
  EnableWindow(window, FALSE);
}

void SchedulesWindow::EditorClosed() {
  HWND window = window_.Get();
  // The list takes input again before the editor goes, so that it is the window the system
  // activates next.
  EnableWindow(window, TRUE);
  if (editor_) ShowWindow(editor_->Handle(), SW_HIDE);
  SetForegroundWindow(window);
  application_.SetDialogWindow(window);
  SetFocus(Item(kIdScheduleList));
  PostMessageA(window, kEditorDoneMessage, 0, 0);
}

void SchedulesWindow::Refill(std::optional<int> select) {
  SettingsFields fields = settings_.Fields();
  if (hooks_.mainScheduleOn) fields.TimerEnabled = hooks_.mainScheduleOn();
  const std::string mainTime =
      settings_.TimeKnown() ? FormatUserHourMinute(SplitTimeOfDay(fields.ActionTime)) : "";
  const bool wakeAllowed = !hooks_.wakeTimersAllowed || hooks_.wakeTimersAllowed();
  rows_ = ScheduleListRows(fields, mainTime, settings_.Schedules(), wakeAllowed);
  // Every row's time in the region's form, as the daily schedule's shows; the file keeps each
  // entry's own form (24-hour "HH:MM" in a schedule section).
  for (ScheduleListRow& row : rows_) {
    for (const ScheduleSection& section : settings_.Schedules()) {
      if (section.number != row.number || !section.entry) continue;
      row.texts.time =
          FormatUserHourMinute(TimeOfDay{section.entry->hour, section.entry->minute, 0, 0});
    }
  }
  if (hooks_.pendingRuns) ShowPendingRuns(rows_, hooks_.pendingRuns());

  const HWND list = Item(kIdScheduleList);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  int selectedRow = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ScheduleListRow& row = rows_[i];
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<char*>(row.texts.time.c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    SetListCell(list, item.iItem, 1, row.texts.days);
    SetListCell(list, item.iItem, 2, row.texts.action);
    SetListCell(list, item.iItem, 3, row.texts.warning);
    SetListCell(list, item.iItem, 4, row.texts.state);
    if (select && row.number == *select) selectedRow = item.iItem;
  }
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selectedRow),
               reinterpret_cast<LPARAM>(&state));
  SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selectedRow), FALSE);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateButtons();
}

void SchedulesWindow::RefillKeepingSelection() {
  const ScheduleListRow* selected = Selected();
  Refill(selected ? std::optional<int>(selected->number) : std::nullopt);
}

const ScheduleListRow* SchedulesWindow::Selected() const {
  const LRESULT index =
      SendMessageA(Item(kIdScheduleList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return nullptr;
  return &rows_[static_cast<size_t>(index)];
}

bool SchedulesWindow::PolicyHolds(const ScheduleListRow* row, bool switching) const {
  if (!row || row->number != kMainScheduleNumber) return false;
  const PolicySettings& policy = settings_.Policy();
  if (switching) return policy.timerEnabled.has_value();
  return policy.action || policy.hour || policy.days || policy.terminate || policy.warnSeconds;
}

void SchedulesWindow::UpdateButtons() {
  const ScheduleListRow* selected = Selected();
  const bool readable = selected && selected->readable;
  EnableWindow(Item(kIdScheduleAdd), FreeScheduleNumber(settings_.Schedules()).has_value());
  EnableWindow(Item(kIdScheduleEdit), readable && !PolicyHolds(selected, false));
  EnableWindow(Item(kIdScheduleSwitch), readable && !PolicyHolds(selected, true));
  EnableWindow(Item(kIdScheduleRemove), selected && selected->number != kMainScheduleNumber);
  // A button that was just disabled cannot keep the keyboard: the list takes it.
  const HWND focus = GetFocus();
  if (focus && IsChild(window_.Get(), focus) && !IsWindowEnabled(focus)) {
    SetFocus(Item(kIdScheduleList));
  }
}
