#include "tray/configured_action.h"

#include <windows.h>

#include <optional>

#include "platform/system_time.h"

namespace {

class LocalClock final : public Clock {
 public:
  TimeOfDay Now() const override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return TimeOfDayFromSystemTime(now);
  }
  int64_t Seconds() const override {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100-nanosecond intervals since 1601.
    const uint64_t ticks = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000);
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

void RunScheduleTick(const SettingsFields& fields, const Clock& clock, PowerActions& actions) {
  // Every tick inside the due minute runs again, and a minute that comes twice (the clock
  // set back) runs twice. "Lock" locks here too, as it does for the tray double-click and
  // "Do now".
  if (ScheduleTickMatches(clock.Now(), fields.ActionTime)) RunConfiguredAction(fields, actions);
}
