// The console pieces of lineprobe: its arguments, the cancel signal its console control
// handler sets, and a binary standard output, one implementation per platform
// (console_win32.cpp, console_posix.cpp); writing and pausing, the same everywhere
// (console.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lineprobe/probe/probe_port.h"

// The program's arguments without the program name, in order (ParamStr(1) first), empty ones
// included: the option parser tells an empty value from a missing one and drops the rest.
// Windows splits GetCommandLineA with SplitCommandLine and ignores argc/argv; POSIX takes
// argv[1..argc-1].
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Creates the cancel signal (Windows: CancelEvent, a manual-reset unnamed event, not
// signalled) and registers the console control handler that sets it: Ctrl+C (SIGINT) and
// Ctrl+Break (SIGQUIT, Ctrl+\) cut the listening short, a second one stops the typing too;
// closing the console, logoff and shutdown (SIGTERM, SIGHUP) end the run, no verdict, the port
// closed. On POSIX a signal ignored when the program started stays ignored. Call once, before the
// port is created. The handler stays registered and the signal stays valid until the process ends,
// which frees it. Raises PortError when the signal cannot be made: without it nothing can be waited
// on.
CancelSignal& InstallCancelHandler();

// Puts standard output in binary mode, so that echoed bytes and the CR LF of the program's
// lines reach it unchanged (no LF to CR LF translation).
void SetBinaryStdout();

// Writes `bytes` to standard output and flushes them at once. When standard output cannot be
// written (its reader has gone), calls EndRunForClosedOutput.
void WriteStdout(const std::string& bytes);

// Asks the run to end as a termination does (no further step, no verdict, the port closed),
// when the cancel handler is installed; does nothing otherwise.
void EndRunForClosedOutput();

// Pauses the calling thread for `milliseconds`.
void PauseMs(int milliseconds);

// Milliseconds of the system's monotonic clock.
int64_t MonotonicMs();
