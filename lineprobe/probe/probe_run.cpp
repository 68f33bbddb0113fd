#include "lineprobe/probe/probe_run.h"

#include "lineprobe/probe/probe_reply.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace {

constexpr const char kCrLf[] = "\r\n";

// How one port's run ended, with the failure text of a FailureAnswer and the message of a
// Failed (or of a wait cut short).
struct LineResult {
  ProbeOutcome outcome = ProbeOutcome::Found;
  std::string failure;
  std::string error;
};

LineResult ProbeOneLine(const std::vector<std::string>& args, const ListenSettings& listen,
                        SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output,
                        const ProbePause& pause, const ProbeClock& now, PortWatch* watch);
constexpr const char kNotFound[] = "NOT FOUND ON PORT ";
constexpr const char kFailedOn[] = "FAILED ON PORT ";

// Types `text` to the device between two `lineEnd`s; one write per byte, and a pause after
// each write except the last so a slow device can take every character in turn. Stops
// before the next write once the console asks for it.
void SendText(SerialPort& port, const std::string& text, const std::string& lineEnd,
              const CancelSignal& cancel, const ProbePause& pause) {
  const std::string typed = lineEnd + text + lineEnd;
  for (size_t i = 0; i < typed.size(); ++i) {
    if (cancel.SendingStopped() || cancel.EndRequested()) return;
    port.WriteText(std::string(1, typed[i]));
    if (i + 1 < typed.size()) pause(kSendPauseMs);
  }
}

// What listening saw of the reply.
struct Heard {
  bool answered = false;
  std::string failure;  // the failure text, empty when none came
  bool ended = false;   // the run was told to end meanwhile
};

// Echoes the device's bytes and tells whether the console's line is left open (the echo did
// not end with a line feed), so that what comes next can start a line of its own.
class Echo {
 public:
  Echo(const ProbeOutput& output, bool escape) : output_(output), escape_(escape) {}

  void operator()(const std::string& bytes) {
    if (bytes.empty()) return;
    output_(escape_ ? EscapeControlBytes(bytes) : bytes);
    lineOpen_ = bytes.back() != '\n';
  }
  // `line` (which ends with CR LF), at the start of a line of its own.
  void Line(const std::string& line) {
    output_(lineOpen_ ? kCrLf + line : line);
    lineOpen_ = false;
  }

 private:
  const ProbeOutput& output_;
  bool escape_;
  bool lineOpen_ = false;
};

// Echoes what the device sends until a wait of `waitMs` ends without a character,
// kListenLimitInWaits x `waitMs` have passed since listening began, or the run is to end.
// The limit is one of time, not of reads: each wait ends at the first byte, so a reply that
// trickles in a byte at a time takes as many waits as it has bytes. A failure text ends
// listening at once, and so does an answer when asked; what is already queued then is still
// read and echoed. Only the overlap the texts need is kept of the reply.
Heard Listen(SerialPort& port, const CancelSignal& cancel, Echo& echo, const ListenSettings& listen,
             const ProbeClock& now, ReplyWatch& watch) {
  const int waitMs = listen.waitMs;
  const int64_t end = now() + int64_t{kListenLimitInWaits} * waitMs;
  bool decided = false;
  while (!cancel.EndRequested()) {
    const int64_t left = end - now();
    if (left <= 0) break;
    PortEvents events{PortEvent::RxChar};
    port.WaitForEvent(events, cancel, static_cast<int>(std::min<int64_t>(waitMs, left)));
    if (events.Contains(PortEvent::RxChar)) {
      std::string chunk;
      port.ReadText(chunk, port.InputQueueCount());
      watch.Take(chunk);
      echo(chunk);
      decided = watch.Failure() || (listen.stopOnAnswer && watch.Answered());
      if (decided) break;
    }
    if (events.Empty()) break;
  }
  if (decided && !cancel.EndRequested()) {
    // Bytes that came with the deciding ones are shown before the verdict.
    const int queued = port.InputQueueCount();
    if (queued > 0) {
      std::string rest;
      port.ReadText(rest, queued);
      watch.Take(rest);
      echo(rest);
    }
  }
  Heard heard;
  heard.answered = watch.Answered();
  if (watch.Failure()) heard.failure = *watch.Failure();
  heard.ended = cancel.EndRequested();
  return heard;
}

