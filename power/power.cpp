// The power actions and probes of Duskwatch.
//
// powrprof.dll is loaded by name at run time, not imported: NT 4.0 has none, and an import
// would keep the program from starting there. It is deliberately never freed: the probes and
// sleep actions load it again at every call (the tray asks over and over), the loader maps it
// once whatever the reference count, and with no FreeLibrary no looked-up function pointer can
// ever outlive its module. It stays loaded until the process ends.
#include "power/power.h"

#include <optional>

#include "core/power_rules.h"
#include "power/event_log.h"
#include "power/nt_system.h"
#include "power/power_api.h"

namespace {

constexpr char kEventSource[] = "Duskwatch";
constexpr char kErrorText[] = "!!!";
constexpr char kPowrprof[] = "powrprof.dll";
constexpr char kWakeupTimerName[] = "DuskwatchWaitableTimer";

// Message ids of the event message table.
constexpr uint32_t kEventShutdown = 1;
constexpr uint32_t kEventLogoff = 2;
constexpr uint32_t kEventPoweroff = 3;
constexpr uint32_t kEventReboot = 4;
constexpr uint32_t kEventSuspend = 5;
constexpr uint32_t kEventHibernate = 6;
constexpr uint32_t kEventLocked = 9;
constexpr uint32_t kEventNoSuspend = 101;
constexpr uint32_t kEventNoHibernate = 102;
constexpr uint32_t kEventNoWakeup = 103;

void WriteSuccessEntry(PowerApi& api, uint32_t id) {
  WriteEventLogEntry(kEventSource, api.ExecutablePath(), kEventTypeSuccess, id, api.DateTimeText());
}

void WriteErrorEntry(PowerApi& api, uint32_t id) {
  WriteEventLogEntry(kEventSource, api.ExecutablePath(), kEventTypeError, id, kErrorText);
}

HMODULE LoadPowrprof(PowerApi& api) {
  const HMODULE module = api.LoadLibraryA(kPowrprof);
  return IsLoadedModuleHandle(reinterpret_cast<uintptr_t>(module)) ? module : nullptr;
}

// Windows 9x and every NT version from Windows 2000 on (not only 2000 and XP: later versions
// suspend and hibernate too); see MayAskPowrprof.
bool AskPowrprof(const char* probe) {
  PowerApi& api = CurrentPowerApi();
  if (!MayAskPowrprof(api.GetVersionExA())) return false;
  const HMODULE powrprof = LoadPowrprof(api);
  if (powrprof == nullptr) return false;
  return api.CallPowerProbe(powrprof, probe).value_or(false);
}

// Values of the power plan's "Allow wake timers" setting (GUID_ALLOW_RTC_WAKE in the sleep
// subgroup).
constexpr DWORD kWakeTimersDisable = 0;
constexpr DWORD kWakeTimersEnable = 1;
constexpr DWORD kWakeTimersImportantOnly = 2;  // only the system's own timers; ours is not one

// Whether the setting lets an application's timer wake the machine; nullopt for a value this
// program does not know.
std::optional<bool> WakeTimersSettingWakes(DWORD value) {
  if (value == kWakeTimersEnable) return true;
  if (value == kWakeTimersDisable || value == kWakeTimersImportantOnly) return false;
  return std::nullopt;
}

// What the active power plan's "Allow wake timers" says for the current power source, asked
// afresh at every call; nullopt when it cannot be asked (no power plans before Vista, a
// function missing or failing, the power source unknown).
std::optional<bool> PowerPlanLetsTimersWake(PowerApi& api) {
  if (!MayAskPowrprof(api.GetVersionExA())) return std::nullopt;
  const HMODULE powrprof = LoadPowrprof(api);
  if (powrprof == nullptr) return std::nullopt;
  // The scheme is asked for first and the setting read only when that worked: Wine's
  // PowerGetActiveScheme fails cleanly, while its read functions are exported stubs that end
  // the process when called.
  GUID* scheme = nullptr;
  if (api.CallPowerGetActiveScheme(powrprof, &scheme) != DWORD{ERROR_SUCCESS}) return std::nullopt;
  const UniqueLocalMemory schemeOwner(api, scheme);
  if (scheme == nullptr) return std::nullopt;
  const std::optional<BYTE> line = api.GetSystemPowerStatus();
  if (line != BYTE{AC_LINE_ONLINE} && line != BYTE{AC_LINE_OFFLINE}) return std::nullopt;
  const char* read =
      line == BYTE{AC_LINE_ONLINE} ? "PowerReadACValueIndex" : "PowerReadDCValueIndex";
  DWORD value = 0;
  if (api.CallPowerReadValueIndex(powrprof, read, scheme, &GUID_SLEEP_SUBGROUP,
                                  &GUID_ALLOW_RTC_WAKE, &value) != DWORD{ERROR_SUCCESS}) {
    return std::nullopt;
  }
  return WakeTimersSettingWakes(value);
}

// The differences between the suspend and the hibernate flavour of an action.
struct SleepKind {
  bool hibernate;
  bool (*allowed)();
  uint32_t doneEvent;
  uint32_t unsupportedEvent;
};
const SleepKind kSuspend{false, &SuspendAllowed, kEventSuspend, kEventNoSuspend};
const SleepKind kHibernate{true, &HibernateAllowed, kEventHibernate, kEventNoHibernate};

bool ExitSession(ExitAction action, bool force, uint32_t event) {
  PowerApi& api = CurrentPowerApi();
  bool result = false;
  if (EnableShutdownPrivilege()) {
    result = api.ExitWindowsEx(ExitWindowsFlags(action, force), kExitWindowsReason);
  }
  // Written whatever happened, after ExitWindowsEx returned.
  WriteSuccessEntry(api, event);
  return result;
}

bool SleepNow(const SleepKind& kind, bool disableWakeEvents) {
  PowerApi& api = CurrentPowerApi();
  if (!kind.allowed()) {
    WriteErrorEntry(api, kind.unsupportedEvent);
    return false;
  }
  const HMODULE powrprof = LoadPowrprof(api);
  if (powrprof == nullptr) return false;
  // Returns only after the system has resumed (or refused), so the entry carries that time.
  const bool result =
      api.CallSetSuspendState(powrprof, kind.hibernate, false, disableWakeEvents).value_or(false);
  WriteSuccessEntry(api, kind.doneEvent);
  return result;
}

bool SleepWithWakeup(const SleepKind& kind, int32_t seconds, bool disableWakeEvents) {
  PowerApi& api = CurrentPowerApi();
  // SetWaitableTimer succeeds whatever the plan says; a plan that ignores our timer would turn
  // the sleep into one that never ends by itself, so that counts as a timer not armed.
  const std::optional<bool> planWakes = PowerPlanLetsTimersWake(api);
  if (planWakes.has_value() && !*planWakes) {
    WriteErrorEntry(api, kEventNoWakeup);
    return false;
  }
  const int64_t dueTime = WakeupDueTime(seconds);
  // Not checked on its own: a timer that was not created cannot be armed either.
  const UniqueApiHandle timer(api, api.CreateWaitableTimerA(false, kWakeupTimerName));
  // resume = true: the expiry wakes the machine. The timer is never waited on.
  if (!api.SetWaitableTimer(timer.Get(), dueTime, 0, true)) {
    WriteErrorEntry(api, kEventNoWakeup);
    return false;
  }
  // Written now: after the sleep the time would be wrong.
  WriteSuccessEntry(api, kind.doneEvent);
  if (!kind.allowed()) {
    WriteErrorEntry(api, kind.unsupportedEvent);
  } else if (const HMODULE powrprof = LoadPowrprof(api)) {
    api.CallSetSuspendState(powrprof, kind.hibernate, false, disableWakeEvents);
  }
  return true;  // the timer was armed; the timer handle is closed on return
}

}  // namespace

