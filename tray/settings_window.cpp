#include "tray/settings_window.h"

#include <commctrl.h>

#include <string>

#include "core/window_choices.h"
#include "platform/locale_time.h"
#include "platform/system_time.h"
#include "resources/resource_ids.h"
#include "resources/settings_window_layout.h"
#include "tray/configured_action.h"
#include "tray/control_table.h"
#include "tray/owned_window_proc.h"
#include "tray/version_label.h"
#include "tray/window_placement.h"

namespace {

constexpr char kSettingsWindowClass[] = "DuskwatchSettings";
constexpr COLORREF kNavy = RGB(0, 0, 128);

// The action radio buttons and the action each one stands for.
struct ActionButton {
  PowerAction action;
  int id;
};
constexpr ActionButton kActionButtons[] = {
    {PowerAction::Logoff, kIdLogoff},   {PowerAction::Poweroff, kIdPoweroff},
    {PowerAction::Reboot, kIdReboot},   {PowerAction::Shutdown, kIdShutdown},
    {PowerAction::Suspend, kIdSuspend}, {PowerAction::Hibernate, kIdHibernate},
    {PowerAction::Lock, kIdLock},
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
  font.lfHeight = -ScaleForDpi(kSettingsFontHeight, dpi);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // Windows maps "MS Sans Serif" to a scalable face on every version since 2000; under Wine
  // it is a bitmap font that only has an 8-point size, which is the size the layout is for.
  lstrcpynA(font.lfFaceName, kSettingsFontFace, LF_FACESIZE);
  return UniqueFont(CreateFontIndirectA(&font));
}

}  // namespace

SettingsWindow::SettingsWindow(Application& application, Settings& settings, PowerActions& actions,
                               TimedActionUi& timed)
    : application_(application),
      settings_(settings),
      actions_(actions),
      timed_(timed),
      dpi_(ScreenDpi()) {
  // The classes of the time picker and the hints, registered on first use.
  RegisterCommonControls(ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                         ICC_TAB_CLASSES);
  font_ = MakeFont(dpi_, FW_NORMAL);
  boldFont_ = MakeFont(dpi_, FW_BOLD);
  const int logoSize = ScaleForDpi(kLogo.width, dpi_);
  logo_.Reset(static_cast<HICON>(LoadImageA(application.Instance(), MAKEINTRESOURCEA(IDI_LOGO),
                                            IMAGE_ICON, logoSize, logoSize, 0)));

  // Fixed single border with the system menu only; owned by the hidden application window,
  // which keeps it off the taskbar. Layered for the fade-in, opaque from the start. No
  // WS_CLIPCHILDREN: group boxes leave their inside to the window's own background.
  HWND window = application.CreateOwnedWindow(
      kSettingsWindowClass, OwnedWindowProc<SettingsWindow>, "Duskwatch",
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, WS_EX_LAYERED | WS_EX_CONTROLPARENT,
      ScaleForDpi(kSettingsClientWidth, dpi_), ScaleForDpi(kSettingsClientHeight, dpi_), this);
  window_.Reset(window);
  if (!window) return;
  SetAlpha(255);
  CreateControls();
  FillControls();
  application_.SetMainWindow(window);
  application_.SetOnMinimize([this] { OnMinimize(); });
  application_.SetOnRestore([this] { OnRestore(); });
}

SettingsWindow::~SettingsWindow() {
  if (!window_) return;
  application_.SetOnMinimize(nullptr);
  application_.SetOnRestore(nullptr);
  application_.SetMainWindow(nullptr);
  // The members the window procedure uses go before the window does: detach it first.
  SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
  window_.Reset();
}

void SettingsWindow::CreateControls() {
  HWND parent = window_.Get();
  ControlTableLook look;
  look.dpi = dpi_;
  look.font = font_.Get();
  look.boldFont = boldFont_.Get();
  look.icon = logo_.Get();
  // Hints show only inside the action group, over the buttons that have one.
  look.hints = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                               application_.Instance(), nullptr);
  CreateControlTable(parent, application_.Instance(), kSettingsControls, look);

  // The picker shows the region's time without its seconds (hours, minutes, AM/PM): the long
  // format does not fit, and hour and minute are all the schedule compares.
  const std::string picture = ShortTimePicture(UserTimeRules().format);
  SendMessageA(Item(kIdTimePicker), DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(picture.c_str()));

  const HWND version = Item(kIdVersion);
  SetWindowTextA(version, ReadFileVersion(RunningModuleFileName()).c_str());
  FitLabelToText(version);
}

void SettingsWindow::FillControls() {
  ScopedFlag filling(filling_);
  const SettingsFields& fields = settings_.Fields();
  ShowDoubleClickShows(fields.ShowOnClick);
  const ActionAvailability availability{actions_.IsWinNT(), actions_.SuspendAllowed(),
                                        actions_.HibernateAllowed()};
  // What a policy fixes is shown as it is, greyed: the user sees it and cannot change it.
  const PolicySettings& policy = settings_.Policy();
  for (const ActionButton& button : kActionButtons) {
    EnableWindow(Item(button.id), !policy.action && IsActionAvailable(button.action, availability));
  }
  SelectActionButton(ActionButtonFor(fields.ConfiguredAction, availability));
  SetChecked(Item(kIdForceTerminate), fields.ForceTerminate);
  EnableWindow(Item(kIdForceTerminate), !policy.terminate);
  const bool scheduleOn = timed_.ScheduleOn();
  SetChecked(Item(kIdRunActionAt), scheduleOn);
  EnableWindow(Item(kIdRunActionAt), !policy.timerEnabled);
  EnableWindow(Item(kIdTimePicker), scheduleOn && !policy.hour);
  // Never a time the user did not choose: without one the picker keeps its design time.
  ShowPickerTime(settings_.TimeKnown() ? fields.ActionTime
                                       : TimeOfDayToFraction(TimeOfDay{kDesignPickerHour,
                                                                       kDesignPickerMinute, 0, 0}));
}

