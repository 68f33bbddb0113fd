// Script mode of Duskwatch: /in, /at, /abort, /status and /check, run from a command line or a
// scheduled task. The command talks to the tray program of its user and session, or reads the
// system for /check, shows its text and ends with its exit code.
#pragma once

#include <optional>
#include <string>

#include "core/instance_protocol.h"
#include "core/script_commands.h"

// The script command of a whole command line (as GetCommandLineA gives it), its arguments
// lower-cased with the system's ANSI lower-casing as the action switches are; nothing when the
// first argument is not one of the script words.
std::optional<ScriptCommand> DecodeProgramScriptCommand(const std::string& commandLine);

struct ScriptModeResult {
  // The process ends with this code...
  int exitCode = kExitDone;
  // ...unless this is set: /in or /at found no tray program, so this process goes on in tray
  // mode with this one-shot pending.
  std::optional<InstanceRequest> startTrayWith;
};

// Runs `command` and shows its text (see script_output.h). `settingsPath` is the settings file
// that /check looks at.
ScriptModeResult RunScriptCommand(const ScriptCommand& command, const std::string& settingsPath);

// The text and exit code of /check from the system as it is now.
ScriptOutcome CheckOutcome(CheckScope scope, const std::string& settingsPath);
