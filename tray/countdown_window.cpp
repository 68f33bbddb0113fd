#include "tray/countdown_window.h"

#include <commctrl.h>

#include <algorithm>

#include "resources/countdown_window_layout.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kCountdownClass[] = "DuskwatchCountdown";

enum ControlId : int {
  kIdHeadline = 200,
  kIdStatus,
  kIdProgress,
  kIdRunNow,
  kIdPostpone,
  kIdCancel,
};

// The system's message font, as message boxes use it; its size already follows the DPI.
UniqueFont MessageFont() {
  // Declared as Windows 2000 and XP know it (without Vista's iPaddedBorderWidth), the size
  // that every later system accepts too.
  NONCLIENTMETRICSA metrics{};
  static_assert(sizeof(metrics) == 340, "NONCLIENTMETRICSA as Windows 2000 knows it");
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return {};
  return UniqueFont(CreateFontIndirectA(&metrics.lfMessageFont));
}

}  // namespace

CountdownWindow::CountdownWindow(Application& application,
                                 std::function<void(CountdownAnswer)> onAnswer)
    : application_(application),
      onAnswer_(std::move(onAnswer)),
      dpi_(ScreenDpi()),
      font_(MessageFont()) {
  // Topmost, with a caption and its close button only; owned by the hidden application
  // window, which keeps it off the taskbar.
  window_.Reset(application.CreateOwnedWindow(
      kCountdownClass, OwnedWindowProc<CountdownWindow>, kCountdownCaption,
      WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST | WS_EX_CONTROLPARENT,
      ScaleForDpi(kCountdownClientWidth, dpi_), ScaleForDpi(kCountdownClientHeight, dpi_), this));
  if (!window_) return;
  CreateControls();
  application_.SetDialogWindow(window_.Get());
}

CountdownWindow::~CountdownWindow() {
  if (!window_) return;
  application_.SetDialogWindow(nullptr);
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void CountdownWindow::CreateControls() {
  auto make = [this](const char* windowClass, const char* text, DWORD style,
                     const LayoutRect& place, int id) {
    const LayoutRect at = ScaleLayout(place, dpi_);
    HWND control = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, at.left,
                                   at.top, at.width, at.height, window_.Get(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   application_.Instance(), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    return control;
  };
  headline_ = make("STATIC", "", SS_LEFT | SS_NOPREFIX, kCountdownHeadline, kIdHeadline);
  status_ = make("STATIC", "", SS_LEFT | SS_NOPREFIX, kCountdownStatus, kIdStatus);
  progress_ = make(PROGRESS_CLASSA, "", PBS_SMOOTH, kCountdownProgress, kIdProgress);
  // In tab order; "Postpone 10 min" is the default, so Enter never runs the action.
  runNow_ = make("BUTTON", kCountdownRunNowCaption, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                 kCountdownRunNow, kIdRunNow);
  postpone_ = make("BUTTON", kCountdownPostponeCaption, BS_DEFPUSHBUTTON | WS_TABSTOP,
                   kCountdownPostpone, kIdPostpone);
  cancel_ = make("BUTTON", kCountdownCancelCaption, BS_PUSHBUTTON | WS_TABSTOP, kCountdownCancel,
                 kIdCancel);
}

void CountdownWindow::Show(const CountdownContent& content) {
  HWND window = window_.Get();
  if (!window) return;
  SetText(headline_, content.headline);
  SetText(status_, content.status);
  const int total = std::max(content.total, 1);
  SendMessageA(progress_, PBM_SETRANGE32, 0, total);
  SendMessageA(progress_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(content.remaining, 0, total)),
               0);
  if (Shown()) return;
  RECT outer{};
  GetWindowRect(window, &outer);
  const ScreenPoint at =
      BottomRightPlacement(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                           outer.right - outer.left, outer.bottom - outer.top, kPlacementBottomGap);
  // Never activated here: a key the user is typing into another program must not reach it.
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

void CountdownWindow::Hide() {
  if (window_) ShowWindow(window_.Get(), SW_HIDE);
}

bool CountdownWindow::Shown() const { return window_ && IsWindowVisible(window_.Get()); }

void CountdownWindow::SetText(HWND control, const std::string& text) {
  // Unchanged text is not set again, so a second's update does not flicker.
  char current[256] = {};
  GetWindowTextA(control, current, sizeof current);
  if (text != current) SetWindowTextA(control, text.c_str());
}

void CountdownWindow::Answer(CountdownAnswer answer) {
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
          Answer(CountdownAnswer::kRunNow);
          break;
        case kIdPostpone:
          Answer(CountdownAnswer::kPostpone);
          break;
        case kIdCancel:
        case IDCANCEL:  // Esc
          Answer(CountdownAnswer::kCancel);
          break;
        default:
          break;
      }
      return 0;
    case WM_ACTIVATE:
      // Once the user activates the window, the default button has the keyboard.
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(postpone_);
      return 0;
    case WM_CLOSE:
      Answer(CountdownAnswer::kCancel);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
