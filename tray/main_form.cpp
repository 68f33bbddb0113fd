#include "tray/main_form.h"

#include <commctrl.h>

#include <string>

#include "core/timed_action_plan.h"
#include "power/power.h"
#include "resources/main_form_layout.h"
#include "resources/resource_ids.h"
#include "tray/configured_action.h"
#include "tray/picker_time.h"
#include "tray/version_label.h"
#include "tray/owned_window_proc.h"
#include "tray/window_placement.h"

namespace {

constexpr char kFormClass[] = "TShutDownForm";
// Windows maps "MS Sans Serif" to a scalable face on every version since 2000; under Wine it
// is a bitmap font that only has an 8-point size, which is the size the layout is made for.
constexpr char kFormFontFace[] = "MS Sans Serif";
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr UINT_PTR kActionTimerId = 1;
constexpr UINT kActionTimerInterval = 10000;

enum ControlId : int {
  kIdBtnReboot = 100,
  kIdCbForceterminate,
  kIdRgOptions,
  kIdRgOptionsShow,
  kIdRgOptionsAction,
  kIdCbTimerEnabled,
  kIdDateTimePicker,
  kIdGbAction,
  kIdRbLogoff,
  kIdRbPoweroff,
  kIdRbReboot,
  kIdRbShutdown,
  kIdRbSuspend,
  kIdRbHibernate,
  kIdRbLock,
  kIdPowerLogo,
  kIdDuskwatch,
  kIdVerInfoLabel,
  kIdBtnHide,
};

// Sets a flag for the life of a scope, on every path out of it.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

UniqueFont MakeFont(int dpi, int weight) {
  LOGFONTA font{};
  font.lfHeight = -ScaleForDpi(11, dpi);  // 8 point at 96 DPI
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(font.lfFaceName, kFormFontFace, LF_FACESIZE);
  return UniqueFont(CreateFontIndirectA(&font));
}

// Resizes a label to the extent of its text in its font.
void FitLabelToText(HWND label) {
  char text[256] = {};
  const int length = GetWindowTextA(label, text, sizeof text);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TShutDownForm::TShutDownForm(Application& application)
    : application_(application), dpi_(ScreenDpi()), trayMenu_(application.Instance()) {
  font_ = MakeFont(dpi_, FW_NORMAL);
  boldFont_ = MakeFont(dpi_, FW_BOLD);
  const int logoSize = ScaleForDpi(kPowerLogo.width, dpi_);
  logo_.Reset(static_cast<HICON>(LoadImageA(application.Instance(), MAKEINTRESOURCEA(IDI_LOGO),
                                            IMAGE_ICON, logoSize, logoSize, 0)));

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = OwnedWindowProc<TShutDownForm>;
  windowClass.hInstance = application.Instance();
  windowClass.hIcon = application.Icon();
  windowClass.hIconSm = application.SmallIcon();
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  RegisterClassExA(&windowClass);

  // Fixed single border with the system menu only; owned by the hidden application window,
  // which keeps it off the taskbar. Layered for the fade-in, opaque from the start. No
  // WS_CLIPCHILDREN: group boxes leave their inside to the window's own background.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_LAYERED | WS_EX_CONTROLPARENT;
  RECT outer{0, 0, ScaleForDpi(kFormClientWidth, dpi_), ScaleForDpi(kFormClientHeight, dpi_)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  HWND window = CreateWindowExA(exStyle, kFormClass, "Duskwatch", style, 0, 0,
                                outer.right - outer.left, outer.bottom - outer.top,
                                application.Handle(), nullptr, application.Instance(), this);
  window_.Reset(window);
  if (!window) return;
  SetAlpha(255);
  CreateControls();
  timedActions_ = std::make_unique<TimedActionUi>(application_, window, trayIcon_, fields_,
                                                  SystemClock(), SystemPowerActions(),
                                                  [this] { return actionTimerOn_; });
  application_.SetMainWindow(window);
  application_.Guard([this] { FormCreate(); });
}

TShutDownForm::~TShutDownForm() {
  application_.SetOnMinimize(nullptr);
  application_.SetOnRestore(nullptr);
  application_.SetMainWindow(nullptr);
  trayIcon_.RemoveFromTray();
  timedActions_.reset();
  if (window_) {
    SetActionTimer(false);
    // The members the window procedure uses go before the window does: detach it first.
    SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
    window_.Reset();
  }
}

void TShutDownForm::CreateControls() {
  HWND parent = window_.Get();
  HINSTANCE instance = application_.Instance();
  auto make = [&](const char* windowClass, const char* text, DWORD style, const LayoutRect& place,
                  int id, const LayoutRect* group = nullptr) {
    const LayoutRect at = ScaleLayout(place, dpi_, group ? group->left : 0, group ? group->top : 0);
    HWND control = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, at.left,
                                   at.top, at.width, at.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                   nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    return control;
  };
  Controls& c = controls_;
  // Created in tab order: the dialog manager tabs along the creation order. WS_GROUP starts
  // each radio group, so an auto radio button unchecks only its own group.
  c.btnReboot = make("BUTTON", "Do now", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kBtnReboot, kIdBtnReboot);
  c.cbForceterminate = make("BUTTON", "Force processes to terminate",
                            BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, kCbForceterminate,
                            kIdCbForceterminate);
  c.rgOptions = make("BUTTON", " On left double click in tray ", BS_GROUPBOX | WS_GROUP,
                     kRgOptions, kIdRgOptions);
  c.rgOptionsShow = make("BUTTON", "Show this window", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                         kRgOptionsItem0, kIdRgOptionsShow, &kRgOptions);
  c.rgOptionsAction = make("BUTTON", "Do defined action", BS_AUTORADIOBUTTON, kRgOptionsItem1,
                           kIdRgOptionsAction, &kRgOptions);
  c.cbTimerEnabled = make("BUTTON", "Run action at", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                          kCbTimerEnabled, kIdCbTimerEnabled);
  c.DateTimePicker = make(DATETIMEPICK_CLASSA, "", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP | WS_GROUP,
                          kDateTimePicker, kIdDateTimePicker);
  c.gbAction = make("BUTTON", " Action ", BS_GROUPBOX | WS_GROUP, kGbAction, kIdGbAction);
  const DWORD radio = BS_AUTORADIOBUTTON;
  c.rbLogoff = make("BUTTON", "Logoff", radio | WS_TABSTOP | WS_GROUP, kRbLogoff, kIdRbLogoff, &kGbAction);
  c.rbPoweroff = make("BUTTON", "Poweroff", radio, kRbPoweroff, kIdRbPoweroff, &kGbAction);
  c.rbReboot = make("BUTTON", "Reboot", radio, kRbReboot, kIdRbReboot, &kGbAction);
  c.rbShutdown = make("BUTTON", "Shutdown", radio, kRbShutdown, kIdRbShutdown, &kGbAction);
  c.rbSuspend = make("BUTTON", "Suspend (if supported)", radio, kRbSuspend, kIdRbSuspend, &kGbAction);
  c.rbHibernate = make("BUTTON", "Hibernate (if supported)", radio, kRbHibernate, kIdRbHibernate,
                       &kGbAction);
  // Second from the top, but last in the tab order.
  c.rbLock = make("BUTTON", "Lock", radio, kRbLock, kIdRbLock, &kGbAction);
  c.PowerLogo = make("STATIC", "", SS_ICON | SS_CENTERIMAGE | WS_GROUP, kPowerLogo, kIdPowerLogo,
                     &kGbAction);
  SendMessageA(c.PowerLogo, STM_SETICON, reinterpret_cast<WPARAM>(logo_.Get()), 0);
  c.Duskwatch = make("STATIC", "Duskwatch", SS_LEFT | SS_NOPREFIX, kDuskwatchLabel, kIdDuskwatch,
                     &kGbAction);
  SendMessageA(c.Duskwatch, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Get()), FALSE);
  FitLabelToText(c.Duskwatch);
  c.VerInfoLabel = make("STATIC", "", SS_LEFT | SS_NOPREFIX, kVerInfoLabel, kIdVerInfoLabel,
                        &kGbAction);
  FitLabelToText(c.VerInfoLabel);
  c.btnHide = make("BUTTON", "Hide to tray", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kBtnHide, kIdBtnHide);

  // Design state: "Shutdown", "Show this window", 11:53:00, schedule off.
  SetChecked(c.rbShutdown, true);
  selectedAction_ = c.rbShutdown;
  SetChecked(c.rgOptionsShow, true);
  selectedOption_ = c.rgOptionsShow;
  {
    ScopedFlag filling(filling_);
    ShowPickerTime((11 * 60 + 53) / (24.0 * 60));
  }

  // Hints only inside the action group: the six radio buttons that have one.
  c.hints = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, instance, nullptr);
  const std::pair<HWND, const char*> hints[] = {
      {c.rbLogoff, "Log Off current user"},    {c.rbPoweroff, "Power Off system (ATX turn off)"},
      {c.rbReboot, "Reboot system"},           {c.rbShutdown, "Shutdown system"},
      {c.rbSuspend, "Stand by system"},        {c.rbHibernate, "Hibernate system"},
  };
  for (const auto& [control, text] : hints) {
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(c.hints, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// ---- Window procedure ------------------------------------------------------------------

LRESULT TShutDownForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case WM_TRAYNOTIFY:
      TrayNotify(lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_COMMAND:
      if (!filling_ && lParam) OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!filling_ && header->idFrom == kIdDateTimePicker && header->code == DTN_DATETIMECHANGE) {
        DateTimePickerChange();
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kActionTimerId) ActionTimerTimer();
      if (wParam == TimedActionUi::kWatchTimerId && timedActions_) timedActions_->WatchTick();
      return 0;
    case WM_MEASUREITEM:
      if (trayMenu_.MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (trayMenu_.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_SHOWWINDOW:
      if (wParam) FormShow();
      break;
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      if (control == controls_.Duskwatch || control == controls_.VerInfoLabel) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kNavy);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_ACTIVATE:
      // A plain window, unlike a dialog, does not remember which control had the focus.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) lastFocus_ = focus;
      } else {
        SetFocus(lastFocus_ && IsWindowEnabled(lastFocus_) ? lastFocus_ : controls_.btnReboot);
      }
      return 0;
    case WM_CLOSE:
      // The close button ends the program; there is no close-to-tray.
      application_.Terminate();
      return 0;
    default:
      if (message == TrayIcon::TaskbarCreatedMessage()) {
        // Explorer forgets every notification icon when its taskbar is restarted (after a
        // crash, or a new shell); it then broadcasts "TaskbarCreated" so owners can add theirs.
        trayIcon_.AddAgainAfterTaskbarRestart();
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TShutDownForm::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  const HWND control = GetDlgItem(window_.Get(), id);
  switch (id) {
    case kIdBtnReboot:
      btnRebootClick();
      break;
    case kIdBtnHide:
      btnHideClick();
      break;
    case kIdCbForceterminate:
      cbForceterminateClick();
      break;
    case kIdCbTimerEnabled:
      cbTimerEnabledClick();
      break;
    case kIdRgOptionsShow:
    case kIdRgOptionsAction:
      if (SelectionMoved(control, selectedOption_)) rgOptionsClick();
      break;
    case kIdRbLogoff:
    case kIdRbPoweroff:
    case kIdRbReboot:
    case kIdRbShutdown:
    case kIdRbSuspend:
    case kIdRbHibernate:
    case kIdRbLock:
      if (SelectionMoved(control, selectedAction_)) rbLogoffClick();
      break;
    default:
      break;
  }
}

// ---- Form events -----------------------------------------------------------------------

void TShutDownForm::FormCreate() {
  application_.SetOnMinimize([this] { AppMinimize(); });
  application_.SetOnRestore([this] { AppRestore(); });
  trayIcon_.AddToTray(window_.Get(), application_.SmallIcon());
  PlaceBottomRight(kPlacementBottomGap);
  LoadSettings(fields_);

  ScopedFlag filling(filling_);
  Controls& c = controls_;
  SetChecked(c.rgOptionsShow, fields_.ShowOnClick);
  SetChecked(c.rgOptionsAction, !fields_.ShowOnClick);
  selectedOption_ = fields_.ShowOnClick ? c.rgOptionsShow : c.rgOptionsAction;

  const std::string& name = fields_.ConfiguredAction;
  HWND selected = nullptr;
  if (name == "Logoff") selected = c.rbLogoff;
  if (name == "Poweroff") selected = c.rbPoweroff;
  if (name == "Reboot") selected = c.rbReboot;
  if (name == "Shutdown") selected = c.rbShutdown;
  const bool lockAvailable = IsWinNT();
  EnableWindow(c.rbLock, lockAvailable);
  if (lockAvailable && name == "Lock") selected = c.rbLock;
  const bool suspendAllowed = SuspendAllowed();
  EnableWindow(c.rbSuspend, suspendAllowed);
  if (suspendAllowed && name == "Suspend") selected = c.rbSuspend;
  const bool hibernateAllowed = HibernateAllowed();
  EnableWindow(c.rbHibernate, hibernateAllowed);
  if (hibernateAllowed && name == "Hibernate") selected = c.rbHibernate;
  if (selected) {
    for (HWND button : {c.rbLogoff, c.rbLock, c.rbPoweroff, c.rbReboot, c.rbShutdown,
                        c.rbSuspend, c.rbHibernate}) {
      SetChecked(button, button == selected);
    }
    selectedAction_ = selected;
  }

  SetChecked(c.cbForceterminate, fields_.ForceTerminate);
  SetChecked(c.cbTimerEnabled, fields_.TimerEnabled);
  EnableWindow(c.DateTimePicker, fields_.TimerEnabled);
  SetActionTimer(fields_.TimerEnabled);
  ShowPickerTime(fields_.ActionTime);

  SetWindowTextA(c.VerInfoLabel, ReadFileVersion(RunningModuleFileName()).c_str());
  FitLabelToText(c.VerInfoLabel);
}

void TShutDownForm::FormShow() { HideApplicationWindow(); }

void TShutDownForm::AppMinimize() { HideApplicationWindow(); }

void TShutDownForm::AppRestore() {
  HideApplicationWindow();
  if (!(ReadUseAlphaBlend() && IsWinXP())) return;
  HWND window = window_.Get();
  SetAlpha(0);
  // No timer and no pause: one step per pass, repainted at once, with the waiting messages
  // handled in between so the program stays responsive during the fade.
  for (int alpha = 0; alpha <= 255; ++alpha) {
    if (application_.Terminated()) break;
    SetAlpha(static_cast<BYTE>(alpha));
    HideApplicationWindow();
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    application_.ProcessMessages();
  }
}

void TShutDownForm::btnHideClick() {
  SaveShownSettings();
  LoadSettings(fields_);
  application_.Minimize();
}

void TShutDownForm::rbLogoffClick() { SaveShownSettings(); }

void TShutDownForm::btnRebootClick() {
  LoadSettings(fields_);
  RunConfiguredAction(fields_, SystemPowerActions());
}

void TShutDownForm::cbTimerEnabledClick() {
  const bool on = IsChecked(controls_.cbTimerEnabled);
  EnableWindow(controls_.DateTimePicker, on);
  SetActionTimer(on);
  StoreTimerEnabled(on, PickerTime());
}

void TShutDownForm::cbForceterminateClick() {
  StoreForceTerminate(IsChecked(controls_.cbForceterminate));
}

void TShutDownForm::rgOptionsClick() { StoreShowOnClick(OptionsIndex()); }

void TShutDownForm::DateTimePickerChange() { StoreTime(PickerTime()); }

void TShutDownForm::ActionTimerTimer() { timedActions_->ScheduleTick(); }

// ---- Tray icon and menu ----------------------------------------------------------------

void TShutDownForm::TrayNotify(LPARAM mouseMessage) {
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDBLCLK:
      LoadSettings(fields_);
      if (fields_.ShowOnClick) {
        PlaceBottomRight(kPlacementBottomGapDoubleClick);
        application_.Restore();
        application_.BringToFront();
        HideApplicationWindow();
      } else {
        RunConfiguredAction(fields_, SystemPowerActions());
      }
      break;
    case WM_RBUTTONDOWN: {
      POINT cursor{};
      GetCursorPos(&cursor);
      // The menu closes when the user clicks elsewhere only if our window is the foreground one.
      SetForegroundWindow(window_.Get());
      TrayPopupMenuPopup();
      if (const auto item = trayMenu_.Track(window_.Get(), cursor)) RunMenuItem(*item);
      break;
    }
    default:
      break;
  }
}

void TShutDownForm::TrayPopupMenuPopup() {
  PowerActions& actions = SystemPowerActions();
  const bool suspendAllowed = actions.SuspendAllowed();
  const bool hibernateAllowed = actions.HibernateAllowed();
  LoadSettings(fields_);
  trayMenu_.Prepare(suspendAllowed, hibernateAllowed, fields_, timedActions_->PendingOneShot());
}

void TShutDownForm::RunMenuItem(TrayMenuItem item) {
  switch (item) {
    case TrayMenuItem::miLogoff: miLogoffClick(); break;
    case TrayMenuItem::miLock: miLockClick(); break;
    case TrayMenuItem::miReboot: miRebootClick(); break;
    case TrayMenuItem::miPoweroff: miPoweroffClick(); break;
    case TrayMenuItem::miShutdown: miShutdownClick(); break;
    case TrayMenuItem::miSuspend: miSuspendClick(); break;
    case TrayMenuItem::miHibernate: miHibernateClick(); break;
    case TrayMenuItem::miForceterminate: miForceterminateClick(); break;
    case TrayMenuItem::miShow: miShowClick(); break;
    case TrayMenuItem::miExit: miExitClick(); break;
    case TrayMenuItem::miRunIn15:
    case TrayMenuItem::miRunIn30:
    case TrayMenuItem::miRunIn60:
    case TrayMenuItem::miRunIn120: timedActions_->StartOneShot(OneShotMinutes(item)); break;
    case TrayMenuItem::miCancelOneShot: timedActions_->CancelOneShot(); break;
    case TrayMenuItem::miWarn: miWarnClick(); break;
    case TrayMenuItem::miRunIn: break;
  }
}

void TShutDownForm::miLogoffClick() { SystemPowerActions().Logoff(trayMenu_.Marks().forceTerminate); }
void TShutDownForm::miLockClick() { SystemPowerActions().Lock(); }
void TShutDownForm::miRebootClick() { SystemPowerActions().Reboot(trayMenu_.Marks().forceTerminate); }
void TShutDownForm::miPoweroffClick() {
  SystemPowerActions().Poweroff(trayMenu_.Marks().forceTerminate);
}
void TShutDownForm::miShutdownClick() {
  SystemPowerActions().Shutdown(trayMenu_.Marks().forceTerminate);
}
void TShutDownForm::miSuspendClick() {
  PowerActions& actions = SystemPowerActions();
  if (actions.SuspendAllowed()) actions.Suspend();
}
void TShutDownForm::miHibernateClick() {
  PowerActions& actions = SystemPowerActions();
  if (actions.HibernateAllowed()) actions.Hibernate();
}

void TShutDownForm::miForceterminateClick() {
  // Every opening of the menu sets this mark from the stored "Terminate" again, so a toggle
  // that only lived in the menu could never reach an action. It is stored like the window's
  // check box instead: the next action from the menu, and the configured action, use it.
  StoreForceTerminate(trayMenu_.ToggleForceTerminate());
}

void TShutDownForm::miWarnClick() {
  // Writes 60 or 0, so a value written by hand (300, say) stays until the toggle is used.
  StoreWarnSeconds(trayMenu_.Marks().warn ? 0 : kWarnSecondsDefault);
}

void TShutDownForm::miShowClick() {
  PlaceBottomRight(kPlacementBottomGap);
  // Start transparent only when the restore below will fade the window in; a window already
  // on screen stays opaque.
  if (ReadUseAlphaBlend() && IsWinXP() && application_.Minimized()) SetAlpha(0);
  application_.Restore();
  application_.BringToFront();
  HideApplicationWindow();
}

void TShutDownForm::miExitClick() { SendMessageA(window_.Get(), WM_CLOSE, 0, 0); }

// ---- Helpers ---------------------------------------------------------------------------

void TShutDownForm::PlaceBottomRight(int bottomGap) {
  RECT outer{};
  GetWindowRect(window_.Get(), &outer);
  const ScreenPoint at = BottomRightPlacement(GetSystemMetrics(SM_CXSCREEN),
                                              GetSystemMetrics(SM_CYSCREEN),
                                              outer.right - outer.left, outer.bottom - outer.top,
                                              bottomGap);
  SetWindowPos(window_.Get(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TShutDownForm::HideApplicationWindow() { ShowWindow(application_.Handle(), SW_HIDE); }

void TShutDownForm::SetAlpha(BYTE alpha) {
  SetLayeredWindowAttributes(window_.Get(), 0, alpha, LWA_ALPHA);
}

void TShutDownForm::SetActionTimer(bool on) {
  if (on && !actionTimerOn_) {
    SetTimer(window_.Get(), kActionTimerId, kActionTimerInterval, nullptr);
  } else if (!on && actionTimerOn_) {
    KillTimer(window_.Get(), kActionTimerId);
  }
  actionTimerOn_ = on;
}

void TShutDownForm::SaveShownSettings() {
  SaveSettings(SelectedActionName(), IsChecked(controls_.cbTimerEnabled), OptionsIndex(),
               PickerTime());
}

bool TShutDownForm::SelectionMoved(HWND button, HWND& selected) {
  // A click on the button already selected changes nothing.
  if (!IsChecked(button) || button == selected) return false;
  selected = button;
  return true;
}

const char* TShutDownForm::SelectedActionName() const {
  const Controls& c = controls_;
  const std::pair<HWND, const char*> buttons[] = {
      {c.rbLogoff, "Logoff"},     {c.rbPoweroff, "Poweroff"}, {c.rbReboot, "Reboot"},
      {c.rbShutdown, "Shutdown"}, {c.rbSuspend, "Suspend"},   {c.rbLock, "Lock"},
      {c.rbHibernate, "Hibernate"},
  };
  for (const auto& [button, name] : buttons) {
    if (IsChecked(button)) return name;
  }
  return "Shutdown";
}

int TShutDownForm::OptionsIndex() const { return IsChecked(controls_.rgOptionsAction) ? 1 : 0; }

double TShutDownForm::PickerTime() const {
  SYSTEMTIME time{};
  if (SendMessageA(controls_.DateTimePicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) !=
      GDT_VALID) {
    return 0.0;
  }
  return DayFractionFromSystemTime(time);
}

void TShutDownForm::ShowPickerTime(double dayFraction) {
  SYSTEMTIME today{};
  GetLocalTime(&today);
  SYSTEMTIME time = SystemTimeWithDayFraction(today, dayFraction);
  SendMessageA(controls_.DateTimePicker, DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&time));
}

bool TShutDownForm::IsChecked(HWND control) const {
  return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TShutDownForm::SetChecked(HWND control, bool checked) {
  SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
