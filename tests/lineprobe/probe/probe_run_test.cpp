// lineprobe's run against a scripted port: what goes on the wire, what reaches the console,
// when listening ends, and how errors are told.
#include "lineprobe/probe/probe_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/fake_serial_port.h"
#include "lineprobe/allocation_meter.h"
#include "lineprobe/run_together.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Op = FakeSerialPort::Op;

namespace {

// Builds settings that differ from the usual ones only in the wait per read and the answers
// searched for; every other field keeps its default, which the test at the end of this group pins
// to a 2000 ms wait and the answers "***" and "OK".
ListenSettings Listening(int waitMs, const std::vector<std::string>& answers) {
  ListenSettings listen;
  listen.waitMs = waitMs;
  listen.answers = answers;
  return listen;
}

// Pairs a scripted port with a cancel signal, so one object can set up arrivals and failures, run
// the probe, and then read back the port's log and output.
struct ProbeRun {
  FakeSerialPort port;
  FakeCancelSignal cancel;

  // Console output, pauses and the clock all come from the same fake, so everything the run
  // writes, waits or sleeps shows up in one ordered log against one fake time; the tests expect
  // exit code 0 here whether the reply was found, missing, cancelled or failed.
  int Run(const std::vector<std::string>& args) {
    return RunProbe(args, port, cancel, port.Output(), port.Pause(), port.Clock());
  }

  // The log entries that start with `prefix`.
  std::vector<std::string> Entries(const std::string& prefix) const {
    // compare(0, n, prefix) clamps to the entry's length, so an entry shorter than the prefix just
    // compares unequal instead of throwing.
    std::vector<std::string> found;
    for (const auto& e : port.log) {
      if (e.compare(0, prefix.size(), prefix) == 0) found.push_back(e);
    }
    return found;
  }
};

// ---- Replies and the verdict ----------------------------------------------------------------

struct ReplyCase {
  const char* name;
  // The fake hands over one chunk during each wait, so splitting a reply across chunks tests
  // matching across reads.
  std::vector<std::string> chunks;  // one per wait
  // The whole console stream: every chunk echoed in order, then the verdict line if no answer was
  // found.
  std::string expectedOutput;
};

// Takes an explicit size so embedded NUL bytes stay in the string; building from a plain const
// char* would stop at the first NUL.
std::string Bytes(const char* data, size_t size) { return std::string(data, size); }

// Each case uses the usual answers "OK" and "***", matched case-sensitively on raw bytes. "TOKEN"
// counts because it contains "OK". In "\0\x01O" + "\0K" + "K" the O is followed by a NUL, so no
// "OK" forms. The verdict is preceded by "\r\n" unless the echo already ended with '\n'; a lone
// '\r' leaves the line open, hence "AT\r\r\n".
const ReplyCase kReplyCases[] = {
    {"SilentDevice", {}, "NOT FOUND ON PORT COM3\r\n"},
    {"OkInOneRead", {"\r\nOK\r\n"}, "\r\nOK\r\n"},
    {"OkSplitOverTwoReads", {"O", "K"}, "OK"},
    {"StarsFoundNothingAfterEcho", {"***"}, "***"},
    {"StarsSplitOverThreeReads", {"*", "*", "*"}, "***"},
    {"LowerCaseOkNotFound", {"ok\r\n"}, "ok\r\nNOT FOUND ON PORT COM3\r\n"},
    {"TokenContainsOk", {"TOKEN"}, "TOKEN"},
    {"TwoStarsNotEnough", {"**", "x*"}, "**x*\r\nNOT FOUND ON PORT COM3\r\n"},
    {"NulBytesDoNotCutTheSearch",
     {Bytes("\0\x01O", 3), Bytes("\0K", 2), "K"},
     Bytes("\0\x01O\0KK", 6) + "\r\nNOT FOUND ON PORT COM3\r\n"},
    {"OkAfterNulBytes", {Bytes("\0\0\x7f\x1b", 4), "OK"}, Bytes("\0\0\x7f\x1b", 4) + "OK"},
    {"VerdictStartsALineOfItsOwnAfterAnOpenLine", {"AT"}, "AT\r\nNOT FOUND ON PORT COM3\r\n"},
    {"VerdictAfterALineFeedNeedsNoOtherLineEnd", {"AT\n"}, "AT\nNOT FOUND ON PORT COM3\r\n"},
    {"CarriageReturnAloneLeavesTheLineOpen", {"AT\r"}, "AT\r\r\nNOT FOUND ON PORT COM3\r\n"},
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ProbeReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProbeReply, EchoesEveryChunkAndJudgesTheWholeReply) {
  const ReplyCase& c = GetParam();
  ProbeRun run;
  run.port.arrivals.assign(c.chunks.begin(), c.chunks.end());

  // A single argument names the port only, so nothing is typed and listening starts right after
  // the open.
  EXPECT_EQ(run.Run({"COM3"}), 0);

  EXPECT_EQ(run.port.output, c.expectedOutput);
  // Each chunk is echoed by itself, as soon as it is read.
  std::vector<std::string> echoes;
  // Builds the expected "Out " entry for each chunk on its own, which shows each read is passed to
  // the console before the next wait.
  for (const auto& chunk : c.chunks) echoes.push_back("Out " + chunk);
  std::vector<std::string> outs = run.Entries("Out ");
  // Cuts the log's "Out " entries to the number of chunks, dropping the verdict entry that may
  // follow; if fewer echoes were logged the comparison still fails on size.
  outs.resize(std::min(outs.size(), echoes.size()));
  EXPECT_EQ(outs, echoes);
  // One wait per chunk, then the silent one that ends listening; then the port is closed.
  EXPECT_EQ(run.Entries("Wait").size(), c.chunks.size() + 1);
  // The usual settings wait 2000 ms, and the silent wait is the one that ends listening.
  EXPECT_EQ(run.Entries("Wait").back(), "Wait 2000 timeout");
  // The port is closed last, after the verdict has been written.
  EXPECT_EQ(run.port.log.back(), "Close");
  EXPECT_FALSE(run.port.IsOpen());
}

// The lambda names each instance after its case, so case names must stay valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Replies, ProbeReply, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeVerdict, IsWrittenBeforeThePortCloses) {
  ProbeRun run;
  run.port.arrivals = {"x"};
  run.Run({"COM3"});
  // Each wait that sees data is followed by a queue count and a read of exactly that many bytes;
  // the verdict "Out" comes after the silent wait and before "Close".
  EXPECT_THAT(run.port.log,
              ElementsAre("SetPort COM3", "Open", "Wait 2000 rx", "Count 1", "Read 1 -> 1", "Out x",
                          "Wait 2000 timeout", "Out \r\nNOT FOUND ON PORT COM3\r\n", "Close"));
}

TEST(ProbeVerdict, RepeatsThePortNameUnchanged) {
  // Lower case, a device path, a Win32 device namespace path and a name with a blank: none is
  // normalised, either in the verdict or in what SetPort receives.
  for (const std::string port : {"com3", "/dev/ttyUSB0", "\\\\.\\COM12", "COM 1"}) {
    ProbeRun run;
    run.Run({port});
    EXPECT_EQ(run.port.output, "NOT FOUND ON PORT " + port + "\r\n");
    EXPECT_EQ(run.port.log.front(), "SetPort " + port);
  }
}

// ReplyFound checks the usual answers on exact bytes: a NUL inside "O\0K" or "*\0**" breaks the
// match, a leading NUL does not, no case folding applies, and an empty reply finds nothing.
TEST(ProbeReplyFound, SearchesBytesExactly) {
  EXPECT_TRUE(ReplyFound("OK"));
  EXPECT_TRUE(ReplyFound("x***y"));
  EXPECT_TRUE(ReplyFound(std::string("\0OK", 3)));
  EXPECT_FALSE(ReplyFound(std::string("O\0K", 3)));
  EXPECT_FALSE(ReplyFound("Ok oK ok"));
  EXPECT_FALSE(ReplyFound("*\0**"));
  EXPECT_FALSE(ReplyFound(""));
}

// ---- Listening ------------------------------------------------------------------------------

// Listening ends at the first silent wait, or once thirty waits' time has passed since it
// began, however the reply is cut into reads.
TEST(ProbeListen, ReplyTricklingInByteByByteIsJudgedWhole) {
  // 200 bytes one at a time 1 ms apart, then OK: far more reads than thirty, well inside
  // the time.
  ProbeRun run;
  // The reply built here is exactly what the console should show, since the answer "OK" arrives
  // last and no verdict line follows a found answer.
  std::string reply;
  for (int i = 0; i < 200; ++i) {
    const std::string byte(1, static_cast<char>('a' + i % 26));
    run.port.arrivals.push_back(byte);
    reply += byte;
  }
  run.port.arrivals.push_back("O");
  run.port.arrivals.push_back("K");
  run.Run({"COM3"});
  EXPECT_EQ(run.port.output, reply + "OK");
  // 200 single bytes plus "O" and "K" give 202 reads, far more than thirty, so the listening bound
  // cannot be a count of reads.
  EXPECT_EQ(run.Entries("Read").size(), 202u);
  // Listening still ends on a silent wait, not on the bound.
  EXPECT_EQ(run.Entries("Wait").back(), "Wait 2000 timeout");
}

