// lineprobe: checks whether a device answers on a serial port.
//   lineprobe [port [text]]
// Opens the port (default COM1) at 9600 8N1 with DTR and RTS raised, types the text when
// given, echoes the reply and writes "NOT FOUND ON PORT <port>" when it holds neither "***"
// nor "OK". The exit code is always 0.
#include <exception>
#include <string>
#include <vector>

#include "core/probe_run.h"
#include "lineprobe/com_port.h"
#include "lineprobe/console.h"

int main(int argc, char** argv) {
  SetBinaryStdout();
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  CancelSignal* cancel = nullptr;
  try {
    cancel = &InstallCancelHandler();
  } catch (const std::exception& e) {
    // Told on standard output like every other error, and the run ends here.
    WriteStdout(ErrorLine(e.what()));
    return 0;
  }
  TComPort port;
  return RunProbe(args, port, *cancel, WriteStdout, PauseMs);
}
