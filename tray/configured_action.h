// The configured action and the daily schedule's tick.
#pragma once

#include "core/power_action.h"
#include "core/time_text.h"
#include "settings/settings.h"

// Runs the action named by fields.ConfiguredAction (exact, case-sensitive) with
// fields.ForceTerminate, by the rules of RunAction; a name that is none of the seven runs
// nothing. Reads no file.
void RunConfiguredAction(const SettingsFields& fields, PowerActions& actions);

// The wall clock; a seam so that the schedule and the timed actions can be driven in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day: hour, minute, second, millisecond.
  virtual TimeOfDay Now() const = 0;
  // Whole seconds of the system clock (UTC): they run on across midnight, through changes of
  // daylight saving time and through sleep, and jump when the clock is set.
  virtual int64_t Seconds() const = 0;
};
const Clock& SystemClock();

// The schedule's decision at a tick: the hour and minute of `now` equal those of
// `actionTime` (a fraction of a day). Seconds and milliseconds do not count.
bool ScheduleTickMatches(const TimeOfDay& now, double actionTime);

// One tick of the 10-second schedule: runs the configured action when the tick matches
// fields.ActionTime. Reads no file and allocates nothing.
void RunScheduleTick(const SettingsFields& fields, const Clock& clock, PowerActions& actions);
