// lineprobe's run over an abstract serial port: choose the port from the arguments, open it,
// type the optional text, listen for the reply while echoing it, give the verdict, close.
// Portable; the console and the pause are passed in so tests can record them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lineprobe/probe/probe_port.h"
#include "lineprobe/probe/probe_port_list.h"

// The pause after the first carriage return and after each text byte.
constexpr int kSendPauseMs = 20;
// The length of one wait for a character.
constexpr int kListenWaitMs = 2000;
// Listening lasts at most this many waits' time, even while the device goes on sending.
constexpr int kListenLimitInWaits = 30;

// Writes bytes to standard output and flushes them at once.
using ProbeOutput = std::function<void(const std::string& bytes)>;
// Pauses the run for the given number of milliseconds.
using ProbePause = std::function<void(int milliseconds)>;
// Milliseconds of a clock that never goes back (any origin).
using ProbeClock = std::function<int64_t()>;

// How the run types and listens: the length of each wait for a character, the texts that
// count as an answer, the texts that count as a failure (none unless given) and what
// surrounds the typed text.
struct ListenSettings {
  int waitMs = kListenWaitMs;
  std::vector<std::string> answers{"***", "OK"};
  // A reply that holds one of these ends listening at once and is judged a failure, even
  // when it holds an answer too.
  std::vector<std::string> failures;
  // Typed before and after the text, byte by byte like the text itself.
  std::string lineEnd = "\r";
  // How long to wait for a port that is absent or held by another program, in ms; 0 opens
  // once, as usual.
  int openWaitMs = 0;
  // An answer ends listening at once, as a failure text does; else listening goes on until
  // the device falls silent.
  bool stopOnAnswer = false;
  // Control bytes of the echo other than CR, LF and tab are shown as "\xNN".
  bool escapeEcho = false;
};

// How a run ended.
enum class ProbeOutcome {
  Found,          // the reply held an answer
  NotFound,       // listening ended without one; the verdict line was written
  Cancelled,      // no answer, and the console cut the run short: after Ctrl+C the verdict line
                  // was written as for NotFound (or, in a wait for a port, the "Error: " line
                  // of where the wait stood); a run told to end (EndRequested) writes none
  Failed,         // an error ended the run; the "Error: " line was written
  FailureAnswer,  // the reply held one of the failure texts; "FAILED ON PORT <port>: <text>"
                  // was written
};