struct BoundCase {
  const char* name;
  int waitMs;
  // Each chunk arrives this many fake milliseconds into a wait; the fake's endless text means the
  // device never falls silent.
  int arrivalMs;  // how long the device takes for each chunk; it never stops
};

// Traced with bound = 30 * waitMs: 2000/7 gives 60000 = 8571*7 + 3, so 8571 full waits and a last
// 3 ms wait; 2000/1999 gives 30 full waits and a last 30 ms one; 100/3 gives 3000 = 1000*3
// exactly, so 1000 waits and no short one.
const BoundCase kBoundCases[] = {
    {"FastTalker", 2000, 7},
    {"TalkerJustInsideEachWait", 2000, 1999},
    {"ShortWaits", 100, 3},
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ProbeListenBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ProbeListenBound, DeviceThatNeverStopsEndsAfterThirtyWaitsOfTime) {
  const BoundCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  // The fake keeps sending "d" forever, so only the time bound can end listening.
  port.endless = "d";
  port.arrivalMs = c.arrivalMs;
  // ProbeLine is called directly so the outcome can be checked instead of the exit code RunProbe
  // returns.
  EXPECT_EQ(ProbeLine({"COM3"}, Listening(c.waitMs, {"OK"}), port, cancel, port.Output(),
                      port.Pause(), port.Clock()),
            ProbeOutcome::NotFound);

  // Computed in 64 bits so thirty times a large wait cannot overflow int.
  const int64_t bound = int64_t{30} * c.waitMs;
  // The fake clock stops exactly at the bound, which means the last wait is shortened to the time
  // left rather than overshooting.
  EXPECT_EQ(port.nowMs, bound);
  // Every wait is as long as usual except the last, which ends at the bound.
  std::vector<std::string> waits;
  for (const auto& e : port.log) {
    // rfind with position 0 can only match at the start, so this keeps the entries that begin with
    // "Wait".
    if (e.rfind("Wait", 0) == 0) waits.push_back(e);
  }
  // Each full wait ends after one arrival interval with a chunk; the remainder, if any, is the
  // shortened last wait.
  const size_t full = static_cast<size_t>(bound / c.arrivalMs);
  const int64_t rest = bound % c.arrivalMs;
  ASSERT_EQ(waits.size(), full + (rest ? 1 : 0));
  // The first wait uses the full configured wait, not the arrival interval.
  EXPECT_EQ(waits.front(), "Wait " + std::to_string(c.waitMs) + " rx");
  if (rest) {
    EXPECT_EQ(waits.back(), "Wait " + std::to_string(rest) + " rx");
  }
  // Every chunk read is echoed; what the device sends after the bound is dropped unread.
  EXPECT_EQ(port.output, std::string(waits.size(), 'd') + "\r\nNOT FOUND ON PORT COM3\r\n");
  EXPECT_EQ(port.log.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Devices, ProbeListenBound, ::testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeListen, BoundCountsFromTheStartOfListeningNotOfTheRun) {
  // The typing takes its time; the device then answers after 59 s of chatter.
  ProbeRun run;
  // Each of the 60 chunks takes 1000 ms, so the "OK" comes 60 s after listening starts, exactly
  // thirty 2000 ms waits.
  run.port.arrivalMs = 1000;
  for (int i = 0; i < 59; ++i) run.port.arrivals.push_back(".");
  run.port.arrivals.push_back("OK");
  // A 100-byte text is sent as 102 single-byte writes with a pause after all but the last; if that
  // time counted toward the bound, the "OK" would come too late.
  run.Run({"COM3", std::string(100, 'A')});
  EXPECT_EQ(run.port.output, std::string(59, '.') + "OK");
}

TEST(ProbeListen, EachReadTakesEverythingQueued) {
  ProbeRun run;
  // Bytes queued before the first wait end it at once and are read whole, so a single read of 5
  // proves reads take the whole queue, not a byte at a time.
  run.port.queuedAtOpen = "early";
  run.port.arrivals = {"late"};
  run.Run({"COM3"});
  // The bytes queued before the first wait end it at once and are read in one piece.
  EXPECT_THAT(run.Entries("Read"), ElementsAre("Read 5 -> 5", "Read 4 -> 4"));
  EXPECT_EQ(run.port.output, "earlylate\r\nNOT FOUND ON PORT COM3\r\n");
}

TEST(ProbeListen, CancelBeforeListeningEndsTheFirstWaitAtOnce) {
  ProbeRun run;
  // Set before the run starts; sending is not cut short by it, only listening.
  run.cancel.Set();
  run.port.arrivals = {"OK"};  // would come, but only during a wait that no longer runs
  EXPECT_EQ(run.Run({"COM3", "AT"}), 0);

  // Sending goes on to the end; the first wait then returns at once.
  EXPECT_EQ(run.Entries("Write").size(), 4u);
  // A wait that starts with the cancel already set returns at once as "stopped", so the arrival
  // scripted for it is never read.
  EXPECT_THAT(run.Entries("Wait"), ElementsAre("Wait 2000 stopped"));
  // Nothing was read, so the output is just the verdict, and it still ends with Close.
  EXPECT_EQ(run.port.output, "NOT FOUND ON PORT COM3\r\n");
  EXPECT_EQ(run.port.log.back(), "Close");
}

TEST(ProbeListen, QueuedArrivalWinsOverCancel) {
  ProbeRun run;
  // Cancel is set, yet the bytes already queued still end the first wait with "rx" and are read;
  // only the next wait stops.
  run.cancel.Set();
  run.port.queuedAtOpen = "OK";
  run.Run({"COM3"});
  EXPECT_THAT(run.Entries("Wait"), ElementsAre("Wait 2000 rx", "Wait 2000 stopped"));
  // "OK" was found before the stop, so no verdict line follows it.
  EXPECT_EQ(run.port.output, "OK");
}

// ---- What the console asks for during the run ----------------------------------------------

enum class Request { Interrupt, StopSending, End };

struct ConsoleCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> arrivals;
  // The port runs the console's request right after this log entry is written, which fixes exactly
  // where in the run it arrives.
  const char* after;  // the log entry after which the console asks
  Request request;
  std::vector<std::string> expectedLog;
};

