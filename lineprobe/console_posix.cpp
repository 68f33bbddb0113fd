// lineprobe's console on POSIX: arguments from argv, SIGINT, SIGTERM and SIGHUP as the
// console control events, and a standard output that needs no binary mode.
#include <signal.h>

#include <cstdlib>
#include <system_error>

#include "lineprobe/cancel_pipe.h"
#include "lineprobe/console.h"

namespace {

CancelPipe* gCancel = nullptr;

extern "C" void OnConsoleSignal(int) {
  if (gCancel) gCancel->Set();
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') args.emplace_back(argv[i]);
  }
  return args;
}

CancelSignal& InstallCancelHandler() {
  // Never destroyed: the handler may run until the process ends.
  try {
    gCancel = new CancelPipe();
  } catch (const std::system_error& e) {
    // Without the signal nothing can be waited on, so the run ends here, told on standard
    // output like every other error.
    WriteStdout("Error: " + ComErrorMessage("pipe2 function failed", e.code().value()) + "\r\n");
    std::exit(0);
  }

  struct sigaction action {};
  action.sa_handler = OnConsoleSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART keeps the pauses and writes of the sending going; the waits use poll(), which
  // the kernel never restarts, so they see the signal at once.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);

  // Output to a reader that has gone away must fail the write, not end the process before
  // the port has been closed.
  ::signal(SIGPIPE, SIG_IGN);
  return *gCancel;
}

void SetBinaryStdout() {
  // POSIX streams never translate line ends; the bytes already go out unchanged.
}