// Opens the port; with a watch and time to wait, an absent or busy port is tried again at
// every change the watch notices until it opens or the time is up.
void OpenPort(SerialPort& port, int waitMs, PortWatch* watch, const CancelSignal& cancel,
              const ProbeClock& now) {
  if (!watch || waitMs <= 0) {
    port.OpenPort();
    return;
  }
  const int64_t end = now() + waitMs;
  for (;;) {
    watch->Watch(port.Port());
    try {
      port.OpenPort();
      return;
    } catch (const PortError& e) {
      const int64_t left = end - now();
      if (!watch->Curable(e)) throw;
      if (left <= 0 || cancel.IsSet()) {
        std::string error = e.what();
        if (watch->HeldElsewhere(e)) error += watch->Holders(port.Port());
        // Ctrl+C or a run told to end while waiting: cancelled, not failed.
        if (cancel.IsSet()) throw WaitCancelled(error);
        if (error == e.what()) throw;
        throw PortError(error);
      }
      watch->WaitForChange(cancel, static_cast<int>(left));
    }
  }
}

// The ports `reading` lists, read until `enough` says the list will do or the reading may
// wait no longer.
std::vector<SerialPortInfo> ListPortsUntil(
    const PortListReading& reading,
    const std::function<bool(const std::vector<SerialPortInfo>&)>& enough) {
  const bool waits = reading.waitMs > 0 && reading.watch && reading.cancel && reading.now;
  if (!waits) return reading.list();
  const int64_t end = reading.now() + reading.waitMs;
  for (;;) {
    reading.watch->WatchForNewPorts();
    std::vector<SerialPortInfo> ports = reading.list();
    const int64_t left = end - reading.now();
    if (enough(ports) || left <= 0 || reading.cancel->IsSet()) return ports;
    reading.watch->WaitForChange(*reading.cancel, static_cast<int>(left));
  }
}

// A port whose open, refused because another program holds it, names that program in its
// error as far as `watch` knows it; everything else goes to `port` unchanged.
class HolderNamingPort final : public ForwardingSerialPort {
 public:
  HolderNamingPort(SerialPort& port, const PortWatch& watch)
      : ForwardingSerialPort(port), watch_(watch) {}

  void OpenPort() override {
    try {
      Wrapped().OpenPort();
    } catch (const PortError& e) {
      if (!watch_.HeldElsewhere(e)) throw;
      const std::string holders = watch_.Holders(Port());
      if (holders.empty()) throw;
      throw PortError(e.what() + holders);
    }
  }

 private:
  const PortWatch& watch_;
};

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
                       const ProbePause& pause, const ProbeClock& now, PortWatch* watch) {
  return ProbeOneLine(args, listen, port, cancel, output, pause, now, watch).outcome;
}

