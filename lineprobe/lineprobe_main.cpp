// lineprobe: checks whether a device answers on a serial port.
//   lineprobe [options] [--] [port [text]]
// Opens the port (default COM1) at 9600 8N1 with DTR and RTS raised, types the text when
// given, echoes the reply and writes "NOT FOUND ON PORT <port>" when it holds neither "***"
// nor "OK". The exit code is 0 unless --exit-code asks for the verdict. The options (speed,
// format, time-out, answers, line ends, modem lines, listing) come before the port, which may
// be given by identity (usb:VID:PID, serial:TEXT, path:TEXT).
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/probe_options.h"
#include "core/probe_port_list.h"
#include "core/probe_run.h"
#include "lineprobe/com_port.h"
#include "lineprobe/console.h"
#include "lineprobe/port_list.h"
#include "lineprobe/port_watch.h"
#include "lineprobe/run_together.h"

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

// --all: every listed port (or those a filter names) at once, one verdict line each.
int ProbeAllPorts(const ProbeOptions& options) {
  const std::vector<std::string>& args = options.args;
  const bool filtered = !args.empty() && IsPortIdentity(args[0]);
  const std::string filter = filtered ? args[0] : std::string();
  const std::string text = ParamStr(args, filtered ? 1 : 0);
  std::vector<std::string> names;
  std::string error = PortsToProbeAll(filter, ListSerialPorts(), names);
  if (error.empty() && names.empty()) {
    error = "no serial port to probe (the system console's UART and Bluetooth ports are left "
            "out unless a filter names them)";
  }
  if (!error.empty()) {
    WriteStdout(ErrorLine(error));
    return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  }
  CancelSignal* cancel = CancelHandlerOrError();
  if (!cancel) return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  // Names who holds a busy port, where the system tells.
  const std::unique_ptr<PortWatch> watch = MakePortWatch();
  const ProbeOutcome outcome = ProbeAll(
      names, text, options.listen,
      [&options]() -> std::unique_ptr<SerialPort> {
        auto port = std::make_unique<TComPort>();
        port->SetLine(options.line);
        port->SetModemLines(options.modemLines);
        return port;
      },
      *cancel, WriteStdout, PauseMs, MonotonicMs, RunTogether, watch.get());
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
  // A port given by identity is looked up among the ports --list shows; nothing is opened
  // unless exactly one matches.
  if (!options.args.empty() && IsPortIdentity(options.args[0])) {
    const std::string identity = options.args[0];
    const std::string error = ResolvePortIdentity(identity, ListSerialPorts(), options.args[0]);
    if (!error.empty()) {
      WriteStdout(ErrorLine(error));
      return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
    }
  }
  CancelSignal* cancel = CancelHandlerOrError();
  if (!cancel) return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  TComPort port;
  port.SetLine(options.line);
  port.SetModemLines(options.modemLines);
  const std::unique_ptr<PortWatch> watch = MakePortWatch();
  const ProbeOutcome outcome = ProbeLine(options.args, options.listen, port, *cancel, WriteStdout,
                                         PauseMs, MonotonicMs, watch.get());
  return ProbeExitCode(outcome, options.exitCode);
}
