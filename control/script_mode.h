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

// Runs `command`, shows its text (see script_output.h) and returns the exit code. /in and
// /at with no tray program running start one (Duskwatch without arguments, in this session)
// and hand it the one-shot once it listens, so that the command still ends at once.
// `settingsPath` is the settings file that /check looks at.
int RunScriptCommand(const ScriptCommand& command, const std::string& settingsPath);

// The text and exit code of /check from the system as it is now.
ScriptOutcome CheckOutcome(CheckScope scope, const std::string& settingsPath);
