#include "tray/configured_action.h"

#include <windows.h>

#include "power/power.h"

namespace {

class SystemActions final : public PowerActions {
 public:
  bool Logoff(bool force) override { return DoLogoff(force); }
  bool Poweroff(bool force) override { return DoPoweroff(force); }
  bool Reboot(bool force) override { return DoReboot(force); }
  bool Shutdown(bool force) override { return DoShutdown(force); }
  bool Lock() override { return DoLock(); }
  // Wake events stay enabled: the tray never asks for a deeper sleep than the user's settings.
  bool Suspend() override { return DoSuspend(false); }
  bool Hibernate() override { return DoHibernate(false); }
  bool SuspendAllowed() override { return ::SuspendAllowed(); }
  bool HibernateAllowed() override { return ::HibernateAllowed(); }
};

class LocalClock final : public Clock {
 public:
  TimeOfDay Now() const override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return TimeOfDay{st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }
  int64_t Seconds() const override {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100-nanosecond intervals since 1601.
    const uint64_t ticks = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000);
  }
};

// The stored action names and what each runs. Suspend and hibernate run only where the
// system says they can, never forced and never with a wake-up timer.
struct ActionRow {
  const char* name;
  void (*run)(PowerActions& actions, bool force);
};

const ActionRow kActionRows[] = {
    {"Logoff", [](PowerActions& a, bool force) { a.Logoff(force); }},
    {"Poweroff", [](PowerActions& a, bool force) { a.Poweroff(force); }},
    {"Reboot", [](PowerActions& a, bool force) { a.Reboot(force); }},
    {"Shutdown", [](PowerActions& a, bool force) { a.Shutdown(force); }},
    {"Suspend", [](PowerActions& a, bool) { if (a.SuspendAllowed()) a.Suspend(); }},
    {"Hibernate", [](PowerActions& a, bool) { if (a.HibernateAllowed()) a.Hibernate(); }},
    {"Lock", [](PowerActions& a, bool) { a.Lock(); }},
};

}  // namespace

PowerActions& SystemPowerActions() {
  static SystemActions actions;
  return actions;
}

const Clock& SystemClock() {
  static const LocalClock clock;
  return clock;
}

void RunConfiguredAction(const SettingsFields& fields, PowerActions& actions) {
  // Exact comparison: same length, same bytes; "reboot" or "" match nothing.
  for (const ActionRow& row : kActionRows) {
    if (fields.ConfiguredAction == row.name) {
      row.run(actions, fields.ForceTerminate);
      return;
    }
  }
}

void ActionTimerTimer(const SettingsFields& fields, const Clock& clock, PowerActions& actions) {
  TimeOfDay now = clock.Now();
  TimeOfDay due = SplitTimeOfDay(fields.ActionTime);
  // Only hour and minute count: every tick inside the due minute runs again, and a minute
  // that comes twice (the clock set back) runs twice. "Lock" locks here too, as it does for
  // the tray double-click and "Do now".
  if (now.hour == due.hour && now.minute == due.minute) RunConfiguredAction(fields, actions);
}
