#include "tray/configured_action.h"

#include <windows.h>

#include <optional>

#include "tray/system_time.h"

namespace {

class LocalClock final : public Clock {
 public:
  TimeOfDay Now() const override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TimeOfDayFromSystemTime(now);
  }
};

}  // namespace

const Clock& SystemClock() {
  static const LocalClock clock;
  return clock;
}

void RunConfiguredAction(const SettingsFields& fields, PowerActions& actions) {
  // Exact comparison: same length, same bytes; "reboot" or "" match nothing.
  if (const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction)) {
    RunAction(*action, fields.ForceTerminate, actions);
  }
}

bool ScheduleTickMatches(const TimeOfDay& now, double actionTime) {
  const TimeOfDay due = SplitTimeOfDay(actionTime);
  return now.hour == due.hour && now.minute == due.minute;
}

void ActionTimerTimer(const SettingsFields& fields, const Clock& clock, PowerActions& actions) {
  // Every tick inside the due minute runs again, and a minute that comes twice (the clock
  // set back) runs twice. "Lock" locks here too, as it does for the tray double-click and
  // "Do now".
  if (ScheduleTickMatches(clock.Now(), fields.ActionTime)) RunConfiguredAction(fields, actions);
}