bool IsWinXP() { return IsWinXPVersion(CurrentPowerApi().GetVersionExA()); }
bool IsWin2000() { return IsWin2000Version(CurrentPowerApi().GetVersionExA()); }
bool IsWinNT() { return IsWinNTVersion(CurrentPowerApi().GetVersionExA()); }
bool IsWin9x() { return IsWin9xVersion(CurrentPowerApi().GetVersionExA()); }

bool SuspendAllowed() { return AskPowrprof("IsPwrSuspendAllowed"); }
std::optional<bool> WakeTimersAllowed() { return PowerPlanLetsTimersWake(CurrentPowerApi()); }
bool HibernateAllowed() { return AskPowrprof("IsPwrHibernateAllowed"); }

bool DoLogoff(bool force) { return ExitSession(ExitAction::Logoff, force, kEventLogoff); }
bool DoPoweroff(bool force) { return ExitSession(ExitAction::Poweroff, force, kEventPoweroff); }
bool DoReboot(bool force) { return ExitSession(ExitAction::Reboot, force, kEventReboot); }
bool DoShutdown(bool force) { return ExitSession(ExitAction::Shutdown, force, kEventShutdown); }

bool DoLock() {
  PowerApi& api = CurrentPowerApi();
  const bool result = IsWinNT() && api.LockWorkStation();
  WriteSuccessEntry(api, kEventLocked);
  return result;
}

bool DoSuspend(bool disableWakeEvents) { return SleepNow(kSuspend, disableWakeEvents); }
bool DoHibernate(bool disableWakeEvents) { return SleepNow(kHibernate, disableWakeEvents); }

bool SuspendWithWakeup(int32_t seconds, bool disableWakeEvents) {
  return SleepWithWakeup(kSuspend, seconds, disableWakeEvents);
}
bool HibernateWithWakeup(int32_t seconds, bool disableWakeEvents) {
  return SleepWithWakeup(kHibernate, seconds, disableWakeEvents);
}

std::optional<bool> PowerPlanAllowsWakeTimers() {
  return PowerPlanLetsTimersWake(CurrentPowerApi());
}
