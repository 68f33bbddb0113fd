// lineprobe: checks whether a device answers on a serial port.
//   lineprobe [options] [--] [port [text]]
// Opens the port (default COM1) at 9600 8N1 with DTR and RTS raised, types the text when
// given, echoes the reply and writes "NOT FOUND ON PORT <port>" when it holds neither "***"
// nor "OK". The exit code is 0 unless --exit-code asks for the verdict. The options (speed,
// format, time-out, answers, listing) come before the port.
#include <exception>
#include <string>
#include <vector>

#include "core/probe_options.h"
#include "core/probe_port_list.h"
#include "core/probe_run.h"
#include "lineprobe/com_port.h"
#include "lineprobe/console.h"
#include "lineprobe/port_list.h"

int main(int argc, char** argv) {
  SetBinaryStdout();
  const ProbeOptions options = ParseProbeOptions(ProgramArguments(argc, argv));
  switch (options.action) {
    case ProbeAction::Help:
      WriteStdout(ProbeUsage());
      return 0;
    case ProbeAction::Version:
      WriteStdout("lineprobe " LINEPROBE_VERSION "\r\n");
      return 0;
    case ProbeAction::List:
      WriteStdout(FormatPortList(ListSerialPorts()));
      return 0;
    case ProbeAction::Invalid:
      WriteStdout(ErrorLine(options.error));
      return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
    case ProbeAction::Probe:
      break;
  }
  CancelSignal* cancel = nullptr;
  try {
    cancel = &InstallCancelHandler();
  } catch (const std::exception& e) {
    // Told on standard output like every other error, and the run ends here.
    WriteStdout(ErrorLine(e.what()));
    return ProbeExitCode(ProbeOutcome::Failed, options.exitCode);
  }
  TComPort port;
  port.SetLine(options.line);
  const ProbeOutcome outcome =
      ProbeLine(options.args, options.listen, port, *cancel, WriteStdout, PauseMs, MonotonicMs);
  return ProbeExitCode(outcome, options.exitCode);
}