// A wait for a port (--wait) that the console cut short; what() is the last open error.
class WaitCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `reply` contains "***" or "OK" (byte-exact, case-sensitive; NUL bytes are
// ordinary bytes).
bool ReplyFound(const std::string& reply);
// True when `reply` contains one of `answers`, compared the same way.
bool ReplyFound(const std::string& reply, const std::vector<std::string>& answers);

// The line that tells the error which ended the run: "Error: " + message + CR LF.
std::string ErrorLine(const std::string& message);

// The port to open: the first argument, else "COM1". `args` excludes the program name.
std::string ProbePortName(const std::vector<std::string>& args);

// The program run with `args` (without the program name; empty arguments already dropped).
// Sets the port name, opens the port, sends "\r" + args[1] + "\r" one byte per WriteText when
// there are two or more arguments (a pause of kSendPauseMs after every write but the last),
// listens with `cancel` as stop handle, echoes every chunk through `output`, writes
// "NOT FOUND ON PORT <port>\r\n" when the reply holds neither "***" nor "OK", and closes the
// port. Listening ends at the first wait that ends without a character, or once
// kListenLimitInWaits waits' time (by `now`) has passed since it began: the last wait is cut
// to what is left. Any error ends the steps: the port is closed first, then "Error: <message>\r\n"
// is written. An error while closing after a normal run comes after the echo and the verdict. When
// closing also fails after an earlier error, the earlier error is the one written. `cancel` also
// tells when to stop typing (SendingStopped: listening and the verdict follow) and when to end the
// run (EndRequested: no further step, no verdict, the port closed; an error while closing is still
// written). Returns the exit code, 0 in every case.
int RunProbe(const std::vector<std::string>& args, SerialPort& port, const CancelSignal& cancel,
             const ProbeOutput& output, const ProbePause& pause, const ProbeClock& now);

// RunProbe with the waits and answers of `listen`; returns how the run ended. The console
// text and the steps are the same as RunProbe's for the same reply.
// The device's echo of the typed text at the start of the reply is shown but not searched for
// answers or failure texts. The verdict and an "Error: " line start a line of their own: when
// the echo did not end with a line feed, CR LF comes first. A failure text (or, with
// listen.stopOnAnswer, an answer) ends listening; the bytes already queued then are read and
// shown before the verdict. Only the end of the reply that the texts need is kept.
// With listen.openWaitMs and a `watch`, an open that fails because the port is absent or busy
// is tried again at each change the watch notices, until it opens or the time is up; then the
// last error is told as usual, for a port another program still holds followed by what the
// watch knows of its holders.
ProbeOutcome ProbeLine(const std::vector<std::string>& args, const ListenSettings& listen,
                       SerialPort& port, const CancelSignal& cancel, const ProbeOutput& output,
                       const ProbePause& pause, const ProbeClock& now, PortWatch* watch = nullptr);

// Lists the serial ports present now, as `lineprobe --list` shows them.
using ListPorts = std::function<std::vector<SerialPortInfo>()>;

// How the port list is read for a port given by identity or for --all: once, or, with
// `waitMs` above 0 and a `watch`, a `cancel` and a `now`, again at each new port the watch
// notices until the list holds what is asked for, `cancel` is set or `waitMs` has passed by
// `now`.
struct PortListReading {
  ListPorts list;
  int waitMs = 0;
  PortWatch* watch = nullptr;
  const CancelSignal* cancel = nullptr;
  ProbeClock now;
};

// ResolvePortIdentity over the ports `reading` lists. A list in which no port matches is read
// again while the reading may wait; the error of a malformed identity or of more than one
// match comes at once. When the time is up, the error of the last list.
std::string ResolvePortIdentity(const std::string& name, const PortListReading& reading,
                                std::string& resolved);

// PortsToProbeAll over the ports `reading` lists. A list with no port to probe is read again
// while the reading may wait; the error of a malformed filter comes at once. When no port is
// left to probe, the error says so: for a filter as ResolvePortIdentity does, naming the
// ports there are.
std::string PortsToProbeAll(const std::string& filter, const PortListReading& reading,
                            std::vector<std::string>& names);

// Makes a closed serial port, one for each port `ProbeAll` probes.
using MakeSerialPort = std::function<std::unique_ptr<SerialPort>()>;
// Runs every job of `jobs` at once and returns when all have ended.
using RunJobsTogether = std::function<void(const std::vector<std::function<void()>>& jobs)>;

// Probes every port of `names` at once, each as a job of `together` with a port from
// `makePort`, as ProbeLine does with `text` typed when it is not empty (`args` being the port
// and the text). The replies are not echoed; once all have ended, one line per port in the
// order of `names`: "FOUND ON PORT <name>", "NOT FOUND ON PORT <name>", "FAILED ON PORT
// <name>: <text>" or "ERROR ON PORT <name>: <message>" (a port that cannot be opened is
// reported so and does not stop the others). With a `watch`, the message of a port that
// another program holds goes on with what the watch knows of its holders. Returns Found when
// any port answered, else FailureAnswer when any gave a failure text, else Cancelled after
// Ctrl+C, else NotFound when any was listened to, else Failed. A run told to end
// (EndRequested) writes no line and is Cancelled.
ProbeOutcome ProbeAll(const std::vector<std::string>& names, const std::string& text,
                      const ListenSettings& listen, const MakeSerialPort& makePort,
                      const CancelSignal& cancel, const ProbeOutput& output,
                      const ProbePause& pause, const ProbeClock& now,
                      const RunJobsTogether& together, const PortWatch* watch = nullptr);

// The exit code of a run that ended with `outcome`: 0 always without `verdictExitCode`;
// with it 0 found, 1 not found, 2 failed, 3 a failure answer, 130 cancelled before an answer
// came.
int ProbeExitCode(ProbeOutcome outcome, bool verdictExitCode);
