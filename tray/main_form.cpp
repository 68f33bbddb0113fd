#include "tray/main_form.h"

#include <commctrl.h>

#include <string>

#include "core/timed_action_plan.h"
#include "core/window_choices.h"
#include "resources/main_form_layout.h"
#include "resources/resource_ids.h"
#include "tray/configured_action.h"
#include "tray/locale_time.h"
#include "tray/owned_window_proc.h"
#include "tray/system_time.h"
#include "tray/version_label.h"
#include "tray/window_placement.h"

namespace {

constexpr char kFormClass[] = "TShutDownForm";
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr UINT_PTR kActionTimerId = 1;
constexpr UINT kActionTimerInterval = 10000;

// The action radio buttons and the action each one stands for.
struct ActionButton {
  PowerAction action;
  int id;
};
constexpr ActionButton kActionButtons[] = {
    {PowerAction::Logoff, kIdRbLogoff},   {PowerAction::Poweroff, kIdRbPoweroff},
    {PowerAction::Reboot, kIdRbReboot},   {PowerAction::Shutdown, kIdRbShutdown},
    {PowerAction::Suspend, kIdRbSuspend}, {PowerAction::Hibernate, kIdRbHibernate},
    {PowerAction::Lock, kIdRbLock},
};

bool IsActionButton(int id) {
  for (const ActionButton& button : kActionButtons) {
    if (button.id == id) return true;
  }
  return false;
}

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
  font.lfHeight = -ScaleForDpi(kFormFontHeight, dpi);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // Windows maps "MS Sans Serif" to a scalable face on every version since 2000; under Wine
  // it is a bitmap font that only has an 8-point size, which is the size the layout is for.
  lstrcpynA(font.lfFaceName, kFormFontFace, LF_FACESIZE);
  return UniqueFont(CreateFontIndirectA(&font));
}

// Window class and styles of a kind of control. WS_GROUP starts each group, so an auto radio
// button unchecks only its own group, and the dialog manager tabs to its first control.
const char* ControlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::TimePicker:
      return DATETIMEPICK_CLASSA;
    case ControlKind::Icon:
    case ControlKind::Label:
      return "STATIC";
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
    case ControlKind::RadioButton:
      break;
  }
  return "BUTTON";
}

DWORD ControlStyle(const ControlEntry& entry) {
  DWORD style = WS_CHILD | WS_VISIBLE | (entry.startsGroup ? WS_GROUP : 0);
  switch (entry.kind) {
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON | WS_TABSTOP;
    case ControlKind::CheckBox:
      return style | BS_AUTOCHECKBOX | WS_TABSTOP;
    case ControlKind::GroupBox:
      return style | BS_GROUPBOX;
    case ControlKind::RadioButton:
      return style | BS_AUTORADIOBUTTON | (entry.startsGroup ? WS_TABSTOP : 0);
    case ControlKind::TimePicker:
      return style | DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP;
    case ControlKind::Icon:
      return style | SS_ICON | SS_CENTERIMAGE;
    case ControlKind::Label:
      return style | SS_LEFT | SS_NOPREFIX;
  }
  return style;
}