// The same "AT" run at the same point gets three requests: Interrupt lets the remaining writes go
// out and then judges; StopSending drops the rest of the text and still judges; End closes at once
// with neither listening nor verdict. End after a chunk keeps its echo but reads no more; End
// before opening leaves only SetPort, with neither Open nor Close.
const ConsoleCase kConsoleCases[] = {
    {"InterruptWhileSendingLetsTheTextGoOut",
     {"COM3", "AT"},
     {"OK"},
     "Write 41",
     Request::Interrupt,
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Write 54",
      "Pause 20", "Write 0D", "Wait 2000 stopped", "Out NOT FOUND ON PORT COM3\r\n", "Close"}},
    {"SecondInterruptWhileSendingStopsTheTextAndJudges",
     {"COM3", "AT"},
     {"OK"},
     "Write 41",
     Request::StopSending,
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Wait 2000 stopped",
      "Out NOT FOUND ON PORT COM3\r\n", "Close"}},
    {"EndWhileSendingClosesWithoutListeningOrVerdict",
     {"COM3", "AT"},
     {"OK"},
     "Write 41",
     Request::End,
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Close"}},
    {"EndWhileListeningKeepsTheEchoAndGivesNoVerdict",
     {"COM3"},
     {"x", "y"},
     "Out x",
     Request::End,
     {"SetPort COM3", "Open", "Wait 2000 rx", "Count 1", "Read 1 -> 1", "Out x", "Close"}},
    {"EndBeforeOpeningOpensNothing",
     {"COM3", "AT"},
     {},
     "SetPort COM3",
     Request::End,
     {"SetPort COM3"}},
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ProbeConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ProbeConsole, StepsFollowTheRequest) {
  const ConsoleCase& c = GetParam();
  ProbeRun run;
  run.port.arrivals.assign(c.arrivals.begin(), c.arrivals.end());
  // The lambda captures the run and case by reference; both outlive the run.
  run.port.After(c.after, [&run, &c] {
    switch (c.request) {
      case Request::Interrupt:
        // Set plays the console's interrupt, the same call the Ctrl+C tests use.
        run.cancel.Set();
        break;
      case Request::StopSending:
        run.cancel.StopSending();
        break;
      case Request::End:
        run.cancel.End();
        break;
    }
  });
  // Every request still leaves the exit code at 0.
  EXPECT_EQ(run.Run(c.args), 0);
  EXPECT_THAT(run.port.log, ElementsAreArray(c.expectedLog));
  // Holds both when the port was closed and when it was never opened.
  EXPECT_FALSE(run.port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Requests, ProbeConsole, ::testing::ValuesIn(kConsoleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeConsole, ClosingErrorAfterAnEndIsStillTold) {
  ProbeRun run;
  run.port.arrivals = {"x"};
  // End arrives after "x" is shown, and Close then fails on its first call.
  run.port.After("Out x", [&run] { run.cancel.End(); });
  run.port.FailOn(Op::Close, 1, PortError(kErrPurge, 5));
  EXPECT_EQ(run.Run({"COM3"}), 0);
  // The failure on closing is still told even after End: "\r\n" first because "x" left the line
  // open, then the error line.
  EXPECT_EQ(run.port.output, "x\r\nError: PurgeComm function failed (win error code: 5)\r\n");
}

// ---- Arguments and what goes on the wire ----------------------------------------------------

struct SendCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> expectedLogUntilListening;
};

// With no arguments the port is COM1; a single argument sends nothing; arguments past the second
// are ignored. Bytes are logged as two hex digits, so a blank shows as 20 and 0xE9 passes through
// unchanged; the text is wrapped in the usual CR line ends.
const SendCase kSendCases[] = {
    {"NoArgumentsOpensCom1AndSendsNothing", {}, {"SetPort COM1", "Open"}},
    {"OneArgumentSendsNothing", {"COM7"}, {"SetPort COM7", "Open"}},
    {"PortAndText",
     {"COM3", "AT"},
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Write 54",
      "Pause 20", "Write 0D"}},
    {"FurtherArgumentsChangeNothing",
     {"COM3", "AT", "ATZ", "x"},
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Write 54",
      "Pause 20", "Write 0D"}},
    {"TextWithBlanksIsSentAsIs",
     {"COM3", "A T"},
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write 41", "Pause 20", "Write 20",
      "Pause 20", "Write 54", "Pause 20", "Write 0D"}},
    {"HighBytesAreSentUnchanged",
     {"COM3", "\xE9"},
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Write E9", "Pause 20", "Write 0D"}},
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class ProbeSend : public ::testing::TestWithParam<SendCase> {};

// Compares only the log up to the first wait, so what follows the listening is left to other
// tests.
TEST_P(ProbeSend, WritesEachByteAloneWithAPauseAfterAllButTheLast) {
  const SendCase& c = GetParam();
  ProbeRun run;
  run.Run(c.args);
  std::vector<std::string> expected = c.expectedLogUntilListening;
  // Listening starts right after the last write, without a pause.
  expected.push_back("Wait 2000 timeout");
  std::vector<std::string> log = run.port.log;
  // Trims the log to the expected length so entries after the first wait are ignored; a shorter
  // log still fails the comparison.
  log.resize(std::min(log.size(), expected.size()));
  EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ProbeSend, ::testing::ValuesIn(kSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Errors ---------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> arrivals;
  Op failingOp;
  // Which call of the failing operation fails, counting from 1.
  int nth;
  PortError error;
  std::vector<std::string> expectedLog;
};

// The error line is always written after Close, and Close is skipped only when the open failed.
// When an echo left a line open ("hi", "OK"), "\r\n" comes before the error. A PortError with no
// code drops the "(win error code: ...)" part, and a code of -1 is printed signed.
const ErrorCase kErrorCases[] = {
    {"OpenFailsNothingSentNothingToClose",
     {"COM9", "AT"},
     {},
     Op::Open,
     1,
     PortError(kErrOpen, 2),
     {"SetPort COM9", "Out Error: Unable to open com port (win error code: 2)\r\n"}},
    {"WriteFailsPortClosedBeforeTheErrorLine",
     {"COM3", "AT"},
     {},
     Op::Write,
     2,
     PortError(kErrWrite, 1117),
     {"SetPort COM3", "Open", "Write 0D", "Pause 20", "Close",
      "Out Error: WriteFile function failed (win error code: 1117)\r\n"}},
    {"WaitFailsAfterEchoNoVerdict",
     {"COM3"},
     {"hi"},
     Op::Wait,
     2,
     PortError(kErrWait, 6),
     {"SetPort COM3", "Open", "Wait 2000 rx", "Count 2", "Read 2 -> 2", "Out hi", "Close",
      "Out \r\nError: WaitForEvent method failed (win error code: 6)\r\n"}},
    {"QueueCountFails",
     {"COM3"},
     {"OK"},
     Op::Count,
     1,
     PortError(kErrQueueCount, 22),
     {"SetPort COM3", "Open", "Wait 2000 rx", "Close",
      "Out Error: ClearCommError function failed (win error code: 22)\r\n"}},
    {"ReadFailsWithoutCode",
     {"COM3"},
     {"OK"},
     Op::Read,
     1,
     PortError(kErrRead),
     {"SetPort COM3", "Open", "Wait 2000 rx", "Count 2", "Close",
      "Out Error: ReadFile function failed\r\n"}},
    {"CloseFailsAfterVerdict",
     {"COM3"},
     {},
     Op::Close,
     1,
     PortError(kErrPurge, 5),
     {"SetPort COM3", "Open", "Wait 2000 timeout", "Out NOT FOUND ON PORT COM3\r\n", "Close",
      "Out Error: PurgeComm function failed (win error code: 5)\r\n"}},
    {"CloseFailsAfterFoundAnswer",
     {"COM3"},
     {"OK"},
     Op::Close,
     1,
     PortError(kErrPurge, -1),
     {"SetPort COM3", "Open", "Wait 2000 rx", "Count 2", "Read 2 -> 2", "Out OK",
      "Wait 2000 timeout", "Close",
      "Out \r\nError: PurgeComm function failed (win error code: -1)\r\n"}},
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ProbeError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ProbeError, ClosesThePortThenWritesTheErrorLine) {
  const ErrorCase& c = GetParam();
  ProbeRun run;
  run.port.arrivals.assign(c.arrivals.begin(), c.arrivals.end());
  run.port.FailOn(c.failingOp, c.nth, c.error);
  // Errors are told on the console but the exit code stays 0.
  EXPECT_EQ(run.Run(c.args), 0);
  EXPECT_THAT(run.port.log, ElementsAreArray(c.expectedLog));
  EXPECT_FALSE(run.port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Failures, ProbeError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeErrorReporting, FirstErrorWinsWhenClosingFailsToo) {
  ProbeRun run;
  // Both the wait and the close fail; only the wait's error, the first to happen, is told.
  run.port.FailOn(Op::Wait, 1, PortError(kErrWait, 6));
  run.port.FailOn(Op::Close, 1, PortError(kErrPurge, 5));
  run.Run({"COM3"});
  EXPECT_EQ(run.port.output, "Error: WaitForEvent method failed (win error code: 6)\r\n");
}

TEST(ProbeErrorReporting, RunTimeErrorIsToldWithItsOwnMessage) {
  ProbeRun run;
  run.port.arrivals = {"abc"};
  // A failure that is not a PortError is told as "Error: " followed by its own message, and the
  // port is still closed.
  run.port.FailOn(Op::Read, 1, std::runtime_error("Out of memory"));
  EXPECT_EQ(run.Run({"COM3"}), 0);
  EXPECT_EQ(run.port.output, "Error: Out of memory\r\n");
  EXPECT_FALSE(run.port.IsOpen());
}

TEST(PortErrorMessageText, AppendsTheSignedCodeOnlyWhenThereIsOne) {
  // The code is appended in parentheses after the message; a negative code keeps its sign.
  EXPECT_STREQ(PortError(kErrOpen, 2).what(), "Unable to open com port (win error code: 2)");
  EXPECT_STREQ(PortError(kErrOpen, -2147024891).what(),
               "Unable to open com port (win error code: -2147024891)");
  EXPECT_STREQ(PortError(kErrOpen).what(), "Unable to open com port");
  // An explicit code of 0 still counts as an OS error; only a PortError made without a code has
  // none.
  EXPECT_TRUE(PortError(kErrOpen, 0).HasOsError());
  EXPECT_FALSE(PortError(kErrOpen).HasOsError());
}

}  // namespace

// ---- Listening settings, outcome and exit code ----------------------------------------------

namespace {

struct ListenCase {
  const char* name;
  std::vector<std::string> answers;
  // One chunk per wait, as in the reply cases above.
  std::vector<std::string> chunks;  // one per wait
  ProbeOutcome outcome;
};

// Given answers replace the usual ones, so "OK" no longer counts once "READY" is asked for; any
// one of several answers is enough; matching is case-sensitive; an answer containing a NUL is
// found across reads but not matched by the same text without the NUL.
const ListenCase kListenCases[] = {
    {"GivenAnswerSplitOverReads", {"READY"}, {"\r\nRE", "A", "DY\r\n"}, ProbeOutcome::Found},
    {"UsualAnswersNoLongerCount", {"READY"}, {"\r\nOK\r\n"}, ProbeOutcome::NotFound},
    {"AnyOfSeveralAnswers", {"ERROR", "CONNECT"}, {"CONN", "ECT 9600"}, ProbeOutcome::Found},
    {"AnswerIsCaseSensitive", {"Ready"}, {"READY"}, ProbeOutcome::NotFound},
    {"AnswerWithNulBytes",
     {std::string("A\0B", 3)},
     {std::string("xA\0", 3), "B"},
     ProbeOutcome::Found},
    {"NulByteDoesNotMatchTheEndOfAText", {std::string("A\0B", 3)}, {"AB"}, ProbeOutcome::NotFound},
    {"SilenceWithTheUsualAnswers", {"***", "OK"}, {}, ProbeOutcome::NotFound},
};

void PrintTo(const ListenCase& c, std::ostream* os) { *os << c.name; }

class ProbeListenSettings : public ::testing::TestWithParam<ListenCase> {};

TEST_P(ProbeListenSettings, JudgesTheWholeReplyByTheGivenAnswers) {
  const ListenCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  port.arrivals.assign(c.chunks.begin(), c.chunks.end());
  // Only the answers differ from the usual settings; the wait stays 2000 ms.
  const ListenSettings listen = Listening(2000, c.answers);

  EXPECT_EQ(ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock()),
            c.outcome);

  std::string echo;
  for (const auto& chunk : c.chunks) echo += chunk;
  // Found shows only the echo. Otherwise the verdict follows on a line of its own: "\r\n" is added
  // unless nothing was shown or the last byte shown was '\n'.
  EXPECT_EQ(port.output, c.outcome == ProbeOutcome::Found
                             ? echo
                             : echo + (echo.empty() || echo.back() == '\n' ? "" : "\r\n") +
                                   "NOT FOUND ON PORT COM3\r\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeListenSettings, ::testing::ValuesIn(kListenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeListenSettings, EveryWaitTakesTheGivenTime) {
  FakeSerialPort port;
  FakeCancelSignal cancel;
  port.arrivals = {"a", "b"};
  // Every wait, including the silent last one, uses 150 ms.
  ProbeLine({"COM3"}, Listening(150, {"OK"}), port, cancel, port.Output(), port.Pause(),
            port.Clock());
  std::vector<std::string> waits;
  for (const auto& e : port.log) {
    if (e.rfind("Wait", 0) == 0) waits.push_back(e);
  }
  EXPECT_THAT(waits, ElementsAre("Wait 150 rx", "Wait 150 rx", "Wait 150 timeout"));
}

TEST(ProbeListenSettings, UsualSettingsAreTheSpecifiedOnes) {
  const ListenSettings usual;
  // These defaults are what the RunProbe tests above rely on.
  EXPECT_EQ(usual.waitMs, 2000);
  EXPECT_EQ(usual.answers, (std::vector<std::string>{"***", "OK"}));
}

TEST(ProbeOutcomeOfRun, TellsFoundNotFoundFailedAndCancelled) {
  struct Case {
    const char* name;
    bool cancelFirst;
    std::vector<std::string> chunks;
    bool openFails;
    ProbeOutcome outcome;
  };
  // Cancel is set before the run; an error while opening outranks it, while bytes read before the
  // stop only count if they contain an answer: "ERROR" is not one of the usual answers, so that
  // run is Cancelled rather than NotFound.
  const Case cases[] = {
      {"answer", false, {"OK"}, false, ProbeOutcome::Found},
      {"silence", false, {}, false, ProbeOutcome::NotFound},
      {"open error", false, {}, true, ProbeOutcome::Failed},
      {"cancelled with nothing", true, {}, false, ProbeOutcome::Cancelled},
      {"cancelled after a non-answer", true, {"ERROR"}, false, ProbeOutcome::Cancelled},
      {"open error wins over cancel", true, {}, true, ProbeOutcome::Failed},
  };
  for (const Case& c : cases) {
    FakeSerialPort port;
    FakeCancelSignal cancel;
    if (c.cancelFirst) cancel.Set();
    // Queued at open, so the first wait reads it even though the cancel is set.
    for (const auto& chunk : c.chunks) port.queuedAtOpen += chunk;
    if (c.openFails) port.FailOn(Op::Open, 1, PortError(kErrOpen, 2));
    EXPECT_EQ(ProbeLine({"COM3"}, ListenSettings{}, port, cancel, port.Output(), port.Pause(),
                        port.Clock()),
              c.outcome)
        << c.name;
  }
}

TEST(ProbeOutcomeOfRun, RunToldToEndBeforeAnAnswerIsCancelledWithoutVerdict) {
  // True ends the run before anything opens; false ends it just after "x" is shown.
  for (bool endBeforeOpen : {true, false}) {
    FakeSerialPort port;
    FakeCancelSignal cancel;
    if (endBeforeOpen) {
      cancel.End();
    } else {
      port.arrivals = {"x", "y"};
      port.After("Out x", [&cancel] { cancel.End(); });
    }
    EXPECT_EQ(ProbeLine({"COM3"}, ListenSettings{}, port, cancel, port.Output(), port.Pause(),
                        port.Clock()),
              ProbeOutcome::Cancelled)
        << endBeforeOpen;
    // No verdict after End: nothing at all if nothing was read, otherwise just the echo with no
    // line end added.
    EXPECT_EQ(port.output, endBeforeOpen ? "" : "x");
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST(ProbeOutcomeOfRun, CancelAfterTheAnswerStillCountsAsFound) {
  FakeSerialPort port;
  FakeCancelSignal cancel;
  // The answer is queued at open, so the first wait reads it despite the cancel; "AT" is still
  // typed first.
  port.queuedAtOpen = "\r\nOK\r\n";
  cancel.Set();
  EXPECT_EQ(ProbeLine({"COM3", "AT"}, ListenSettings{}, port, cancel, port.Output(), port.Pause(),
                      port.Clock()),
            ProbeOutcome::Found);
  // A found answer gets no verdict line, even though the run was cancelled.
  EXPECT_EQ(port.output, "\r\nOK\r\n");
}

TEST(ProbeExitCode, IsZeroUnlessTheVerdictIsAskedFor) {
  const ProbeOutcome all[] = {ProbeOutcome::Found, ProbeOutcome::NotFound, ProbeOutcome::Cancelled,
                              ProbeOutcome::Failed};
  // Exit codes when the verdict is asked for, in the order of `all`: Found 0, NotFound 1,
  // Cancelled 130, Failed 2; without it every outcome gives 0.
  const int withVerdict[] = {0, 1, 130, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ProbeExitCode(all[i], false), 0);
    EXPECT_EQ(ProbeExitCode(all[i], true), withVerdict[i]);
  }
}

}  // namespace

// ---- Line ends around the text, failure answers ---------------------------------------------

namespace {

TEST(ProbeLineEnd, SurroundsTheTextAndKeepsThePauses) {
  // For each line end, the single-byte writes expected for the text "A".
  const struct {
    const char* lineEnd;
    std::vector<std::string> writes;
  } cases[] = {
      {"\r", {"Write 0D", "Write 41", "Write 0D"}},
      {"\n", {"Write 0A", "Write 41", "Write 0A"}},
      {"\r\n", {"Write 0D", "Write 0A", "Write 41", "Write 0D", "Write 0A"}},
      {"", {"Write 41"}},
  };
  // The line end is sent byte by byte before and after the text; an empty line end sends the text
  // alone.
  for (const auto& c : cases) {
    FakeSerialPort port;
    FakeCancelSignal cancel;
    ListenSettings settings;
    settings.lineEnd = c.lineEnd;
    ProbeLine({"COM3", "A"}, settings, port, cancel, port.Output(), port.Pause(), port.Clock());
    std::vector<std::string> sent, expected;
    for (const auto& e : port.log) {
      // Keeps only the entries that show sending and the first wait, so Open and the reads do not
      // disturb the comparison.
      if (e.rfind("Write", 0) == 0 || e.rfind("Pause", 0) == 0 || e.rfind("Wait", 0) == 0) {
        sent.push_back(e);
      }
    }
    // One byte per write, a pause after each but the last, listening at once after it.
    for (size_t i = 0; i < c.writes.size(); ++i) {
      expected.push_back(c.writes[i]);
      if (i + 1 < c.writes.size()) expected.push_back("Pause 20");
    }
    expected.push_back("Wait 2000 timeout");
    EXPECT_EQ(sent, expected) << c.writes.size();
  }
}

struct FailCase {
  const char* name;
  std::vector<std::string> failures;
  std::vector<std::string> chunks;  // one per wait
  ProbeOutcome outcome;
  std::string output;
  // The number of waits, which shows whether listening ended on the failure or on silence.
  size_t waits;
};

// A failure text ends listening as soon as it is complete, so "more" is never read and no silent
// wait happens. A failure outranks an answer read earlier. Of two failure texts, the one earlier
// in the reply is named, not the one listed first. An answer with no failure is Found after a
// silent wait, and "ERR" alone matches nothing.
const FailCase kFailCases[] = {
    {"FailureEndsListeningAtOnce",
     {"ERROR"},
     {"\r\nERR", "OR\r\n", "more"},
     ProbeOutcome::FailureAnswer,
     "\r\nERROR\r\nFAILED ON PORT COM3: ERROR\r\n",
     2},
    {"FailureWinsOverAnAnswer",
     {"ERROR", "BUSY"},
     {"OK\r\n", "BUSY\r\n"},
     ProbeOutcome::FailureAnswer,
     "OK\r\nBUSY\r\nFAILED ON PORT COM3: BUSY\r\n",
     2},
    {"FirstFailureInTheReplyIsNamed",
     {"ERROR", "NO CARRIER"},
     {"NO CARRIER ERROR"},
     ProbeOutcome::FailureAnswer,
     "NO CARRIER ERROR\r\nFAILED ON PORT COM3: NO CARRIER\r\n",
     1},
    {"AnswerWithoutFailureIsFound", {"ERROR"}, {"OK"}, ProbeOutcome::Found, "OK", 2},
    {"NeitherIsNotFound",
     {"ERROR"},
     {"ERR"},
     ProbeOutcome::NotFound,
     "ERR\r\nNOT FOUND ON PORT COM3\r\n",
     2},
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ProbeFailureAnswer : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProbeFailureAnswer, EndsListeningAndNamesTheFailure) {
  const FailCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  port.arrivals.assign(c.chunks.begin(), c.chunks.end());
  ListenSettings settings;
  // Only the failures are set; the answers stay the usual "***" and "OK".
  settings.failures = c.failures;
  EXPECT_EQ(ProbeLine({"COM3"}, settings, port, cancel, port.Output(), port.Pause(), port.Clock()),
            c.outcome);
  EXPECT_EQ(port.output, c.output);
  size_t waits = 0;
  // Adds one for each log entry that starts with "Wait".
  for (const auto& e : port.log) waits += e.rfind("Wait", 0) == 0 ? 1 : 0;
  EXPECT_EQ(waits, c.waits);
  // Close is last in every case, failure answers included.
  EXPECT_EQ(port.log.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeFailureAnswer, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeExitCode, FailureAnswerHasItsOwnCode) {
  // A failure answer has its own exit code when the verdict is asked for, and 0 otherwise, like
  // every other outcome.
  EXPECT_EQ(ProbeExitCode(ProbeOutcome::FailureAnswer, true), 3);
  EXPECT_EQ(ProbeExitCode(ProbeOutcome::FailureAnswer, false), 0);
}

}  // namespace

// ---- Waiting for a port ---------------------------------------------------------------------

namespace {

struct OpenWaitCase {
  const char* name;
  int waitMs;
  int failingOpens;  // opens that fail before one succeeds
  int errorCode;
  // The interval at which the fake port watch reports a change, each report leading to another
  // open attempt.
  int changeEveryMs;
  // Only the log up to the open or the error line is compared.
  std::vector<std::string> expectedLog;  // until the port is open or the error is told
};

// Each open attempt logs "Watch COM3"; only a successful open logs "Open". Codes 2 and 16 are
// waited for: with changes every 150 ms the waits are 2000, then 2000 - 150 = 1850. With changes
// every 700 ms, attempts come at 0, 700 and 1400, the last wait is 600 so it ends at 2000, and one
// more attempt there fails with the usual error. Code 13 is told at once, and openWaitMs 0 watches
// nothing.
const OpenWaitCase kOpenWaitCases[] = {
    {"PortAppearsWhileWaiting",
     2000,
     2,
     2,
     150,
     {"SetPort COM3", "Watch COM3", "WaitForChange 2000", "Watch COM3", "WaitForChange 1850",
      "Watch COM3", "Open"}},
    {"BusyPortFreed",
     2000,
     1,
     16,
     300,
     {"SetPort COM3", "Watch COM3", "WaitForChange 2000", "Watch COM3", "Open"}},
    {"PortThatNeverComesIsTheUsualErrorWhenTheTimeIsUp",
     2000,
     99,
     2,
     700,
     {"SetPort COM3", "Watch COM3", "WaitForChange 2000", "Watch COM3", "WaitForChange 1300",
      "Watch COM3", "WaitForChange 600", "Watch COM3",
      "Out Error: Unable to open com port (win error code: 2)\r\n"}},
    {"OtherErrorsAreNotWaitedFor",
     2000,
     1,
     13,
     100,
     {"SetPort COM3", "Watch COM3", "Out Error: Unable to open com port (win error code: 13)\r\n"}},
    {"WithoutWaitingNothingIsWatched",
     0,
     1,
     2,
     100,
     {"SetPort COM3", "Out Error: Unable to open com port (win error code: 2)\r\n"}},
};

void PrintTo(const OpenWaitCase& c, std::ostream* os) { *os << c.name; }

class ProbeOpenWait : public ::testing::TestWithParam<OpenWaitCase> {};

TEST_P(ProbeOpenWait, TriesAgainAtEachChangeUntilTheTimeIsUp) {
  const OpenWaitCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  // The watch is built on the port and logs into its log against its fake clock, so watch entries
  // interleave with port entries.
  FakePortWatch watch(port);
  watch.changeEveryMs = c.changeEveryMs;
  // The first `failingOpens` open calls fail with the case's code; the next one succeeds.
  for (int i = 1; i <= c.failingOpens; ++i)
    port.FailOn(Op::Open, i, PortError(kErrOpen, c.errorCode));
  // Once opened, the port answers "OK", so a successful open ends as Found.
  port.arrivals = {"OK"};
  ListenSettings listen;
  listen.openWaitMs = c.waitMs;
  const ProbeOutcome outcome =
      ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock(), &watch);
  std::vector<std::string> log = port.log;
  log.resize(std::min(log.size(), c.expectedLog.size()));
  EXPECT_EQ(log, c.expectedLog);
  // A case whose expected log ends with "Open" is one where the port opened.
  const bool opens = c.expectedLog.back() == "Open";
  EXPECT_EQ(outcome, opens ? ProbeOutcome::Found : ProbeOutcome::Failed);
  // substr(4) strips the "Out " prefix from the logged error line to get the bytes shown on the
  // console.
  EXPECT_EQ(port.output, opens ? "OK" : c.expectedLog.back().substr(4));
}

INSTANTIATE_TEST_SUITE_P(Ports, ProbeOpenWait, ::testing::ValuesIn(kOpenWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The console cutting the wait short cancels the run (exit code 130 with --exit-code, as in
// every other step), not a failure to open: Ctrl+C tells where the wait stood, a run told to
// end says nothing.
TEST(ProbeOpenWait, TheConsoleCancelsTheWait) {
  const struct {
    const char* what;
    bool end;
    const char* output;
  } cases[] = {
      {"Ctrl+C", false, "Error: Unable to open com port (win error code: 2)\r\n"},
      {"told to end", true, ""},
  };
  for (const auto& c : cases) {
    FakeSerialPort port;
    FakeCancelSignal cancel;
    FakePortWatch watch(port);
    for (int i = 1; i <= 9; ++i) port.FailOn(Op::Open, i, PortError(kErrOpen, 2));
    // The request comes during the first wait for a change, which waits the whole 5000 ms; the
    // nine failing opens are enough that the port never opens during the run.
    port.After("WaitForChange 5000", [&cancel, &c] { c.end ? cancel.End() : cancel.Set(); });
    ListenSettings listen;
    listen.openWaitMs = 5000;
    // Either request makes the outcome Cancelled, not Failed, even though the open never
    // succeeded.
    EXPECT_EQ(ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock(),
                        &watch),
              ProbeOutcome::Cancelled)
        << c.what;
    // Ctrl+C tells the last open error; End prints nothing.
    EXPECT_EQ(port.output, c.output) << c.what;
  }
}

}  // namespace

// ---- Waiting for a port given by identity ---------------------------------------------------

namespace {

// A Windows bench as the port list shows it at the fake port's time: the machine's COM1, and
// CP210x adapters that are plugged in at `cp210xAtMs` (COM7, serial 0001) and `secondAtMs`
// (COM8, serial 0002), their identity read from their device ids; -1 for never.
struct WindowsBench {
  // The fake port serves only as the clock: each listing is taken at its nowMs.
  FakeSerialPort& clock;
  int cp210xAtMs = -1;
  int secondAtMs = -1;
  // The number of times the list was read.
  int readings = 0;

  // COM1 is always listed; each adapter appears once its time has been reached and is never
  // removed again.
  std::vector<SerialPortInfo> List() {
    ++readings;
    std::vector<SerialPortInfo> ports{{"COM1", "Communications Port (COM1)", "", "", ""}};
    const struct {
      int atMs;
      const char* name;
      const char* instanceId;
    } adapters[] = {{cp210xAtMs, "COM7", "USB\\VID_10C4&PID_EA60\\0001"},
                    {secondAtMs, "COM8", "USB\\VID_10C4&PID_EA60\\0002"}};
    for (const auto& a : adapters) {
      // -1 means never plugged in; otherwise the adapter is missing until the fake time reaches
      // its moment.
      if (a.atMs < 0 || clock.nowMs < a.atMs) continue;
      // The identity is parsed from the hardware id and the instance id; the error texts below
      // show serials 0001 and 0002 taken from the instance ids.
      const UsbIdentity usb =
          UsbIdentityFromDeviceIds("USB\\VID_10C4&PID_EA60&REV_0100", a.instanceId);
      ports.push_back({a.name, "Silicon Labs CP210x", usb.usbId, usb.serial, ""});
    }
    return ports;
  }
};

TEST(ResolvePortIdentityWaiting, ReadsTheListAgainAtEachNewPortUntilOneMatches) {
  // The error text lists the ports that are present, so it names only COM1.
  const std::string noMatch = "usb:10c4:ea60 names no port; the ports are COM1";
  const std::string several =
      "usb:10c4:ea60 names more than one port: COM7 (usb=10c4:ea60 serial=0001), COM8 "
      "(usb=10c4:ea60 serial=0002); add the serial number or pick one by path";
  const struct {
    const char* what;
    const char* identity;
    int waitMs;
    int cp210xAtMs, secondAtMs;
    std::string error;
    std::string resolved;
    int64_t endMs;  // the fake time when the answer came
    // The expected log: the watch entries and the remaining time passed to each wait.
    std::vector<std::string> log;
  } cases[] = {
      {"plugged in while waiting",
       "usb:10c4:ea60",
       2000,
       250,
       -1,
       "",
       "COM7",
       300,
       {"WatchForNewPorts", "WaitForChange 2000", "WatchForNewPorts", "WaitForChange 1900",
        "WatchForNewPorts", "WaitForChange 1800", "WatchForNewPorts"}},
      {"by the serial number of its device id",
       "serial:0002",
       2000,
       -1,
       100,
       "",
       "COM8",
       100,
       {"WatchForNewPorts", "WaitForChange 2000", "WatchForNewPorts"}},
      {"never plugged in: no match when the time is up",
       "usb:10c4:ea60",
       250,
       -1,
       -1,
       noMatch,
       "",
       250,
       {"WatchForNewPorts", "WaitForChange 250", "WatchForNewPorts", "WaitForChange 150",
        "WatchForNewPorts", "WaitForChange 50", "WatchForNewPorts"}},
      {"two plugged in while waiting: more than one at once",
       "usb:10c4:ea60",
       2000,
       150,
       150,
       several,
       "",
       200,
       {"WatchForNewPorts", "WaitForChange 2000", "WatchForNewPorts", "WaitForChange 1900",
        "WatchForNewPorts"}},
      {"two there from the start: no waiting",
       "usb:10c4:ea60",
       2000,
       0,
       0,
       several,
       "",
       0,
       {"WatchForNewPorts"}},
      {"a malformed identity: no waiting",
       "usb:10c4",
       2000,
       -1,
       -1,
       "usb: takes usb:VID:PID or usb:VID:PID:SERIAL, four hex digits each, not \"usb:10c4\"",
       "",
       0,
       {"WatchForNewPorts"}},
      {"without --wait: one reading, the error at once",
       "usb:10c4:ea60",
       0,
       100,
       -1,
       noMatch,
       "",
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPort port;
    FakeCancelSignal cancel;
    FakePortWatch watch(port);
    WindowsBench bench{port, c.cp210xAtMs, c.secondAtMs};
    // The list function, how long to wait, the watch, the cancel signal and the clock, in that
    // order.
    const PortListReading reading{[&bench] { return bench.List(); }, c.waitMs, &watch, &cancel,
                                  port.Clock()};
    std::string resolved;
    // The error text is returned, empty on success; the resolved name is written only when a
    // single port matches.
    EXPECT_EQ(ResolvePortIdentity(c.identity, reading, resolved), c.error);
    EXPECT_EQ(resolved, c.resolved);
    EXPECT_EQ(port.nowMs, c.endMs);
    EXPECT_EQ(port.log, c.log);
    // One reading at the start and one after each wait.
    EXPECT_EQ(bench.readings, 1 + static_cast<int>(std::count_if(
                                      port.log.begin(), port.log.end(), [](const std::string& e) {
                                        return e.rfind("WaitForChange", 0) == 0;
                                      })));
  }
}

TEST(ResolvePortIdentityWaiting, CtrlCEndsTheWaitWithTheNoMatchError) {
  FakeSerialPort port;
  FakeCancelSignal cancel;
  FakePortWatch watch(port);
  // The cancel comes during the second wait, at 100 ms of fake time, long before the adapter
  // plugged in at 5000 ms appears.
  port.After("WaitForChange 9900", [&cancel] { cancel.Set(); });
  WindowsBench bench{port, 5000};
  std::string resolved;
  EXPECT_EQ(
      ResolvePortIdentity("usb:10c4:ea60",
                          {[&bench] { return bench.List(); }, 10000, &watch, &cancel, port.Clock()},
                          resolved),
      "usb:10c4:ea60 names no port; the ports are COM1");
  // The start, after the first wait and after the cancelled one: the list is still read once more
  // after the cancel, and it still finds no match.
  EXPECT_EQ(bench.readings, 3);
}

TEST(PortsToProbeAllWaiting, WaitsUntilThereIsAPortToProbe) {
  const struct {
    const char* what;
    int waitMs;
    int cp210xAtMs, secondAtMs;
    std::vector<std::string> names;
    int64_t endMs;
    std::string error;
  } cases[] = {
      {"the first adapter ends the wait", 2000, 250, 400, {"COM7"}, 300, ""},
      {"both that come together", 2000, 250, 250, {"COM7", "COM8"}, 300, ""},
      // No port to probe is told as for one port given by identity, with the candidates.
      {"none when the time is up",
       250,
       -1,
       -1,
       {},
       250,
       "usb:10c4:ea60 names no port; the ports are COM1"},
      {"without --wait, the list as it is",
       0,
       100,
       -1,
       {},
       0,
       "usb:10c4:ea60 names no port; the ports are COM1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPort port;
    FakeCancelSignal cancel;
    FakePortWatch watch(port);
    WindowsBench bench{port, c.cp210xAtMs, c.secondAtMs};
    // Starts non-empty so the test shows the names are replaced, and left empty when the call
    // fails.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(
        PortsToProbeAll(
            "usb:10c4:ea60",
            {[&bench] { return bench.List(); }, c.waitMs, &watch, &cancel, port.Clock()}, names),
        c.error);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(port.nowMs, c.endMs);
  }
  // A malformed filter is told at once.
  FakeSerialPort port;
  FakeCancelSignal cancel;
  FakePortWatch watch(port);
  WindowsBench bench{port};
  std::vector<std::string> names;
  // A filter that cannot be parsed is told at once, after a single reading and no waiting.
  EXPECT_NE(PortsToProbeAll(
                "usb:zz", {[&bench] { return bench.List(); }, 2000, &watch, &cancel, port.Clock()},
                names),
            "");
  EXPECT_EQ(bench.readings, 1);
}

}  // namespace

// ---- Every port at once ---------------------------------------------------------------------

namespace {

// A port that forwards to a fake the test keeps, so the fake outlives the run.
class PortRef final : public ForwardingSerialPort {
 public:
  // ProbeAll owns and destroys the port it is given; forwarding to a fake held in `kept` leaves
  // the fake to inspect after the run.
  explicit PortRef(FakeSerialPort& port) : ForwardingSerialPort(port) {}
};

TEST(ProbeAll, OneVerdictLinePerPortInOrderWhateverEachDid) {
  // Owns every fake made during the run, so the fakes outlive the ports ProbeAll drops.
  std::vector<std::unique_ptr<FakeSerialPort>> kept;
  std::vector<FakeSerialPort*> fakes;
  // One script per port, used in the order the ports are made: an answer, a reply with no answer,
  // a busy port that fails to open, and a failure text split over two reads.
  std::deque<std::function<void(FakeSerialPort&)>> scripts = {
      [](FakeSerialPort& p) { p.arrivals = {"\r\nOK\r\n"}; },
      [](FakeSerialPort& p) { p.arrivals = {"ATZ\r\n"}; },
      [](FakeSerialPort& p) { p.FailOn(Op::Open, 1, PortError(kErrOpen, 16)); },
      [](FakeSerialPort& p) {
        p.arrivals = {"\r\nERR", "OR\r\n"};
      },
  };
  // Each call makes a fake, scripts it, records it, and hands ProbeAll only a forwarding port.
  const MakeSerialPort make = [&]() -> std::unique_ptr<SerialPort> {
    kept.push_back(std::make_unique<FakeSerialPort>());
    scripts.front()(*kept.back());
    scripts.pop_front();
    fakes.push_back(kept.back().get());
    return std::make_unique<PortRef>(*kept.back());
  };
  FakeCancelSignal cancel;
  std::string out;
  ListenSettings listen;
  listen.failures = {"ERROR"};
  // The text "AT" goes to every port; the pause does nothing and the clock stays at 0.
  const ProbeOutcome outcome = ProbeAll(
      {"/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyUSB1"}, "AT", listen, make, cancel,
      [&out](const std::string& bytes) { out += bytes; }, [](int) {}, [] { return int64_t{0}; },
      RunTogether);

  // One line per port in the order given, whatever each did: found, not found, the open error with
  // its code, and the failure text named.
  EXPECT_EQ(out, "FOUND ON PORT /dev/ttyACM0\r\n"
                 "NOT FOUND ON PORT /dev/ttyS1\r\n"
                 "ERROR ON PORT /dev/ttyUSB0: Unable to open com port (win error code: 16)\r\n"
                 "FAILED ON PORT /dev/ttyUSB1: ERROR\r\n");
  // A single port that found its answer makes the whole run Found.
  EXPECT_EQ(outcome, ProbeOutcome::Found);
  for (FakeSerialPort* fake : fakes) {
    EXPECT_FALSE(fake->IsOpen());
    // find and rfind agree only when "NOT FOUND" occurs at most once, so no fake's own output
    // carries it twice.
    EXPECT_EQ(fake->output.find("NOT FOUND"), fake->output.rfind("NOT FOUND"));
  }
  // The text went to every port that opened.
  EXPECT_EQ(fakes[0]->log[2], "Write 0D");
  EXPECT_EQ(fakes[0]->log.front(), "SetPort /dev/ttyACM0");
}

// The outcome of the run is the best of the ports' outcomes, ranked Found, then FailureAnswer,
// then NotFound, then Failed.
TEST(ProbeAll, OutcomeIsTheBestOfThePorts) {
  const struct {
    // Any other string is that port's whole reply.
    std::vector<std::string> replies;  // "!" for a port that does not open
    ProbeOutcome outcome;
  } cases[] = {
      {{"x", "OK", "!"}, ProbeOutcome::Found},
      {{"x", "ERROR", "!"}, ProbeOutcome::FailureAnswer},
      {{"x", "!"}, ProbeOutcome::NotFound},
      {{"!", "!"}, ProbeOutcome::Failed},
  };
  for (const auto& c : cases) {
    size_t next = 0;
    const MakeSerialPort make = [&]() -> std::unique_ptr<SerialPort> {
      auto port = std::make_unique<FakeSerialPort>();
      // Ports are made in the order of `names`, so each call takes the next reply.
      const std::string& reply = c.replies[next++];
      if (reply == "!") {
        port->FailOn(Op::Open, 1, PortError(kErrOpen, 2));
      } else {
        port->arrivals = {reply};
      }
      return port;
    };
    std::vector<std::string> names;
    // Ports are named COM1, COM2 and so on in reply order.
    for (size_t i = 0; i < c.replies.size(); ++i) names.push_back("COM" + std::to_string(i + 1));
    FakeCancelSignal cancel;
    ListenSettings listen;
    listen.failures = {"ERROR"};
    EXPECT_EQ(ProbeAll(
                  names, "", listen, make, cancel, [](const std::string&) {}, [](int) {},
                  [] { return int64_t{0}; }, RunTogether),
              c.outcome)
        << c.replies[0] << c.replies[1];
  }
}

TEST(ProbeAll, PortHeldByAnotherProgramNamesItsHolder) {
  // Busy (16) names the holder; absent (2) does not, whatever the watch would say; without a
  // watch no port does.
  FakeSerialPort unused;
  FakePortWatch watch(unused);
  // Text the watch appends to an open error to name who holds the port.
  watch.holders = "; held by minicom (pid 4242)";
  // The same three ports are probed once with the watch and once without any watch.
  for (const PortWatch* w :
       {static_cast<const PortWatch*>(&watch), static_cast<const PortWatch*>(nullptr)}) {
    int next = 0;
    const MakeSerialPort make = [&]() -> std::unique_ptr<SerialPort> {
      auto port = std::make_unique<FakeSerialPort>();
      // The first port is busy (16), the second absent (2), and the third answers.
      if (next == 0) port->FailOn(Op::Open, 1, PortError(kErrOpen, 16));
      if (next == 1) port->FailOn(Op::Open, 1, PortError(kErrOpen, 2));
      if (next == 2) port->arrivals = {"OK"};
      ++next;
      return port;
    };
    FakeCancelSignal cancel;
    std::string out;
    ProbeAll(
        {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}, "AT", ListenSettings{}, make, cancel,
        [&out](const std::string& bytes) { out += bytes; }, [](int) {}, [] { return int64_t{0}; },
        RunTogether, w);
    // The holder's text is added only after the busy port's error, and only when a watch was
    // given.
    EXPECT_EQ(out, "ERROR ON PORT /dev/ttyUSB0: Unable to open com port (win error code: 16)" +
                       std::string(w ? watch.holders : "") +
                       "\r\n"
                       "ERROR ON PORT /dev/ttyUSB1: Unable to open com port (win error code: 2)\r\n"
                       "FOUND ON PORT /dev/ttyUSB2\r\n");
  }
}

}  // namespace

namespace {

TEST(ProbeOpenWait, PortStillBusyWhenTheTimeIsUpNamesItsHolder) {
  const struct {
    // Both codes are waited for during the open wait; the holder is looked up only for 16.
    int code;  // 16 busy, 2 absent: both worth waiting for, only the first held by anyone
    std::string holders;
    std::string named;
  } cases[] = {
      {16, "", ""},
      {16, "; held by minicom (pid 4242)", "; held by minicom (pid 4242)"},
      {2, "; held by minicom (pid 4242)", ""},
  };
  for (const auto& c : cases) {
    FakeSerialPort port;
    FakeCancelSignal cancel;
    FakePortWatch watch(port);
    watch.holders = c.holders;
    // Nine failing opens are enough that the port never opens within the 250 ms wait.
    for (int i = 1; i <= 9; ++i) port.FailOn(Op::Open, i, PortError(kErrOpen, c.code));
    ListenSettings listen;
    listen.openWaitMs = 250;
    ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock(), &watch);
    // The holder text sits between the error's closing parenthesis and its line end.
    EXPECT_EQ(port.output, "Error: Unable to open com port (win error code: " +
                               std::to_string(c.code) + ")" + c.named + "\r\n");
  }
}

// ---- The echo of the typed text, and a reply of any length ------------------------------------

struct EchoCase {
  const char* name;
  // Sent between two CR line ends, so the device may echo it back before it answers.
  std::string text;  // typed between two CRs
  std::vector<std::string> answers;
  std::vector<std::string> failures;
  std::vector<std::string> chunks;  // one per wait
  ProbeOutcome outcome;
  std::string output;
};

// The echo of the typed text is shown but not searched: READY inside the echoed "WAIT READY" is
// not an answer, nor is ERROR inside "AT+SHOWERROR". An echo split over reads is still left out,
// and whatever follows it is searched, even "READY" right after the echo. A reply that is not the
// echo is searched from its first differing byte; an answer starting with "\r\n" is found after
// the echo "AT\r"; only the start of the reply can be echo, so a later "OK" counts.
const EchoCase kEchoCases[] = {
    {"EchoOfTheExpectedTextIsNoAnswer",
     "WAIT READY",
     {"READY"},
     {},
     {"\rWAIT READY\r"},
     ProbeOutcome::NotFound,
     "\rWAIT READY\r\r\nNOT FOUND ON PORT COM3\r\n"},
    {"EchoOfAFailureTextIsNoFailure",
     "AT+SHOWERROR",
     {"OK"},
     {"ERROR"},
     {"AT+SHOWERROR\r\r\nOK\r\n"},
     ProbeOutcome::Found,
     "AT+SHOWERROR\r\r\nOK\r\n"},
    {"FailureAfterTheEchoStillCounts",
     "AT+SHOWERROR",
     {"OK"},
     {"ERROR"},
     {"\r\nAT+SHOW", "ERROR\r\n", "\r\nERROR\r\n"},
     ProbeOutcome::FailureAnswer,
     "\r\nAT+SHOWERROR\r\n\r\nERROR\r\nFAILED ON PORT COM3: ERROR\r\n"},
    {"AnswerRightAfterTheEcho",
     "WAIT READY",
     {"READY"},
     {},
     {"WAIT READYREADY"},
     ProbeOutcome::Found,
     "WAIT READYREADY"},
    {"DeviceThatDoesNotEchoIsSearchedFromItsFirstByte",
     "WAIT READY",
     {"READY"},
     {},
     {"\r\nREADY\r\n"},
     ProbeOutcome::Found,
     "\r\nREADY\r\n"},
    {"TextStartingWithALineEndIsFoundAfterTheEcho",
     "AT",
     {"\r\nOK"},
     {},
     {"AT\r", "\r\nOK\r\n"},
     ProbeOutcome::Found,
     "AT\r\r\nOK\r\n"},
    {"OnlyTheStartOfTheReplyIsEcho",
     "OK",
     {"OK"},
     {},
     {"OK\r\n", "\r\nOK\r\n"},
     ProbeOutcome::Found,
     "OK\r\n\r\nOK\r\n"},
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class ProbeEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(ProbeEcho, IsShownButNotSearched) {
  const EchoCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  port.arrivals.assign(c.chunks.begin(), c.chunks.end());
  ListenSettings listen;
  // Answers and failures come from the case; the line end stays CR.
  listen.answers = c.answers;
  listen.failures = c.failures;
  EXPECT_EQ(
      ProbeLine({"COM3", c.text}, listen, port, cancel, port.Output(), port.Pause(), port.Clock()),
      c.outcome);
  EXPECT_EQ(port.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Replies, ProbeEcho, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without typed text the reply is searched from its first byte, as always.
TEST(ProbeEcho, NothingTypedNothingLeftOut) {
  FakeSerialPort port;
  FakeCancelSignal cancel;
  // Nothing is typed, so "AT" inside "\rAT\r" is not taken as echo and counts as the answer.
  port.arrivals = {"\rAT\r"};
  EXPECT_EQ(ProbeLine({"COM3"}, Listening(2000, {"AT"}), port, cancel, port.Output(), port.Pause(),
                      port.Clock()),
            ProbeOutcome::Found);
}

TEST(ProbeFailureAnswer, BytesQueuedWithTheFailureAreShownBeforeTheVerdict) {
  // The failure comes in one read, the rest of the line is already queued when it is judged.
  FakeSerialPort port;
  FakeCancelSignal cancel;
  // The failure arrives as one 7-byte read, which the hook below keys on.
  port.arrivals = {"\r\nERROR"};
  ListenSettings listen;
  listen.failures = {"ERROR"};
  // The device goes on after the failure: those bytes are queued by the time it is judged.
  port.After("Read 7 -> 7", [&port] {
    port.arrivals.push_front(": 42\r\n");
    PortEvents rx{PortEvent::RxChar};
    FakeCancelSignal none;
    port.WaitForEvent(rx, none, 1);
  });
  EXPECT_EQ(ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock()),
            ProbeOutcome::FailureAnswer);
  // The queued ": 42\r\n" is read and shown before the verdict, and since it ends the line no
  // extra "\r\n" comes before it.
  EXPECT_EQ(port.output, "\r\nERROR: 42\r\nFAILED ON PORT COM3: ERROR\r\n");
  EXPECT_EQ(port.log.back(), "Close");
}

// A device that floods the port: `total` bytes in reads of `chunk`, ending with `last`. Its
// bytes are made as they are read, so the device itself holds nothing.
class FloodingPort final : public SerialPort {
 public:
  // total is the number of bytes the device sends, chunk the most one read returns, and last the
  // bytes that end the flood.
  FloodingPort(size_t total, size_t chunk, std::string last)
      : total_(total), chunk_(chunk), last_(std::move(last)) {}

  // The fake clock the run reads; waits advance it.
  int64_t nowMs = 0;
  // Counts ReadText calls, so the test can check the flood was read in full-sized chunks.
  size_t reads = 0;

  void SetPort(const std::string& name) override { name_ = name; }
  const std::string& Port() const override { return name_; }
  void OpenPort() override {}
  void WriteText(const std::string&) override {}
  // While bytes remain, each wait costs 1 ms and reports data; once all are sent, a wait takes its
  // full timeout and reports nothing, which ends listening. 4096 reads take 4096 ms, far inside
  // the 60 s bound.
  void WaitForEvent(PortEvents& events, const CancelSignal&, int timeoutMs) override {
    events.Clear();
    if (sent_ < total_) {
      nowMs += 1;
      events.Include(PortEvent::RxChar);
    } else {
      nowMs += timeoutMs;
    }
  }
  // At most one chunk per read, and fewer only for the last one if total is not a multiple of
  // chunk.
  int InputQueueCount() override { return static_cast<int>(std::min(chunk_, total_ - sent_)); }
  // The read is made on demand: dots, except that the final last.size() bytes of the whole flood
  // spell `last`.
  void ReadText(std::string& out, int count) override {
    out.assign(static_cast<size_t>(count), '.');
    // The last bytes of the flood are `last`.
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t at = sent_ + i;
      // Example: total 10 and last "ab" give index at + 2 - 10, so byte 8 becomes 'a' and byte 9
      // 'b'; every earlier byte stays '.'.
      if (at + last_.size() >= total_) out[i] = last_[at + last_.size() - total_];
    }
    sent_ += out.size();
    ++reads;
  }
  void ClosePort() override {}

 private:
  size_t total_, chunk_;
  std::string last_;
  size_t sent_ = 0;
  std::string name_;
};

struct FloodCase {
  const char* name;
  std::vector<std::string> answers;
  std::vector<std::string> failures;
  ProbeOutcome outcome;
};

const FloodCase kFloodCases[] = {
    {"AnswerAtTheEnd", {"OK"}, {}, ProbeOutcome::Found},
    {"FailureAtTheEnd", {"OK"}, {"ERROR"}, ProbeOutcome::FailureAnswer},
    {"NoAnswerAtAll", {"NEVER"}, {"NOWHERE"}, ProbeOutcome::NotFound},
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class ProbeFlood : public ::testing::TestWithParam<FloodCase> {};

// 16 MiB in reads of 4 KiB: what the run holds stays within a few reads' worth, and the answer
// at the very end is still found. Searching the whole reply after each read would also take
// 4096 passes over up to 16 MiB, far past any time the suite allows a test.
TEST_P(ProbeFlood, KeepsOnlyWhatTheTextsNeed) {
  const FloodCase& c = GetParam();
  // 16 << 20 is 16777216 bytes; read in 4096-byte chunks that is exactly 4096 reads.
  constexpr size_t kTotal = size_t{16} << 20;
  constexpr size_t kChunk = 4096;
  // The flood ends with "\r\nOK\r\nERROR\r\n", so both the answer and the failure sit in its last
  // bytes.
  FloodingPort port(kTotal, kChunk, "\r\nOK\r\nERROR\r\n");
  FakeCancelSignal cancel;
  ListenSettings listen;
  listen.answers = c.answers;
  listen.failures = c.failures;
  size_t shown = 0;
  std::string verdict;
  // Counts every byte shown and keeps the verdict line, the only output containing "ON PORT".
  const ProbeOutput output = [&](const std::string& bytes) {
    shown += bytes.size();
    if (bytes.find("ON PORT") != std::string::npos) verdict = bytes;
  };

  // The meter is made just before the run and read just after it, and the test takes what it
  // reports as the bytes held at the run's peak.
  const AllocationMeter meter;
  const ProbeOutcome outcome = ProbeLine(
      {"COM3"}, listen, port, cancel, output, [](int) {}, [&port] { return port.nowMs; });
  const size_t held = meter.PeakAbove();

  EXPECT_EQ(outcome, c.outcome);
  // Every chunk was read, so the answer at the very end was reached.
  EXPECT_EQ(port.reads, kTotal / kChunk);
  // Every byte of the flood was shown, plus any verdict.
  EXPECT_GE(shown, kTotal);
  // 8 * 4096 = 32768 bytes at most, against a 16 MiB reply.
  EXPECT_LE(held, 8 * kChunk) << "bytes held at the peak of the run";
  // "ERROR" comes after "OK" in the flood's tail; with failures set, the failure wins and is named
  // in the verdict.
  if (c.outcome == ProbeOutcome::FailureAnswer) {
    EXPECT_EQ(verdict, "FAILED ON PORT COM3: ERROR\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, ProbeFlood, ::testing::ValuesIn(kFloodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Options that change nothing unless given -----------------------------------------------

struct OptInCase {
  const char* name;
  bool stopOnAnswer;
  bool escape;
  std::vector<std::string> chunks;
  std::string output;
  size_t waits;
};

// Without stopOnAnswer, the "\r\nOK\r\n" answer does not end listening: "more" is read, then a
// silent wait makes three. With it the run stops at the first wait holding the answer, but still
// needs the second read to complete "OK". Without escapeEcho the escape sequence and BEL reach the
// console raw; with it they appear as \x1B and \x07 while CR and LF stay, and a lone escaped NUL
// still gets "\r\n" before the verdict.
const OptInCase kOptInCases[] = {
    // Without --stop-on-answer the device is listened to until it falls silent.
    {"AnswerAloneGoesOnListening",
     false,
     false,
     {"\r\nOK\r\n", "more\r\n"},
     "\r\nOK\r\nmore\r\n",
     3},
    {"StopOnAnswerEndsAtTheAnswer", true, false, {"\r\nOK\r\n", "more\r\n"}, "\r\nOK\r\n", 1},
    {"StopOnAnswerStillWaitsForOne", true, false, {"\r\nO", "K"}, "\r\nOK", 2},
    // Without --escape every byte reaches the console as it came.
    {"RawEcho", false, false, {"\x1b[8mOK\x07\r\n"}, "\x1b[8mOK\x07\r\n", 2},
    {"EscapedEcho", false, true, {"\x1b[8mOK\x07\r\n"}, "\\x1B[8mOK\\x07\r\n", 2},
    {"EscapedEchoKeepsTheVerdictOnItsOwnLine",
     false,
     true,
     {std::string("\0", 1)},
     "\\x00\r\nNOT FOUND ON PORT COM3\r\n",
     2},
};

void PrintTo(const OptInCase& c, std::ostream* os) { *os << c.name; }

class ProbeOptIn : public ::testing::TestWithParam<OptInCase> {};

TEST_P(ProbeOptIn, ChangesTheRunOnlyWhenAsked) {
  const OptInCase& c = GetParam();
  FakeSerialPort port;
  FakeCancelSignal cancel;
  port.arrivals.assign(c.chunks.begin(), c.chunks.end());
  ListenSettings listen;
  // Both options are off unless set here.
  listen.stopOnAnswer = c.stopOnAnswer;
  listen.escapeEcho = c.escape;
  ProbeLine({"COM3"}, listen, port, cancel, port.Output(), port.Pause(), port.Clock());
  EXPECT_EQ(port.output, c.output);
  size_t waits = 0;
  for (const auto& e : port.log) waits += e.rfind("Wait", 0) == 0 ? 1 : 0;
  // The wait count shows whether listening stopped at the answer or on silence.
  EXPECT_EQ(waits, c.waits);
  // The port is closed last whichever option was used.
  EXPECT_EQ(port.log.back(), "Close");
}

INSTANTIATE_TEST_SUITE_P(Options, ProbeOptIn, ::testing::ValuesIn(kOptInCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- --all and the console ------------------------------------------------------------------

TEST(ProbeAll, ToldToEndGivesNoVerdictAndCtrlCTellsWhereEachPortStood) {
  const struct {
    const char* what;
    bool end;
    std::string lines;
    ProbeOutcome outcome;
  } cases[] = {
      {"termination", true, "", ProbeOutcome::Cancelled},
      {"Ctrl+C", false, "NOT FOUND ON PORT A\r\nNOT FOUND ON PORT B\r\n", ProbeOutcome::Cancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCancelSignal cancel;
    std::vector<std::unique_ptr<FakeSerialPort>> ports;
    std::string out;
    const ProbeOutcome outcome = ProbeAll(
        {"A", "B"}, "AT", ListenSettings{},
        [&]() -> std::unique_ptr<SerialPort> {
          auto port = std::make_unique<FakeSerialPort>();
          // Every port keeps sending "x", so only the console's signal ends its listening.
          port->endless = "x";
          // The signal comes while the first port listens.
          if (ports.empty()) {
            // The signal comes right after the first port's first one-byte read.
            port->After("Read 1 -> 1",
                        [&cancel, end = c.end] { end ? cancel.End() : cancel.Set(); });
          }
          ports.push_back(nullptr);
          return port;
        },
        cancel, [&out](const std::string& bytes) { out += bytes; }, [](int) {},
        [] { return int64_t{0}; },
        [](const std::vector<std::function<void()>>& jobs) {
          for (const auto& job : jobs) job();
        });
    // End leaves no verdict lines at all; Ctrl+C still tells each port's standing, including the
    // second port, which opens after the signal.
    EXPECT_EQ(out, c.lines);
    EXPECT_EQ(outcome, c.outcome);
    // Both requests give the cancel exit code 130 when the verdict is asked for.
    EXPECT_EQ(ProbeExitCode(outcome, true), 130);
  }
}

}  // namespace
