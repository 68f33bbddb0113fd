// Command-line mode of Duskwatch: the one action that the first two arguments ask for, run
// without any window, tray icon or settings file.
#pragma once

#include <string>

#include "core/duskwatch_switches.h"
#include "core/power_action.h"

// The decision taken from a whole command line (as GetCommandLineA gives it): arguments 1
// and 2 lower-cased with the system's ANSI lower-casing for the user's locale, argument 2
// also unchanged for the minutes.
CommandLineRequest DecodeProgramCommandLine(const std::string& commandLine);

// Calls the operation that `request` names and waits for it; the result is not looked at.
// The four exit actions with the request's force flag; suspend and hibernate without asking
// the probes (the power unit reports "not supported" itself), with a wake-up timer when the
// request has minutes; lock through LockWorkStation alone, only on NT, with no event log
// entry. Nothing for a request without an action (tray mode) or with an overflow.
void RunCommandLineAction(const CommandLineRequest& request, PowerActions& actions);
