// The settings an administrator fixes by policy: values under
// Software\Policies\Duskwatch of the machine (HKLM) and of the user (HKCU), the machine's
// winning value by value. What a value fixes is taken from the policy and never from (or into)
// the settings file; a value that is absent, empty or unreadable fixes nothing, so that a
// mistyped policy leaves the user's own setting in force rather than guessing.
// Portable: no <windows.h>; the registry is read through a look-up function.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/weekdays.h"

// The registry key, below HKLM and HKCU.
inline constexpr const char kPolicyKey[] = "Software\\Policies\\Duskwatch";

// The value names, the settings file's key names where there is one. Group Policy writes the
// numbers as REG_DWORD; an installer writes them as REG_SZ text; both are read.
inline constexpr const char kPolicyAction[] = "Action";            // REG_SZ, "Shutdown" ...
inline constexpr const char kPolicyTime[] = "Time";                // REG_SZ, 24-hour "HH:MM"
inline constexpr const char kPolicyDays[] = "Days";                // REG_SZ, "Mon-Fri"
inline constexpr const char kPolicyTimerEnable[] = "TimerEnable";  // 1: "Run action at" on
inline constexpr const char kPolicyTerminate[] = "Terminate";      // 1: "Force terminate"
inline constexpr const char kPolicyWarnSeconds[] = "WarnSeconds";  // 0: no warning
inline constexpr const char kPolicyNoCancel[] = "NoCancel";  // 1: a policy run can't be stopped

// One value as the registry holds it: text (REG_SZ, REG_EXPAND_SZ) or a number (REG_DWORD).
struct PolicyValue {
  std::optional<std::string> text;
  std::optional<uint32_t> number;
};

// Reads one value by name (machine first, then user); nothing where neither has it.
using PolicyLookup = std::function<std::optional<PolicyValue>(const char* name)>;

// What the policy fixes; an empty member leaves the setting to the user.
struct PolicySettings {
  std::optional<std::string> action;  // one of the seven stored names, as the file spells it
  std::optional<uint16_t> hour, minute;
  std::optional<WeekdaySet> days;
  std::optional<bool> timerEnabled;
  std::optional<bool> terminate;
  std::optional<int> warnSeconds;  // 0, or within kWarnSecondsMin..kWarnSecondsMax
  // Runs of the daily schedule cannot be cancelled or postponed by the user. Only while the
  // policy also fixes the schedule itself (time or "Run action at"): a user's own schedule
  // stays the user's to stop.
  bool noCancel = false;

  bool FixesAnything() const {
    return action || hour || days || timerEnabled || terminate || warnSeconds;
  }
  bool FixesTime() const { return hour.has_value(); }
  bool FixesSchedule() const { return hour.has_value() || timerEnabled.has_value(); }
  bool RunsCannotBeStopped() const { return noCancel && FixesSchedule(); }
};

// Reads every value the policy has; asks `lookup` once for each name above.
PolicySettings ReadPolicySettings(const PolicyLookup& lookup);
