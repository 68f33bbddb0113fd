// Power actions and capability probes of Duskwatch. Free functions, no state between calls;
// each action writes its own event log entry and reports success only through its result.
#pragma once

#include <cstdint>
#include <optional>

// Operating-system version probes; each asks the system afresh.
bool IsWinXP();
bool IsWin2000();
bool IsWinNT();
bool IsWin9x();

// What powrprof.dll answers; false when it cannot be asked.
bool SuspendAllowed();
bool HibernateAllowed();

// Whether the active power plan lets an application's timer wake the machine on the current
// power source ("Allow wake timers" is Enable), as the timed sleep reads it before it arms its
// timer; nothing when it cannot be asked (no power plans before Vista, a function missing or
// failing, the power source unknown).
std::optional<bool> WakeTimersAllowed();

// Session and power actions. True when the system call was made and accepted.
bool DoLogoff(bool force);
bool DoPoweroff(bool force);
bool DoReboot(bool force);
bool DoShutdown(bool force);
bool DoLock();
bool DoSuspend(bool disableWakeEvents);
bool DoHibernate(bool disableWakeEvents);

// Arm the wake-up timer for `seconds` from now, then sleep. True when the timer was armed.
// When the active power plan does not let the timer wake the machine ("Allow wake timers"
// not Enable for the current power source), nothing is armed and nothing sleeps: false.
bool SuspendWithWakeup(int32_t seconds, bool disableWakeEvents);
bool HibernateWithWakeup(int32_t seconds, bool disableWakeEvents);

// Whether the active power plan's "Allow wake timers" lets a program's timer wake the machine
// on the current power source, asked afresh; nullopt when it cannot be asked (no power plans
// before Vista, a function missing or failing, the power source unknown).
std::optional<bool> PowerPlanAllowsWakeTimers();