void SettingsWindow::Show(int bottomGap) {
  MoveToBottomRight(window_.Get(), PrimaryScreenArea(), kPlacementRightGap, bottomGap);
  // Start transparent only when the restore below will fade the window in; a window already
  // on screen stays opaque.
  if (application_.Minimized() && FadeInWanted()) SetAlpha(0);
  application_.Restore();
  application_.BringToFront();
  HideApplicationWindow();
}

// ---- Window procedure ------------------------------------------------------------------

LRESULT SettingsWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_.Get();
  switch (message) {
    case WM_COMMAND:
      if (!filling_ && lParam) OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!filling_ && header->idFrom == kIdTimePicker && header->code == DTN_DATETIMECHANGE) {
        ChangeTime();
      }
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wParam) HideApplicationWindow();
      break;
    case WM_CTLCOLORSTATIC: {
      const HWND control = reinterpret_cast<HWND>(lParam);
      if (control == Item(kIdProgramName) || control == Item(kIdVersion)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kNavy);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        focus_.Keep(window);
      } else {
        focus_.Restore(Item(kIdDoNow));
      }
      return 0;
    case WM_CLOSE:
      // The close button ends the program; there is no close-to-tray.
      application_.Terminate();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void SettingsWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  const HWND control = Item(id);
  switch (id) {
    case kIdDoNow:
      DoNow();
      break;
    case kIdHide:
      HideToTray();
      break;
    case kIdForceTerminate:
      SwitchForceTerminate();
      break;
    case kIdRunActionAt:
      SwitchSchedule();
      break;
    case kIdDoubleClickShows:
    case kIdDoubleClickActs:
      if (SelectionMoved(control, selectedOption_)) ChooseDoubleClickOption();
      break;
    default:
      if (IsActionButton(id) && SelectionMoved(control, selectedAction_)) ChooseAction();
      break;
  }
}

// ---- The user's doings -----------------------------------------------------------------

void SettingsWindow::DoNow() {
  settings_.ReloadOrThrow();
  RunConfiguredAction(settings_.Fields(), actions_);
}

void SettingsWindow::HideToTray() {
  SaveShownChoices();
  settings_.ReloadOrThrow();
  application_.Minimize();
}

void SettingsWindow::ChooseAction() { SaveShownChoices(); }

void SettingsWindow::SwitchSchedule() {
  const bool on = IsChecked(Item(kIdRunActionAt));
  EnableWindow(Item(kIdTimePicker), on && !settings_.Policy().hour);
  timed_.SetScheduleOn(on);
  settings_.SetTimerEnabled(on, PickerTime());
}

void SettingsWindow::SwitchForceTerminate() {
  settings_.SetForceTerminate(IsChecked(Item(kIdForceTerminate)));
}

void SettingsWindow::ChooseDoubleClickOption() { settings_.SetShowOnClick(DoubleClickShows()); }

void SettingsWindow::ChangeTime() { settings_.SetTime(PickerTime()); }

void SettingsWindow::OnMinimize() { HideApplicationWindow(); }

void SettingsWindow::OnRestore() {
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

// ---- Helpers ---------------------------------------------------------------------------

bool SettingsWindow::FadeInWanted() {
  return FadesIn(settings_.ReloadUseAlphaBlend(), actions_.IsWinXP());
}

void SettingsWindow::HideApplicationWindow() { ShowWindow(application_.Handle(), SW_HIDE); }

void SettingsWindow::SetAlpha(BYTE alpha) {
  SetLayeredWindowAttributes(window_.Get(), 0, alpha, LWA_ALPHA);
}

void SettingsWindow::SaveShownChoices() {
  settings_.SaveChoices(SelectedActionName(), IsChecked(Item(kIdRunActionAt)), DoubleClickShows(),
                        PickerTime());
}

bool SettingsWindow::SelectionMoved(HWND button, HWND& selected) {
  // A click on the button already selected changes nothing.
  if (!IsChecked(button) || button == selected) return false;
  selected = button;
  return true;
}

const char* SettingsWindow::SelectedActionName() const {
  for (const ActionButton& button : kActionButtons) {
    if (IsChecked(Item(button.id))) return ActionName(button.action);
  }
  return ActionName(PowerAction::Shutdown);
}

void SettingsWindow::SelectActionButton(PowerAction action) {
  for (const ActionButton& button : kActionButtons) {
    SetChecked(Item(button.id), button.action == action);
    if (button.action == action) selectedAction_ = Item(button.id);
  }
}

void SettingsWindow::ShowDoubleClickShows(bool shows) {
  SetChecked(Item(kIdDoubleClickShows), shows);
  SetChecked(Item(kIdDoubleClickActs), !shows);
  selectedOption_ = Item(shows ? kIdDoubleClickShows : kIdDoubleClickActs);
}

bool SettingsWindow::DoubleClickShows() const { return !IsChecked(Item(kIdDoubleClickActs)); }

double SettingsWindow::PickerTime() const {
  SYSTEMTIME time{};
  if (SendMessageA(Item(kIdTimePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) !=
      GDT_VALID) {
    return 0.0;
  }
  return DayFractionFromSystemTime(time);
}

void SettingsWindow::ShowPickerTime(double dayFraction) {
  SYSTEMTIME today{};
  GetLocalTime(&today);
  SYSTEMTIME time = SystemTimeWithDayFraction(today, dayFraction);
  SendMessageA(Item(kIdTimePicker), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

bool SettingsWindow::IsChecked(HWND control) const {
  return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SettingsWindow::SetChecked(HWND control, bool checked) {
  SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
