/*
 * Shows an editor for one schedule entry over its owner window. The constructor builds the
 * controls from a table, fills them from the entry, centres the window on its owner and shows it.
 * Ok collects the controls into an EditedEntry and checks it with the entry's enabled flag; on
 * success it hands the result to onOk_ and closes. Cancel, Esc and the close button close without
 * saving, and onClose_ runs at most once.
 */
#include "tray/schedule_editor.h"

#include <commctrl.h>

#include <string>

#include "platform/locale_time.h"
#include "resources/schedules_window_layout.h"
#include "tray/control_table.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kScheduleEditorClass[] = "DuskwatchScheduleEditor";
// The picture of a schedule section's time: 24-hour, as the file stores it.
constexpr char kTwentyFourHourPicture[] = "HH':'mm";

// These read and set the two-state check of a checkbox control.
bool IsChecked(HWND control) { return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND control, bool checked) {
  SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

// The entry's enabled flag has no control of its own; it is kept so that Ok can pass it to
// CheckEditedEntry.
ScheduleEditor::ScheduleEditor(Application& application, HWND owner, const ScheduleEntry& shown,
                               EditorTimeFormat timeFormat,
                               std::function<void(const ScheduleEntry&)> onOk,
                               std::function<void()> onClose)
    : application_(application),
      onOk_(std::move(onOk)),
      onClose_(std::move(onClose)),
      enabled_(shown.enabled),
      dpi_(ScreenDpi()),
      font_(MessageFont()) {
  RegisterCommonControls(ICC_STANDARD_CLASSES | ICC_DATE_CLASSES);
  // Owned by the list, so that it stays in front of it and off the taskbar.
  window_.Reset(application.CreateOwnedWindow(
      kScheduleEditorClass, OwnedWindowProc<ScheduleEditor>, kScheduleEditorCaption,
      WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
      ScaleForDpi(kScheduleEditorClientWidth, dpi_), ScaleForDpi(kScheduleEditorClientHeight, dpi_),
      this, owner));
  HWND window = window_.Get();
  // If creation failed there are no controls and nothing is shown.
  if (!window) return;
  ControlTableLook look;
  look.dpi = dpi_;
  look.font = font_.Get();
  CreateControlTable(window, application_.Instance(), kScheduleEditorControls, look);
  Fill(shown, timeFormat);

  // Over the middle of its owner.
  RECT ownerRect{}, rect{};
  // Centred on the owner: an owner 800 wide at left 100 and an editor 400 wide give a left edge of
  // 100 + (800 - 400) / 2 = 300.
  GetWindowRect(owner, &ownerRect);
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  SetWindowPos(window, nullptr, ownerRect.left + ((ownerRect.right - ownerRect.left) - width) / 2,
               ownerRect.top + ((ownerRect.bottom - ownerRect.top) - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  focus_.Forget();
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

ScheduleEditor::~ScheduleEditor() {
  if (!window_) return;
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void ScheduleEditor::Fill(const ScheduleEntry& shown, EditorTimeFormat timeFormat) {
  // The daily schedule's time as the settings window's picker shows it: the region's time
  // without its seconds.
  const std::string picture = timeFormat == EditorTimeFormat::Regional
                                  ? ShortTimePicture(UserTimeRules().format)
                                  : std::string(kTwentyFourHourPicture);
  const HWND picker = Item(kIdEditorTime);
  SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));
  // Today's date only fills out the SYSTEMTIME the picker needs; the entry keeps just the hour and
  // minute, and the seconds are zeroed.
  SYSTEMTIME time{};
  GetLocalTime(&time);
  time.wHour = shown.hour;
  time.wMinute = shown.minute;
  time.wSecond = 0;
  time.wMilliseconds = 0;
  SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));

  // The day checkboxes have consecutive ids from kIdEditorFirstDay, and box n stands for Weekday
  // n.
  for (int day = 0; day < kDaysPerWeek; ++day) {
    SetChecked(Item(kIdEditorFirstDay + day), shown.days.Contains(static_cast<Weekday>(day)));
  }

  const HWND actions = Item(kIdEditorAction);
  for (const PowerActionInfo& info : kPowerActions) {
    const LRESULT index =
        SendMessageA(actions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info.name));
    // The action is stored as item data, so ChosenAction reads it back without matching names; an
    // action not in kPowerActions leaves no selection.
    SendMessageA(actions, CB_SETITEMDATA, static_cast<WPARAM>(index),
                 static_cast<LPARAM>(info.action));
    if (info.action == shown.action) SendMessageA(actions, CB_SETCURSEL, index, 0);
  }
  SetChecked(Item(kIdEditorForce), shown.terminate);
  // Runs after the selection is set, so the force box starts enabled or disabled to match the
  // action shown.
  FollowAction();

  // The warning is shown as its number of seconds; Ok reads it back as text for CheckEditedEntry
  // to judge.
  SetWindowTextA(Item(kIdEditorWarning), std::to_string(shown.warnSeconds).c_str());
  SetChecked(Item(kIdEditorWake), shown.wake);
}

