// lineprobe's console on Win32: arguments split from GetCommandLineA, every console control
// event as the cancel signal, and a standard output in binary mode.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/command_line.h"
#include "lineprobe/console.h"
#include "lineprobe/unique_handle_win32.h"

namespace {

// The cancel signal: a manual-reset event that nothing resets, so that once set every later
// wait that includes it returns at once.
class CancelEventSignal final : public CancelSignal {
 public:
  explicit CancelEventSignal(UniqueHandle event) : event_(std::move(event)) {}

  // SetEvent is safe from any thread, the console control thread included.
  void Set() override { SetEvent(event_.Get()); }
  bool IsSet() const override { return WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }
  NativeWaitHandle WaitHandle() const override {
    return reinterpret_cast<NativeWaitHandle>(event_.Get());
  }

 private:
  UniqueHandle event_;
};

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
  UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    // Without the event nothing can be waited on; there is no port yet to report about.
    std::fprintf(stderr, "lineprobe: CreateEventA failed (win error code: %d)\n",
                 static_cast<int>(GetLastError()));
    std::exit(0);
  }
  CancelEvent = new CancelEventSignal(std::move(event));
  SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);
  return *CancelEvent;
}

void SetBinaryStdout() {
  // Text mode would turn each LF of the echo into CR LF and end the stream at a Ctrl+Z byte.
  _setmode(_fileno(stdout), _O_BINARY);
}
