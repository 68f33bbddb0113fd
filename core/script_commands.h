// The words by which a script controls Duskwatch from its first argument, beside the seven
// action switches: /in, /at, /abort, /status and /check, with an optional /quiet after them.
// Portable: no <windows.h>; the Win32 caller lower-cases the arguments itself, as it does for
// the action switches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Exit codes of the script commands.
constexpr int kExitDone = 0;         // done; /abort cancelled something; /status: nothing pending
constexpr int kExitNotDone = 1;      // /abort: nothing to cancel; /status: pending; /check failed
constexpr int kExitUsage = 2;        // the command's value is missing or not valid
constexpr int kExitUnreachable = 3;  // a tray program was found but did not answer properly

// Bounds of the minutes of /in: up to one week.
constexpr int kInMinutesMin = 1;
constexpr int kInMinutesMax = 7 * 24 * 60;

enum class ScriptVerb { In, At, Abort, Status, Check };

// Which power actions /check looks at: every one, or the readings one sleep kind needs.
enum class CheckScope { All, Suspend, Hibernate };

struct ScriptCommand {
  ScriptVerb verb = ScriptVerb::Status;
  int minutes = 0;                     // In
  uint16_t hour = 0, minute = 0;       // At
  CheckScope scope = CheckScope::All;  // Check
  bool quiet = false;                  // "/quiet" after the command: no message box
  // Not empty when the value is missing or not valid: the program prints it, does nothing else
  // and ends with kExitUsage.
  std::string usageError;
};

// Decodes the script commands from the arguments (args[0] the program, args[1] the command),
// each lower-cased by the caller. Nothing when args[1] is not one of "/in", "/at", "/abort",
// "/status", "/check": the caller then goes on with the action switches and tray mode.
//   /in MINUTES        decimal digits only, kInMinutesMin..kInMinutesMax
//   /at HH:MM          24-hour time of day, H or HH, MM two digits
//   /abort, /status    further arguments other than /quiet are ignored
//   /check [/suspend|/hibernate]
// "/quiet" may follow in any later place; it is never taken as the command's value.
std::optional<ScriptCommand> DecodeScriptCommand(const std::vector<std::string>& lowerArgs);

// "7:05" or "07:05" -> 7, 5; false for anything else (24:00, 7:5, 7:05:00, blanks).
bool ParseClockTime(const std::string& text, uint16_t& hour, uint16_t& minute);

// Seconds from `nowSecondOfDay` (0 .. 86399) to the next hour:minute:00 of the day, 1 .. 86400:
// the time today when it is still to come, otherwise the time tomorrow.
int SecondsUntilTimeOfDay(int nowSecondOfDay, uint16_t hour, uint16_t minute);
