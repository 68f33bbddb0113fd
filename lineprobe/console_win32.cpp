// lineprobe's console on Win32: arguments split from GetCommandLineA, every console control
// event as the cancel signal, and a standard output in binary mode.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "core/command_line.h"
#include "lineprobe/cancel_event_win32.h"
#include "lineprobe/console.h"

namespace {

// Created once and never destroyed: the control handler stays registered until the process
// ends and may run on its own thread at any moment up to then (even during exit), so the
// event must outlive every call of it. The process exit frees the handle.
CancelEventSignal* CancelEvent = nullptr;

// Runs on a thread the system starts for each console control event: Ctrl+C and Ctrl+Break
// cut the listening short (a second one stops the typing), close, logoff and shutdown end the
// run with the port closed, as SIGINT and SIGTERM do on POSIX. TRUE keeps the default handler
// from ending the process at once.
BOOL WINAPI ConsoleCtrlHandler(DWORD controlType) {
  return HandleConsoleControl(*CancelEvent, controlType, kEndOfSessionHoldMs);
}

}  // namespace

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv follows other quoting rules; the program's own splitter reads the
  // command line exactly as Windows handed it over.
  std::vector<std::string> args = SplitCommandLine(GetCommandLineA(), EmptyArguments::Keep);
  if (!args.empty()) args.erase(args.begin());
  return args;
}

CancelSignal& InstallCancelHandler() {
  CancelEvent = new CancelEventSignal();
  if (!CancelEvent->Valid()) {
    throw PortError("CreateEvent function failed", static_cast<int>(GetLastError()));
  }
  SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
  return *CancelEvent;
}

void EndRunForClosedOutput() {
  if (CancelEvent) CancelEvent->End();
}

void SetBinaryStdout() {
  // Text mode would turn each LF of the echo into CR LF and end the stream at a Ctrl+Z byte.
  _setmode(_fileno(stdout), _O_BINARY);
}
