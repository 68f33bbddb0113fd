#include "core/probe_run.h"

#include <exception>

namespace {

constexpr const char kCrLf[] = "\r\n";
constexpr const char kNotFound[] = "NOT FOUND ON PORT ";

// Types `text` to the device: CR, each byte of the text, CR; one write per byte, and a pause
// after each write except the last so a slow device can take every character in turn.
// Stops before the next write once the console asks for it.
void SendText(SerialPort& port, const std::string& text, const CancelSignal& cancel,
              const ProbePause& pause) {
  const std::string typed = "\r" + text + "\r";
  for (size_t i = 0; i < typed.size(); ++i) {
    if (cancel.SendingStopped() || cancel.EndRequested()) return;
    port.WriteText(std::string(1, typed[i]));
    if (i + 1 < typed.size()) pause(kSendPauseMs);
  }
}

// Echoes what the device sends until a wait ends without a character, kMaxListenWaits waits
// have been made or the run is to end. Returns everything read.
std::string Listen(SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output) {
  std::string reply;
  for (int cycle = 0; cycle < kMaxListenWaits && !cancel.EndRequested(); ++cycle) {
    TComEvents events{evRxChar};
    port.WaitForEvent(events, cancel, kListenWaitMs);
    if (events.Contains(evRxChar)) {
      std::string chunk;
      port.ReadText(chunk, port.InputQueueCount());
      reply += chunk;
      output(chunk);
    }
    if (events.Empty()) break;
  }
  return reply;
}

}  // namespace

bool ReplyFound(const std::string& reply) {
  return reply.find("***") != std::string::npos || reply.find("OK") != std::string::npos;
}

std::string ErrorLine(const std::string& message) { return "Error: " + message + kCrLf; }

std::string ProbePortName(const std::vector<std::string>& args) {
  return args.empty() ? std::string(kDefaultPortName) : args[0];
}

int RunProbe(const std::vector<std::string>& args, SerialPort& port, const CancelSignal& cancel,
             const ProbeOutput& output, const ProbePause& pause) {
  try {
    try {
      port.SetPort(ProbePortName(args));
      if (cancel.EndRequested()) return 0;
      port.OpenPort();
      if (args.size() >= 2) SendText(port, args[1], cancel, pause);
      const std::string reply = Listen(port, cancel, output);
      if (!ReplyFound(reply) && !cancel.EndRequested()) output(kNotFound + port.Port() + kCrLf);
    } catch (...) {
      // The port is closed before the error is told; a second failure while closing would
      // only hide the first, which is the one that ended the run.
      try {
        port.ClosePort();
      } catch (...) {
      }
      throw;
    }
    port.ClosePort();
  } catch (const std::exception& e) {
    output(ErrorLine(e.what()));
  }
  return 0;
}
