// The report of /check: from readings of the system, one line per check and an exit code.
// Portable: no <windows.h>; the readings are gathered by the Win32 side, which changes nothing
// while it reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/script_commands.h"

enum class PrivilegeReading {
  Held,       // the token holds SeShutdownPrivilege, so it can be enabled
  Missing,    // the token does not hold it: every exit action is refused
  NotNeeded,  // Windows 9x: no tokens
  Unknown,    // the token could not be read
};

enum class EventSourceReading {
  Registered,      // the source's key exists
  Registrable,     // it does not, and this user may create it
  NotRegistrable,  // it does not, and this user may not create it
  NoEventLog,      // Windows 9x
};

struct SettingsFileReading {
  std::string path;
  bool exists = false;
  bool readable = false;  // opened for reading (exists only)
  bool writable = false;  // opened for writing (exists only)
  // When it does not exist: whether this user may create files in its folder.
  std::optional<bool> creatable;
};

// The sleep states the system reports (GetPwrCapabilities).
struct SleepStatesReading {
  bool s1 = false, s2 = false, s3 = false;
  bool modernStandby = false;  // AoAc: connected or modern standby
};

struct ReadinessReadings {
  PrivilegeReading privilege = PrivilegeReading::Unknown;
  bool suspendOffered = false;
  bool hibernateOffered = false;
  // Whether the power plan lets an application's timer wake the machine on the current power
  // source, as the timed sleep reads it; nothing when the system cannot be asked.
  std::optional<bool> wakeTimersAllowed;
  // The current power source: true on AC, false on battery; nothing when unknown.
  std::optional<bool> onAcPower;
  EventSourceReading eventSource = EventSourceReading::NotRegistrable;
  SettingsFileReading settingsFile;
  // The full path of the running program, which the event source must name.
  std::string programPath;
  // Nothing when the system cannot be asked.
  std::optional<SleepStatesReading> sleepStates;
};

enum class CheckStatus { Ok, Fail, Unknown };

struct CheckLine {
  CheckStatus status = CheckStatus::Unknown;
  std::string text;  // "Suspend: offered by the system"
};

// The checks that `scope` needs, in this order: shutdown privilege, suspend offered,
// hibernate offered, wake timers, event source, settings file, sleep state. /check /suspend
// leaves out hibernate; /check /hibernate leaves out suspend and the sleep state.
std::vector<CheckLine> ReadinessLines(const ReadinessReadings& readings, CheckScope scope);

// Each line as "OK      text", "FAIL    text" or "UNKNOWN text", joined by line breaks.
std::string ReadinessText(const std::vector<CheckLine>& lines);

// kExitNotDone when any check failed, else kExitDone; an unknown reading is no failure.
int ReadinessExitCode(const std::vector<CheckLine>& lines);
