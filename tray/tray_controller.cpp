#include "tray/tray_controller.h"

#include "core/setting_change.h"
#include "core/settings_values.h"
#include "power/wake_timers.h"
#include "resources/settings_window_layout.h"
#include "tray/machine_state_win32.h"
#include "tray/owned_window_proc.h"

namespace {

constexpr char kTrayWindowClass[] = "DuskwatchTray";
// The settings window is made this long after the icon was added, once the shell has drawn
// the icon and the program is idle, unless the user asks for it sooner.
constexpr UINT_PTR kMakeSettingsTimerId = 3;
constexpr UINT kMakeSettingsDelay = 2000;

}  // namespace

TrayController::TrayController(Application& application, SettingsStore& store,
                               PowerActions& actions, const Clock& clock, MachineState& machine)
    : application_(application), actions_(actions), settings_(store) {
  // Never shown: it only receives the icon's messages, the shell's broadcasts (a top-level
  // window, so "TaskbarCreated" reaches it) and the timers.
  window_.Reset(application.CreateOwnedWindow(kTrayWindowClass, OwnedWindowProc<TrayController>,
                                              "Duskwatch tray", WS_POPUP, 0, 0, 0, this));
  if (!window_) return;
  // The icon first: nothing else is needed to show it.
  trayIcon_.AddToTray(window_.Get(), application.SmallIcon());
  timed_ = std::make_unique<TimedActionUi>(application, window_.Get(), trayIcon_, settings_, clock,
                                           actions);
  conditions_ = std::make_unique<ConditionsUi>(application, *timed_, settings_, machine,
                                               RunningProgramsWithTitles);
  settings_.SetOnChange([this] { timed_->SettingsChanged(); });
  scripting_ = std::make_unique<TrayScripting>(*timed_, settings_);
  application_.Guard([this] { Start(); });
  SetTimer(window_.Get(), kMakeSettingsTimerId, kMakeSettingsDelay, nullptr);
}

TrayController::~TrayController() {
  // First: a command being answered must not reach what goes next.
  listener_.reset();
  trayIcon_.RemoveFromTray();
  schedulesWindow_.reset();
  settingsWindow_.reset();
  settings_.SetOnChange(nullptr);
  conditions_.reset();
  timed_.reset();
  if (window_) {
    // The members the window procedure uses go before the window does: detach it first.
    SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, 0);
    window_.Reset();
  }
}

void TrayController::Start() {
  const std::optional<std::string> error = settings_.Reload();
  // Never run an action at a time the user did not choose: without a readable time the
  // schedule stays off until the user sets one.
  timed_->SetScheduleOn(settings_.Fields().TimerEnabled && !error);
  // After the icon: a command finds the tray once the user can. Without the pipe (another
  // tray program of this user and session listens already) this one runs without it.
  bool pipeNameTaken = false;
  listener_ = InstanceListener::Start(
      [this](const InstanceRequest& request) {
        return AnswerInstanceRequest(*scripting_, request);
      },
      &pipeNameTaken);
  if (error) application_.ShowException(*error);
  // This is the only tray program of its user and session, so the name is held by another
  // program: said once, at the start, rather than leaving scripts unanswered in silence.
  if (pipeNameTaken) {
    application_.ShowException(
        "Script commands cannot reach Duskwatch: another program holds the name of its pipe");
  }
  conditions_->RestoreKept();
}

LRESULT TrayController::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TRAYNOTIFY:
      if (lParam == WM_LBUTTONDBLCLK) {
        OnDoubleClick();
      } else if (lParam == WM_RBUTTONDOWN) {
        POINT cursor{};
        GetCursorPos(&cursor);
        OpenMenu(cursor);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kMakeSettingsTimerId) {
        KillTimer(window_.Get(), kMakeSettingsTimerId);
        SettingsWindowMade();
        return 0;
      }
      if (timed_ && timed_->OnTimer(wParam)) return 0;
      break;
    case TimedActionUi::kReportsMessage:
      if (timed_) timed_->ShowReports();
      return 0;
    case WM_POWERBROADCAST:
      // Back from sleep: what fell due meanwhile is found, and the wake timers armed anew.
      if (timed_ && (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND)) {
        timed_->ClockMoved();
      }
      // On battery or on mains: the power plan's answer for the wake timers may differ.
      if (timed_ && wParam == PBT_APMPOWERSTATUSCHANGE) timed_->PowerSourceChanged();
      break;
    case WM_TIMECHANGE:
      if (timed_) timed_->ClockMoved();
      return 0;
    case WM_SETTINGCHANGE:
      // A change of the time zone comes as a change of the "intl" settings or with none named;
      // other areas (the environment, the colours) leave the agenda as it is.
      if (timed_ && SettingChangeConcernsTime(reinterpret_cast<const char*>(lParam))) {
        timed_->ClockMoved();
      }
      break;
    case WM_MEASUREITEM:
      if (menu_ && menu_->MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_DRAWITEM:
      if (menu_ && menu_->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    default:
      if (message == TrayIcon::TaskbarCreatedMessage()) {
        // Explorer forgets every notification icon when its taskbar is restarted (after a
        // crash, or a new shell); it then broadcasts "TaskbarCreated" so owners can add theirs.
        trayIcon_.AddAgainAfterTaskbarRestart();
        return 0;
      }
      break;
  }
  return DefWindowProcA(window_.Get(), message, wParam, lParam);
}

