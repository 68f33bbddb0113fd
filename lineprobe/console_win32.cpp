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

// Runs on a thread the system starts for each console control event. Every type alike
// (Ctrl+C, Ctrl+Break, close, logoff, shutdown) only cuts the listening short; TRUE keeps the
// default handler from ending the process, so the verdict is given and the port closed.
BOOL WINAPI ConsoleCtrlHandler(DWORD /*controlType*/) {
  CancelEvent->Set();
  return TRUE;
}

}  // namespace

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  // The C runtime's argv follows other quoting rules; the program's own splitter reads the
  // command line exactly as Windows handed it over.
  std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  return args;
}

CancelSignal& InstallCancelHandler() {
  CancelEvent = new CancelEventSignal();
  if (!CancelEvent->Valid()) {
    throw EComPort("CreateEvent function failed", static_cast<int>(GetLastError()));
  }
  SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
  return *CancelEvent;
}

void SetBinaryStdout() {
  // Text mode would turn each LF of the echo into CR LF and end the stream at a Ctrl+Z byte.
  _setmode(_fileno(stdout), _O_BINARY);
}
