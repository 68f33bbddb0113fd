#include "core/probe_run.h"

#include <algorithm>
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

// Echoes what the device sends until a wait of `waitMs` ends without a character,
// kListenLimitInWaits x `waitMs` have passed since listening began, or the run is to end.
// The limit is one of time, not of reads: each wait ends at the first byte, so a reply that
// trickles in a byte at a time takes as many waits as it has bytes. Returns everything read.
std::string Listen(SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output,
                   int waitMs, const ProbeClock& now) {
  std::string reply;
  const int64_t end = now() + int64_t{kListenLimitInWaits} * waitMs;
  while (!cancel.EndRequested()) {
    const int64_t left = end - now();
    if (left <= 0) break;
    TComEvents events{evRxChar};
    port.WaitForEvent(events, cancel, static_cast<int>(std::min<int64_t>(waitMs, left)));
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

bool ReplyFound(const std::string& reply) { return ReplyFound(reply, ListenSettings{}.answers); }

bool ReplyFound(const std::string& reply, const std::vector<std::string>& answers) {
  for (const std::string& answer : answers) {
    if (reply.find(answer) != std::string::npos) return true;
  }
  return false;
}

std::string ErrorLine(const std::string& message) { return "Error: " + message + kCrLf; }

std::string ProbePortName(const std::vector<std::string>& args) {
  return args.empty() ? std::string(kDefaultPortName) : args[0];
}

int RunProbe(const std::vector<std::string>& args, SerialPort& port, const CancelSignal& cancel,
             const ProbeOutput& output, const ProbePause& pause, const ProbeClock& now) {
  ProbeLine(args, ListenSettings{}, port, cancel, output, pause, now);
  return 0;
}

ProbeOutcome ProbeLine(const std::vector<std::string>& args, const ListenSettings& listen,
                       SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output,
                       const ProbePause& pause, const ProbeClock& now) {
  ProbeOutcome outcome = ProbeOutcome::Found;
  try {
    try {
      port.SetPort(ProbePortName(args));
      if (cancel.EndRequested()) return ProbeOutcome::Cancelled;
      port.OpenPort();
      if (args.size() >= 2) SendText(port, args[1], cancel, pause);
      const std::string reply = Listen(port, cancel, output, listen.waitMs, now);
      if (!ReplyFound(reply, listen.answers)) {
        // Cut short by the console (Ctrl+C, or a run told to end) before an answer came.
        outcome = cancel.IsSet() ? ProbeOutcome::Cancelled : ProbeOutcome::NotFound;
        if (!cancel.EndRequested()) output(kNotFound + port.Port() + kCrLf);
      }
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
    return ProbeOutcome::Failed;
  }
  return outcome;
}

int ProbeExitCode(ProbeOutcome outcome, bool verdictExitCode) {
  if (!verdictExitCode) return 0;
  switch (outcome) {
    case ProbeOutcome::Found:
      return 0;
    case ProbeOutcome::NotFound:
      return 1;
    case ProbeOutcome::Failed:
      return 2;
    case ProbeOutcome::Cancelled:
      return 130;
  }
  return 2;
}