void TrayController::OnDoubleClick() {
  const bool timeRead = Reload();
  if (settings_.Fields().ShowOnClick) {
    ShowSettings(kPlacementBottomGapDoubleClick);
  } else if (timeRead) {
    // No action on a half-read file.
    RunConfiguredAction(settings_.Fields(), actions_);
  }
}

void TrayController::OpenMenu(POINT at) {
  const bool suspendAllowed = actions_.SuspendAllowed();
  const bool hibernateAllowed = actions_.HibernateAllowed();
  Reload();
  if (!menu_) menu_ = std::make_unique<TrayMenu>(application_.Instance());
  menu_->Prepare(suspendAllowed, hibernateAllowed, settings_.Fields(), timed_->PendingOneShot(),
                 settings_.Policy());
  conditions_->PrepareMenu(menu_->Conditions());
  if (const std::optional<TrayMenuItem> item = menu_->Track(window_.Get(), at)) Choose(*item);
}

void TrayController::Choose(TrayMenuItem item) {
  const SettingsFields& fields = settings_.Fields();
  if (ActionOfItem(item)) {
    RunActionItem(item, fields.ForceTerminate, actions_);
    return;
  }
  if (const int minutes = OneShotMinutes(item)) {
    timed_->StartOneShot(minutes);
    return;
  }
  switch (item) {
    case TrayMenuItem::ForceTerminate:
      // Stored like the window's check box: the next action, from the menu or timed, uses it.
      settings_.SetForceTerminate(!fields.ForceTerminate);
      break;
    case TrayMenuItem::Warn:
      // Writes 60 or 0, so a value written by hand (300, say) stays until the toggle is used.
      settings_.SetWarnSeconds(fields.WarnSeconds > 0 ? 0 : kWarnSecondsDefault);
      break;
    case TrayMenuItem::CancelOneShot:
      timed_->CancelOneShot();
      break;
    case TrayMenuItem::ShowSettings:
      ShowSettings(kPlacementBottomGap);
      break;
    case TrayMenuItem::Schedules:
      ShowSchedules();
      break;
    case TrayMenuItem::Exit:
      application_.Terminate();
      break;
    case TrayMenuItem::CancelCondition:
      conditions_->Cancel();
      break;
    default:
      if (const std::optional<ConditionChoice> choice = ConditionChoiceOf(item)) {
        conditions_->Choose(*choice);
      }
      break;
  }
}

SettingsWindow& TrayController::SettingsWindowMade() {
  if (!settingsWindow_) {
    settingsWindow_ = std::make_unique<SettingsWindow>(application_, settings_, actions_, *timed_);
  }
  return *settingsWindow_;
}

void TrayController::ShowSettings(int bottomGap) { SettingsWindowMade().Show(bottomGap); }

void TrayController::ShowSchedules() {
  if (!schedulesWindow_) {
    SchedulesWindowHooks hooks;
    hooks.wakeTimersAllowed = WakeTimersCanWake;
    hooks.mainScheduleOn = [this] { return timed_->ScheduleOn(); };
    hooks.mainSwitched = [this](bool on) { timed_->SetScheduleOn(on); };
    hooks.pendingRuns = [this] { return timed_->PendingEntryRuns(); };
    hooks.mainChanged = [this] {
      if (settingsWindow_) settingsWindow_->Refill();
    };
    schedulesWindow_ = std::make_unique<SchedulesWindow>(application_, settings_, std::move(hooks));
  }
  schedulesWindow_->Show();
}

bool TrayController::Reload() {
  const std::optional<std::string> error = settings_.Reload();
  // "Run action at" that a policy fixes follows the policy from one reload to the next.
  const std::optional<bool> policyOn = settings_.Policy().timerEnabled;
  if (policyOn && *policyOn != timed_->ScheduleOn()) timed_->SetScheduleOn(*policyOn && !error);
  if (error) {
    application_.ShowException(*error);
    return false;
  }
  return true;
}
