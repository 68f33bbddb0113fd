#include "tray/countdown_window.h"

#include <commctrl.h>

#include <algorithm>

#include "resources/countdown_window_layout.h"
#include "tray/control_table.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kCountdownClass[] = "DuskwatchCountdown";

}  // namespace

CountdownWindow::CountdownWindow(Application& application,
                                 std::function<void(CountdownAnswer)> onAnswer)
    : application_(application),
      onAnswer_(std::move(onAnswer)),
      dpi_(ScreenDpi()),
      font_(MessageFont()) {
  // The progress bar's class, registered on first use.
  RegisterCommonControls(ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS);
  // Topmost, with a caption and its close button only; owned by the hidden application
  // window, which keeps it off the taskbar.
  window_.Reset(application.CreateOwnedWindow(
      kCountdownClass, OwnedWindowProc<CountdownWindow>, kCountdownCaption,
      WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST | WS_EX_CONTROLPARENT,
      ScaleForDpi(kCountdownClientWidth, dpi_), ScaleForDpi(kCountdownClientHeight, dpi_), this));
  if (!window_) return;
  ControlTableLook look;
  look.dpi = dpi_;
  look.font = font_.Get();
  CreateControlTable(window_.Get(), application_.Instance(), kCountdownControls, look);
  application_.SetDialogWindow(window_.Get());
}

CountdownWindow::~CountdownWindow() {
  if (!window_) return;
  application_.SetDialogWindow(nullptr);
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void CountdownWindow::Show(const CountdownContent& content) {
  HWND window = window_.Get();
  if (!window) return;
  SetText(kIdCountdownHeadline, content.headline);
  SetText(kIdCountdownStatus, content.status);
  if (content.stoppable != stoppable_) {
    stoppable_ = content.stoppable;
    EnableWindow(Item(kIdPostpone), stoppable_);
    EnableWindow(Item(kIdCancel), stoppable_);
  }
  const HWND progress = Item(kIdCountdownProgress);
  const int total = std::max(content.total, 1);
  SendMessageA(progress, PBM_SETRANGE32, 0, total);
  SendMessageA(progress, PBM_SETPOS, static_cast<WPARAM>(std::clamp(content.remaining, 0, total)),
               0);
  if (Shown()) return;
  // Beside the notification icon and clear of the taskbar, on whichever side and monitor it is.
  const int gap = ScaleForDpi(kCountdownEdgeGap, dpi_);
  // Never activated here: a key the user is typing into another program must not reach it.
  MoveToBottomRight(window, TaskbarMonitorWorkArea(), gap, gap, HWND_TOPMOST);
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

void CountdownWindow::Hide() {
  if (window_) ShowWindow(window_.Get(), SW_HIDE);
}

bool CountdownWindow::Shown() const { return window_ && IsWindowVisible(window_.Get()); }

void CountdownWindow::SetText(int id, const std::string& text) {
  // Unchanged text is not set again, so a second's update does not flicker.
  const HWND control = Item(id);
  char current[256] = {};
  GetWindowTextA(control, current, sizeof current);
  if (text != current) SetWindowTextA(control, text.c_str());
}

void CountdownWindow::Answer(CountdownAnswer answer) {
  if (!stoppable_ && answer != CountdownAnswer::RunNow) return;
  if (onAnswer_) onAnswer_(answer);
}

LRESULT CountdownWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case DM_GETDEFID:
      // Asked by the dialog keys when Enter is pressed.
      return MAKELRESULT(kIdPostpone, DC_HASDEFID);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdRunNow:
          Answer(CountdownAnswer::RunNow);
          break;
        case kIdPostpone:
          Answer(CountdownAnswer::Postpone);
          break;
        case kIdCancel:
        case IDCANCEL:  // Esc
          Answer(CountdownAnswer::Cancel);
          break;
        default:
          break;
      }
      return 0;
    case WM_ACTIVATE:
      // Once the user activates the window, the default button has the keyboard.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(stoppable_ ? Item(kIdPostpone) : window);
      return 0;
    case WM_CLOSE:
      Answer(CountdownAnswer::Cancel);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