// Resizes a label to the extent of its text in its font.
void FitLabelToText(HWND label) {
  char text[256] = {};
  const int length = GetWindowTextA(label, text, sizeof text);
  SIZE extent{};
  TEXTMETRICA metrics{};
  {
    const WindowDC dc(label);
    const SelectedObject font(dc.Get(),
                              reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32A(dc.Get(), text, length, &extent);
    GetTextMetricsA(dc.Get(), &metrics);
  }
  SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TShutDownForm::TShutDownForm(Application& application, PowerActions& actions)
    : application_(application),
      actions_(actions),
      dpi_(ScreenDpi()),
      trayMenu_(application.Instance()) {
  font_ = MakeFont(dpi_, FW_NORMAL);
  boldFont_ = MakeFont(dpi_, FW_BOLD);
  const int logoSize = ScaleForDpi(kPowerLogo.width, dpi_);
  logo_.Reset(static_cast<HICON>(LoadImageA(application.Instance(), MAKEINTRESOURCEA(IDI_LOGO),
                                            IMAGE_ICON, logoSize, logoSize, 0)));

  // Fixed single border with the system menu only; owned by the hidden application window,
  // which keeps it off the taskbar. Layered for the fade-in, opaque from the start. No
  // WS_CLIPCHILDREN: group boxes leave their inside to the window's own background.
  HWND window = application.CreateOwnedWindow(
      kFormClass, OwnedWindowProc<TShutDownForm>, "Duskwatch",
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_LAYERED | WS_EX_CONTROLPARENT,
      ScaleForDpi(kFormClientWidth, dpi_), ScaleForDpi(kFormClientHeight, dpi_), this);
  window_.Reset(window);
  if (!window) return;
  SetAlpha(255);
  CreateControls();
  timedActions_ =
      std::make_unique<TimedActionUi>(application_, window, trayIcon_, fields_, SystemClock(),
                                      actions_, [this] { return actionTimerOn_; });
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
  hints_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, instance, nullptr);
  for (const ControlEntry& entry : kMainFormControls) {
    const LayoutRect at = ScaleLayout(entry.place, dpi_, entry.origin ? entry.origin->left : 0,
                                      entry.origin ? entry.origin->top : 0);
    HWND control =
        CreateWindowExA(0, ControlClass(entry.kind), entry.caption, ControlStyle(entry), at.left,
                        at.top, at.width, at.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
    const UniqueFont& font = entry.bold ? boldFont_ : font_;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    if (entry.kind == ControlKind::Icon) {
      SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(logo_.Get()), 0);
    }
    if (entry.kind == ControlKind::Label) FitLabelToText(control);
    if (entry.hint) {
      // Hints show only inside the action group, over the buttons that have one.
      // The first version of the record: the common controls of Windows 2000 reject a tool
      // registered with the size of a newer one, and then no hint ever shows.
      TTTOOLINFOA tool{};
      tool.cbSize = TTTOOLINFOA_V1_SIZE;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = parent;
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      tool.lpszText = const_cast<char*>(entry.hint);
      SendMessageA(hints_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }

  // The picker shows the region's time without its seconds (hours, minutes, AM/PM): the long
  // format does not fit, and hour and minute are all the schedule compares.
  const std::string picture = ShortTimePicture(UserTimeRules().format);
  SendMessageA(Item(kIdDateTimePicker), DTM_SETFORMATA, 0,
               reinterpret_cast<LPARAM>(picture.c_str()));

  // Design state: "Shutdown", "Show this window", the design time, schedule off.
  SelectActionButton(PowerAction::Shutdown);
  ShowOptionsIndex(0);
  {
    ScopedFlag filling(filling_);
    ShowPickerTime(TimeOfDayToFraction(TimeOfDay{kDesignPickerHour, kDesignPickerMinute, 0, 0}));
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
      if (control == Item(kIdDuskwatch) || control == Item(kIdVerInfoLabel)) {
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
        SetFocus(lastFocus_ && IsWindowEnabled(lastFocus_) ? lastFocus_ : Item(kIdBtnReboot));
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
  const HWND control = Item(id);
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
    default:
      if (IsActionButton(id) && SelectionMoved(control, selectedAction_)) rbLogoffClick();
      break;
  }
}

// ---- Form events -----------------------------------------------------------------------

void TShutDownForm::FormCreate() {
  application_.SetOnMinimize([this] { AppMinimize(); });
  application_.SetOnRestore([this] { AppRestore(); });
  trayIcon_.AddToTray(window_.Get(), application_.SmallIcon());
  PlaceBottomRight(kPlacementBottomGap);
  // An unreadable time leaves the other four fields read: the controls show them, so that a
  // later write from the window keeps the user's choices. The box comes once the window is
  // filled.
  std::string timeError;
  try {
    LoadSettings(fields_);
  } catch (const SettingsError& error) {
    timeError = error.what();
  }
  const bool timeRead = timeError.empty();
  FillControls(timeRead);

  const HWND version = Item(kIdVerInfoLabel);
  SetWindowTextA(version, ReadFileVersion(RunningModuleFileName()).c_str());
  FitLabelToText(version);
  if (!timeRead) application_.ShowException(timeError);
}

void TShutDownForm::FillControls(bool timeRead) {
  ScopedFlag filling(filling_);
  ShowOptionsIndex(fields_.ShowOnClick ? 0 : 1);
  const ActionAvailability availability{actions_.IsWinNT(), actions_.SuspendAllowed(),
                                        actions_.HibernateAllowed()};
  for (const ActionButton& button : kActionButtons) {
    EnableWindow(Item(button.id), IsActionAvailable(button.action, availability));
  }
  SelectActionButton(ActionButtonFor(fields_.ConfiguredAction, availability));

  SetChecked(Item(kIdCbForceterminate), fields_.ForceTerminate);
  // Never run an action at a time the user did not choose: without a readable time the
  // schedule stays off and the picker keeps its design time until the user sets one.
  const bool scheduleOn = fields_.TimerEnabled && timeRead;
  SetChecked(Item(kIdCbTimerEnabled), scheduleOn);
  EnableWindow(Item(kIdDateTimePicker), scheduleOn);
  SetActionTimer(scheduleOn);
  if (timeRead) ShowPickerTime(fields_.ActionTime);
}

void TShutDownForm::FormShow() { HideApplicationWindow(); }

void TShutDownForm::AppMinimize() { HideApplicationWindow(); }

void TShutDownForm::AppRestore() {
  HideApplicationWindow();
  if (!FadeInWanted()) return;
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
  RunConfiguredAction(fields_, actions_);
}

void TShutDownForm::cbTimerEnabledClick() {
  const bool on = IsChecked(Item(kIdCbTimerEnabled));
  EnableWindow(Item(kIdDateTimePicker), on);
  SetActionTimer(on);
  StoreTimerEnabled(on, PickerTime());
}

void TShutDownForm::cbForceterminateClick() {
  StoreForceTerminate(IsChecked(Item(kIdCbForceterminate)));
}

void TShutDownForm::rgOptionsClick() { StoreShowOnClick(OptionsIndex()); }

void TShutDownForm::DateTimePickerChange() { StoreTime(PickerTime()); }

void TShutDownForm::ActionTimerTimer() { timedActions_->ScheduleTick(); }

// ---- Tray icon and menu ----------------------------------------------------------------

void TShutDownForm::TrayNotify(LPARAM mouseMessage) {
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDBLCLK: {
      const bool timeRead = ReloadSettings();
      if (fields_.ShowOnClick) {
        PlaceBottomRight(kPlacementBottomGapDoubleClick);
        application_.Restore();
        application_.BringToFront();
        HideApplicationWindow();
      } else if (timeRead) {
        // No action on a half-read file.
        RunConfiguredAction(fields_, actions_);
      }
      break;
    }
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
  const bool suspendAllowed = actions_.SuspendAllowed();
  const bool hibernateAllowed = actions_.HibernateAllowed();
  if (!ReloadSettings()) {
    // The error box took the foreground; the menu closes on a click elsewhere only while our
    // window has it.
    SetForegroundWindow(window_.Get());
  }
  trayMenu_.Prepare(suspendAllowed, hibernateAllowed, fields_, timedActions_->PendingOneShot());
}

void TShutDownForm::RunMenuItem(TrayMenuItem item) {
  switch (item) {
    case TrayMenuItem::miLogoff:
      miLogoffClick();
      break;
    case TrayMenuItem::miLock:
      miLockClick();
      break;
    case TrayMenuItem::miReboot:
      miRebootClick();
      break;
    case TrayMenuItem::miPoweroff:
      miPoweroffClick();
      break;
    case TrayMenuItem::miShutdown:
      miShutdownClick();
      break;
    case TrayMenuItem::miSuspend:
      miSuspendClick();
      break;
    case TrayMenuItem::miHibernate:
      miHibernateClick();
      break;
    case TrayMenuItem::miForceterminate:
      miForceterminateClick();
      break;
    case TrayMenuItem::miShow:
      miShowClick();
      break;
    case TrayMenuItem::miExit:
      miExitClick();
      break;
    case TrayMenuItem::miRunIn15:
    case TrayMenuItem::miRunIn30:
    case TrayMenuItem::miRunIn60:
    case TrayMenuItem::miRunIn120:
      timedActions_->StartOneShot(OneShotMinutes(item));
      break;
    case TrayMenuItem::miCancelOneShot:
      timedActions_->CancelOneShot();
      break;
    case TrayMenuItem::miWarn:
      miWarnClick();
      break;
    case TrayMenuItem::miRunIn:
      break;
  }
}

void TShutDownForm::RunMenuAction(TrayMenuItem item) {
  RunActionItem(item, trayMenu_.Marks(), actions_);
}

void TShutDownForm::miLogoffClick() { RunMenuAction(TrayMenuItem::miLogoff); }
void TShutDownForm::miLockClick() { RunMenuAction(TrayMenuItem::miLock); }
void TShutDownForm::miRebootClick() { RunMenuAction(TrayMenuItem::miReboot); }
void TShutDownForm::miPoweroffClick() { RunMenuAction(TrayMenuItem::miPoweroff); }
void TShutDownForm::miShutdownClick() { RunMenuAction(TrayMenuItem::miShutdown); }
void TShutDownForm::miSuspendClick() { RunMenuAction(TrayMenuItem::miSuspend); }
void TShutDownForm::miHibernateClick() { RunMenuAction(TrayMenuItem::miHibernate); }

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
  if (application_.Minimized() && FadeInWanted()) SetAlpha(0);
  application_.Restore();
  application_.BringToFront();
  HideApplicationWindow();
}

void TShutDownForm::miExitClick() { SendMessageA(window_.Get(), WM_CLOSE, 0, 0); }

// ---- Helpers ---------------------------------------------------------------------------

bool TShutDownForm::ReloadSettings() {
  try {
    LoadSettings(fields_);
    return true;
  } catch (const SettingsError& error) {
    application_.ShowException(error.what());
    return false;
  }
}

bool TShutDownForm::FadeInWanted() { return FadesIn(ReadUseAlphaBlend(), actions_.IsWinXP()); }

void TShutDownForm::PlaceBottomRight(int bottomGap) {
  RECT outer{};
  GetWindowRect(window_.Get(), &outer);
  const ScreenPoint at =
      BottomRightPlacement(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                           outer.right - outer.left, outer.bottom - outer.top, bottomGap);
  SetWindowPos(window_.Get(), nullptr, at.x, at.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  SaveSettings(SelectedActionName(), IsChecked(Item(kIdCbTimerEnabled)), OptionsIndex(),
               PickerTime());
}

bool TShutDownForm::SelectionMoved(HWND button, HWND& selected) {
  // A click on the button already selected changes nothing.
  if (!IsChecked(button) || button == selected) return false;
  selected = button;
  return true;
}

const char* TShutDownForm::SelectedActionName() const {
  for (const ActionButton& button : kActionButtons) {
    if (IsChecked(Item(button.id))) return ActionName(button.action);
  }
  return ActionName(PowerAction::Shutdown);
}

void TShutDownForm::SelectActionButton(PowerAction action) {
  for (const ActionButton& button : kActionButtons) {
    SetChecked(Item(button.id), button.action == action);
    if (button.action == action) selectedAction_ = Item(button.id);
  }
}

void TShutDownForm::ShowOptionsIndex(int index) {
  SetChecked(Item(kIdRgOptionsShow), index == 0);
  SetChecked(Item(kIdRgOptionsAction), index != 0);
  selectedOption_ = Item(index == 0 ? kIdRgOptionsShow : kIdRgOptionsAction);
}

int TShutDownForm::OptionsIndex() const { return IsChecked(Item(kIdRgOptionsAction)) ? 1 : 0; }

double TShutDownForm::PickerTime() const {
  SYSTEMTIME time{};
  if (SendMessageA(Item(kIdDateTimePicker), DTM_GETSYSTEMTIME, 0,
                   reinterpret_cast<LPARAM>(&time)) != GDT_VALID) {
    return 0.0;
  }
  return DayFractionFromSystemTime(time);
}

void TShutDownForm::ShowPickerTime(double dayFraction) {
  SYSTEMTIME today{};
  GetLocalTime(&today);
  SYSTEMTIME time = SystemTimeWithDayFraction(today, dayFraction);
  SendMessageA(Item(kIdDateTimePicker), DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&time));
}

bool TShutDownForm::IsChecked(HWND control) const {
  return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TShutDownForm::SetChecked(HWND control, bool checked) {
  SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