LRESULT ScheduleEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case DM_GETDEFID:
      // Asked by the dialog keys when Enter is pressed.
      return MAKELRESULT(kIdEditorOk, DC_HASDEFID);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdEditorOk:
          Ok();
          break;
        case kIdEditorCancel:  // IDCANCEL: Esc as well
          Close();
          break;
        case kIdEditorAction:
          if (HIWORD(wParam) == CBN_SELCHANGE) FollowAction();
          break;
        default:
          break;
      }
      return 0;
    // Moves the focus the way a dialog does when it receives WM_NEXTDLGCTL.
    case WM_NEXTDLGCTL:
      MoveDialogFocus(window, wParam, lParam);
      return 0;
    case WM_ACTIVATE:
      // Tab, Enter, Esc and the mnemonics work as in a dialog while the editor is active.
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focused control is remembered when the editor is deactivated and restored when it is
        // activated again, with the time picker passed to Restore.
        focus_.Keep(window);
      } else {
        application_.SetDialogWindow(window);
        focus_.Restore(Item(kIdEditorTime));
      }
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void ScheduleEditor::Ok() {
  const EditorCheck check = CheckEditedEntry(Edited(), enabled_);
  // A failed check shows its problem text with a full stop added, and the editor stays open.
  if (!check.entry) {
    MessageBoxA(window_.Get(), (check.problem + ".").c_str(), kScheduleEditorCaption,
                MB_OK | MB_ICONWARNING);
    // A problem that mentions "day" moves the focus to the first day box; any other problem moves
    // it to the warning field.
    SetFocus(Item(check.problem.find("day") != std::string::npos ? kIdEditorFirstDay
                                                                 : kIdEditorWarning));
    return;
  }
  // A write that fails throws: the error box shows, and the editor stays for another try.
  onOk_(*check.entry);
  Close();
}

void ScheduleEditor::Close() {
  // Ok and Cancel, Esc or WM_CLOSE can each reach here; closed_ makes onClose_ run only once.
  if (closed_) return;
  closed_ = true;
  if (onClose_) onClose_();
}

EditedEntry ScheduleEditor::Edited() const {
  EditedEntry edited;
  SYSTEMTIME time{};
  // Only the hour and minute are read; the picker's date and seconds are ignored.
  SendMessageA(Item(kIdEditorTime), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  edited.hour = time.wHour;
  edited.minute = time.wMinute;
  for (int day = 0; day < kDaysPerWeek; ++day) {
    if (IsChecked(Item(kIdEditorFirstDay + day))) edited.days.Add(static_cast<Weekday>(day));
  }
  edited.action = ChosenAction();
  edited.terminate = IsChecked(Item(kIdEditorForce));
  // Warning text longer than 31 characters is cut off before the check.
  char warning[32] = {};
  GetWindowTextA(Item(kIdEditorWarning), warning, sizeof warning);
  edited.warningText = warning;
  edited.wake = IsChecked(Item(kIdEditorWake));
  return edited;
}

PowerAction ScheduleEditor::ChosenAction() const {
  const HWND actions = Item(kIdEditorAction);
  const LRESULT index = SendMessageA(actions, CB_GETCURSEL, 0, 0);
  // With no selection the action is Shutdown.
  if (index == CB_ERR) return PowerAction::Shutdown;
  return static_cast<PowerAction>(SendMessageA(actions, CB_GETITEMDATA, index, 0));
}

void ScheduleEditor::FollowAction() {
  // The force box can be used only when the chosen action's info says it takes force.
  EnableWindow(Item(kIdEditorForce), InfoOf(ChosenAction()).takesForce);
}