namespace {

// ProbeLine, also telling the failure text or the error message of the run.
LineResult ProbeOneLine(const std::vector<std::string>& args, const ListenSettings& listen,
                        SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output,
                        const ProbePause& pause, const ProbeClock& now, PortWatch* watch) {
  LineResult result;
  Echo echo(output, listen.escapeEcho);
  try {
    try {
      port.SetPort(ProbePortName(args));
      if (cancel.EndRequested()) {
        result.outcome = ProbeOutcome::Cancelled;
        return result;
      }
      OpenPort(port, listen.openWaitMs, watch, cancel, now);
      const bool typing = args.size() >= 2;
      if (typing) SendText(port, args[1], listen.lineEnd, cancel, pause);
      ReplyWatch replyWatch(listen.answers, listen.failures,
                            typing ? listen.lineEnd + args[1] + listen.lineEnd : std::string());
      const Heard heard = Listen(port, cancel, echo, listen, now, replyWatch);
      if (!heard.failure.empty() && !heard.ended) {
        result.outcome = ProbeOutcome::FailureAnswer;
        result.failure = heard.failure;
        echo.Line(kFailedOn + port.Port() + ": " + heard.failure + kCrLf);
      } else if (!heard.failure.empty() || !heard.answered) {
        // Cut short by the console (Ctrl+C, or a run told to end) before an answer came.
        result.outcome = cancel.IsSet() ? ProbeOutcome::Cancelled : ProbeOutcome::NotFound;
        if (!cancel.EndRequested()) echo.Line(kNotFound + port.Port() + kCrLf);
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
  } catch (const WaitCancelled& e) {
    // Where the wait stood, unless the run was told to end: that ends without a word.
    result.outcome = ProbeOutcome::Cancelled;
    result.error = e.what();
    if (!cancel.EndRequested()) echo.Line(ErrorLine(e.what()));
  } catch (const std::exception& e) {
    result.outcome = ProbeOutcome::Failed;
    result.error = e.what();
    echo.Line(ErrorLine(e.what()));
  }
  return result;
}

}  // namespace

std::string ResolvePortIdentity(const std::string& name, const PortListReading& reading,
                                std::string& resolved) {
  const std::vector<SerialPortInfo> ports =
      ListPortsUntil(reading, [&name](const std::vector<SerialPortInfo>& listed) {
        // Waiting cannot put right a malformed identity, nor make several matches one.
        std::vector<SerialPortInfo> found;
        return !MatchPortIdentity(name, listed, found).empty() || !found.empty();
      });
  return ResolvePortIdentity(name, ports, resolved);
}

std::string PortsToProbeAll(const std::string& filter, const PortListReading& reading,
                            std::vector<std::string>& names) {
  const std::vector<SerialPortInfo> ports =
      ListPortsUntil(reading, [&filter](const std::vector<SerialPortInfo>& listed) {
        std::vector<std::string> chosen;
        return !PortsToProbeAll(filter, listed, chosen).empty() || !chosen.empty();
      });
  const std::string error = PortsToProbeAll(filter, ports, names);
  if (!error.empty() || !names.empty()) return error;
  if (filter.empty()) {
    return "no serial port to probe (the system console's UART and Bluetooth ports are left out "
           "unless a filter names them)";
  }
  // The same words as for one port given by identity, with the candidates.
  std::string unused;
  return ResolvePortIdentity(filter, ports, unused);
}

ProbeOutcome ProbeAll(const std::vector<std::string>& names, const std::string& text,
                      const ListenSettings& listen, const MakeSerialPort& makePort,
                      const CancelSignal& cancel, const ProbeOutput& output,
                      const ProbePause& pause, const ProbeClock& now,
                      const RunJobsTogether& together, const PortWatch* watch) {
  struct PortRun {
    std::unique_ptr<SerialPort> port;
    LineResult result;
  };
  std::vector<PortRun> runs(names.size());
  std::vector<std::function<void()>> jobs;
  for (size_t i = 0; i < names.size(); ++i) {
    runs[i].port = makePort();
    jobs.emplace_back([&, i] {
      PortRun& run = runs[i];
      std::vector<std::string> args{names[i]};
      if (!text.empty()) args.push_back(text);
      std::unique_ptr<SerialPort> naming;
      if (watch) naming = std::make_unique<HolderNamingPort>(*run.port, *watch);
      // The replies are not shown: only the verdicts are.
      run.result = ProbeOneLine(
          args, listen, naming ? *naming : *run.port, cancel, [](const std::string&) {}, pause, now,
          nullptr);
    });
  }
  together(jobs);
  // Told to end (a termination): no verdict at all, as for one port.
  if (cancel.EndRequested()) return ProbeOutcome::Cancelled;

  bool found = false, failure = false, listened = false;
  for (size_t i = 0; i < names.size(); ++i) {
    const PortRun& run = runs[i];
    switch (run.result.outcome) {
      case ProbeOutcome::Found:
        found = true;
        output("FOUND ON PORT " + names[i] + kCrLf);
        break;
      case ProbeOutcome::FailureAnswer:
        failure = true;
        output(kFailedOn + names[i] + ": " + run.result.failure + kCrLf);
        break;
      case ProbeOutcome::NotFound:
      case ProbeOutcome::Cancelled:
        listened = true;
        output(kNotFound + names[i] + kCrLf);
        break;
      case ProbeOutcome::Failed:
        output("ERROR ON PORT " + names[i] + ": " + run.result.error + kCrLf);
        break;
    }
  }
  if (found) return ProbeOutcome::Found;
  if (failure) return ProbeOutcome::FailureAnswer;
  // Ctrl+C: the lines tell where each port stood, the run counts as cancelled.
  if (cancel.IsSet()) return ProbeOutcome::Cancelled;
  if (listened) return ProbeOutcome::NotFound;
  return ProbeOutcome::Failed;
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
    case ProbeOutcome::FailureAnswer:
      return 3;
    case ProbeOutcome::Cancelled:
      return 130;
  }
  return 2;
}
