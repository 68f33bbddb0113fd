// The configured action and the daily schedule's tick.
#pragma once

#include "core/time_text.h"
#include "tray/settings.h"

// The power actions as the tray calls them; a seam so that dispatch can be tested.
class PowerActions {
 public:
  virtual ~PowerActions() = default;
  virtual bool Logoff(bool force) = 0;
  virtual bool Poweroff(bool force) = 0;
  virtual bool Reboot(bool force) = 0;
  virtual bool Shutdown(bool force) = 0;
  virtual bool Lock() = 0;
  virtual bool Suspend() = 0;    // DoSuspend(false)
  virtual bool Hibernate() = 0;  // DoHibernate(false)
  virtual bool SuspendAllowed() = 0;
  virtual bool HibernateAllowed() = 0;
};

// The real actions of the power unit.
PowerActions& SystemPowerActions();

// Runs the action named by fields.ConfiguredAction (exact, case-sensitive) with
// fields.ForceTerminate; suspend and hibernate only when their probe allows.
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

// One tick of the 10-second schedule: runs the configured action when the hour and minute of
// the clock equal those of fields.ActionTime. Reads no file and allocates nothing.
void ActionTimerTimer(const SettingsFields& fields, const Clock& clock, PowerActions& actions);
