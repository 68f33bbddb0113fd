// lineprobe's console on POSIX: arguments from argv, the signals a terminal, a user or a
// service manager sends as the console control events, and a standard output that needs no
// binary mode.
#include <signal.h>

#include <system_error>

#include "lineprobe/cancel_pipe.h"
#include "lineprobe/console.h"

namespace {

CancelPipe* gCancel = nullptr;

// Ctrl+C, and Ctrl+\ (the terminal's break key) alike: the first cuts the listening short, as
// a console control event does on Windows; a second one while the text is still being typed
// stops the typing too.
extern "C" void OnInterrupt(int) {
  if (!gCancel) return;
  if (gCancel->IsSet()) {
    gCancel->StopSending();
  } else {
    gCancel->Set();
  }
}

// Termination and hang-up, the counterparts of Windows' close, logoff and shutdown events
// after which the process is ended shortly: the run ends at once, closing the port in order.
extern "C" void OnTerminate(int) {
  if (gCancel) gCancel->End();
}

constexpr int kInterruptSignals[] = {SIGINT, SIGQUIT};
constexpr int kTerminateSignals[] = {SIGTERM, SIGHUP};

// Catches `signal` with `handler`, unless it is ignored: a program started with a signal
// ignored (nohup, a background job of a script) is not meant to get it, and a Ctrl+C meant for
// the job in the foreground must not cut a background probe short.
void CatchUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  // The handlers never interrupt one another, so a second Ctrl+C sees what the first did.
  sigemptyset(&action.sa_mask);
  for (int s : kInterruptSignals) sigaddset(&action.sa_mask, s);
  for (int s : kTerminateSignals) sigaddset(&action.sa_mask, s);
  // SA_RESTART keeps the pauses and writes of the sending going; the waits use poll(), which
  // the kernel never restarts, so they see the signal at once.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

CancelSignal& InstallCancelHandler() {
  // Never destroyed: the handler may run until the process ends.
  try {
    gCancel = new CancelPipe();
  } catch (const std::system_error& e) {
    throw PortError("pipe2 function failed", e.code().value());
  }

  for (int signal : kInterruptSignals) CatchUnlessIgnored(signal, OnInterrupt);
  for (int signal : kTerminateSignals) CatchUnlessIgnored(signal, OnTerminate);

  // Output to a reader that has gone away must fail the write, not end the process before
  // the port has been closed.
  ::signal(SIGPIPE, SIG_IGN);
  return *gCancel;
}

void EndRunForClosedOutput() {
  if (gCancel) gCancel->End();
}

void SetBinaryStdout() {
  // POSIX streams never translate line ends; the bytes already go out unchanged.
}
