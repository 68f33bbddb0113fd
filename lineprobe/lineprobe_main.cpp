// lineprobe: checks whether a device answers on a serial port.
//   lineprobe [options] [--] [port [text]]
// Opens the port (default COM1) at 9600 8N1 with DTR and RTS raised, types the text when
// given, echoes the reply and writes "NOT FOUND ON PORT <port>" when it holds neither "***"
// nor "OK". The exit code is 0 unless --exit-code asks for the verdict. The options (speed,
// format, time-out, answers, line ends, modem lines, listing) come before the port, which may
// be given by identity (usb:VID:PID, serial:TEXT, path:TEXT).
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "lineprobe/console.h"
#include "lineprobe/port_list.h"
#include "lineprobe/port_watch.h"
#include "lineprobe/probe/probe_options.h"
#include "lineprobe/probe/probe_port_list.h"
#include "lineprobe/probe/probe_run.h"
#include "lineprobe/run_together.h"
#include "lineprobe/serial_port.h"

namespace {

// The handler of Ctrl+C and its kin; when it cannot be installed, the error is told on
// standard output like every other error and null is returned: the run ends there.
CancelSignal* CancelHandlerOrError() {
  try {
    return &InstallCancelHandler();
  } catch (const std::exception& e) {
    WriteStdout(ErrorLine(e.what()));
    return nullptr;
  }
}

// The run's cancel handler and port watch. With --wait they are made before the port list is
// read, so that a port given by identity, or --all, can wait for its ports; else only once the
// ports are known, as always.
struct RunWaiting {
  CancelSignal* cancel = nullptr;
  std::unique_ptr<PortWatch> watch;

  // Makes what is not made yet; false, the error told, when the handler cannot be installed.
  bool Make() {
    if (!cancel) cancel = CancelHandlerOrError();
    if (cancel && !watch) watch = MakePortWatch();
    return cancel != nullptr;
  }

  // The end of a run whose port list did not give what was asked for: `error` told, unless the
  // run was told to end, and a wait that the console cut short counts as cancelled.
  int ListError(const std::string& error, bool exitCode) const {
    const bool cancelled = cancel && cancel->IsSet();
    if (!(cancelled && cancel->EndRequested())) WriteStdout(ErrorLine(error));
    return ProbeExitCode(cancelled ? ProbeOutcome::Cancelled : ProbeOutcome::Failed, exitCode);
  }

  // How the port list is read: once, or with `waitMs` (once made) until it holds what is asked.
  PortListReading Reading(int waitMs) const {
    if (waitMs <= 0 || !cancel) return {ListSerialPorts, 0, nullptr, nullptr, nullptr};
    return {ListSerialPorts, waitMs, watch.get(), cancel, MonotonicMs};
  }
};

// --all: every listed port (or those a filter names) at once, one verdict line each.
int ProbeAllPorts(const ProbeOptions& options) {
  const std::vector<std::string>& args = options.args;
  const bool filtered = !args.empty() && IsPortIdentity(args[0]);
  const std::string filter = filtered ? args[0] : std::string();
  const std::string text = ParamStr(args, filtered ? 1 : 0);
  // With --wait, a list with no port to probe is read again as ports come, until one does;
  // the ports are then probed as they are, each opened once.
  const int waitMs = options.listen.openWaitMs;
  RunWaiting waiting;
  if (waitMs > 0 && !waiting.Make()) return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  std::vector<std::string> names;
  const std::string error = PortsToProbeAll(filter, waiting.Reading(waitMs), names);
  if (!error.empty()) return waiting.ListError(error, options.exitCode);
  // The watch names who holds a busy port, where the system tells.
  if (!waiting.Make()) return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  const ProbeOutcome outcome = ProbeAll(
      names, text, options.listen,
      [&options]() -> std::unique_ptr<SerialPort> {
        auto port = std::make_unique<SystemSerialPort>();
        port->SetLine(options.line);
        port->SetModemLines(options.modemLines);
        return port;
      },
      *waiting.cancel, WriteStdout, PauseMs, MonotonicMs, RunTogether, waiting.watch.get());
  return ProbeExitCode(outcome, options.exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  SetBinaryStdout();
  ProbeOptions options = ParseProbeOptions(ProgramArguments(argc, argv));
  switch (options.action) {
    case ProbeAction::Help:
      WriteStdout(ProbeUsage());
      return 0;
    case ProbeAction::Version:
      WriteStdout("lineprobe " LINEPROBE_VERSION "\r\n");
      return 0;
    case ProbeAction::List:
      WriteStdout(options.json ? FormatPortListJson(ListSerialPorts())
                               : FormatPortList(ListSerialPorts()));
      return 0;
    case ProbeAction::Invalid:
      WriteStdout(ErrorLine(options.error));
      return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
    case ProbeAction::Probe:
      break;
  }
  if (options.all) return ProbeAllPorts(options);
  RunWaiting waiting;
  // A port given by identity is looked up among the ports --list shows; nothing is opened
  // unless exactly one matches. With --wait, a port not there yet is waited for, and what is
  // left of the wait goes to opening it.
  std::string identity;
  if (!options.args.empty() && IsPortIdentity(options.args[0])) {
    identity = options.args[0];
    const int waitMs = options.listen.openWaitMs;
    if (waitMs > 0 && !waiting.Make()) {
      return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
    }
    const int64_t end = MonotonicMs() + waitMs;
    const std::string error =
        ResolvePortIdentity(identity, waiting.Reading(waitMs), options.args[0]);
    if (!error.empty()) return waiting.ListError(error, options.exitCode);
    if (waitMs > 0) {
      options.listen.openWaitMs = static_cast<int>(std::max<int64_t>(0, end - MonotonicMs()));
    }
  }
  if (!waiting.Make()) return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  SystemSerialPort port;
  port.SetLine(options.line);
  port.SetModemLines(options.modemLines);
  ResolvedPort resolved(port, identity);
  SerialPort& opened = identity.empty() ? static_cast<SerialPort&>(port) : resolved;
  const ProbeOutcome outcome = ProbeLine(options.args, options.listen, opened, *waiting.cancel,
                                         WriteStdout, PauseMs, MonotonicMs, waiting.watch.get());
  return ProbeExitCode(outcome, options.exitCode);
}
