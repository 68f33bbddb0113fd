// libFuzzer target for lineprobe's run (RunProbe) over the scripted port of tests/fakes: the
// device's reply arrives split into arbitrary reads, and the verdict must not depend on where
// the splits fall.
// Input: one flag byte (bit 0: type the text "AT"; bit 1: the first piece is already queued
// when the port opens), then pieces, each a length byte followed by that many bytes (the last
// one may be cut short). Each piece is what the device sends during one wait; an empty piece
// is a silent wait, which ends the listening.
// Invariants checked against a plain model of the run:
// - the echo is exactly the pieces up to the first silent wait, as many as arrive within
//   30 waits' time (each piece takes the scripted port 1 ms);
// - "NOT FOUND ON PORT COM3\r\n" follows exactly when that reply, the echo of the typed text
//   left out, holds neither "OK" nor "***", on a line of its own;
// - the text goes out as CR, its bytes, CR, with a pause after every write but the last;
// - the port is closed at the end and nothing touched it while closed; exit code 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "fakes/fake_serial_port.h"
#include "lineprobe/probe/probe_run.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

constexpr char kPort[] = "COM3";
constexpr char kText[] = "AT";

// The reply the model listens to: every piece up to the first silent wait, as long as
// listening lasts. Bytes queued at open are read at once; each later piece takes `pieceMs`.
std::string ModelReply(const std::string& queuedAtOpen, const std::deque<std::string>& pieces,
                       int pieceMs) {
  std::string reply = queuedAtOpen;
  int64_t elapsed = 0;
  for (const std::string& piece : pieces) {
    if (elapsed >= int64_t{kListenLimitInWaits} * kListenWaitMs || piece.empty()) break;
    reply += piece;
    elapsed += pieceMs;
  }
  return reply;
}

// The reply as it is searched: the device's echo of the typed "AT" left out. The echo is the
// 'A' and then the 'T' at the start of the reply, with line ends anywhere between them (a
// device may leave out or add line ends); line ends are searched all the same, and "OK" and
// "***" hold none of the echo's letters, so cutting the letters out joins nothing.
std::string ModelSearched(const std::string& reply, bool typed) {
  if (!typed) return reply;
  std::string searched;
  size_t i = 0;
  for (const char letter : {'A', 'T'}) {
    while (i < reply.size() && (reply[i] == '\r' || reply[i] == '\n')) searched += reply[i++];
    if (i >= reply.size() || reply[i] != letter) return searched + reply.substr(i);
    ++i;
  }
  return searched + reply.substr(i);
}

bool ModelFound(const std::string& reply) {
  for (size_t i = 0; i < reply.size(); ++i) {
    if (reply.compare(i, 2, "OK") == 0 || reply.compare(i, 3, "***") == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool typeText = (data[0] & 1) != 0;
  const bool firstQueued = (data[0] & 2) != 0;
  std::deque<std::string> pieces;
  for (size_t at = 1; at < size;) {
    const size_t length = data[at++];
    const size_t taken = length < size - at ? length : size - at;
    pieces.emplace_back(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
  }

  FakeSerialPort port;
  std::string queuedAtOpen;
  if (firstQueued && !pieces.empty()) {
    queuedAtOpen = pieces.front();
    pieces.pop_front();
  }
  port.queuedAtOpen = queuedAtOpen;
  port.arrivals = pieces;
  FakeCancelSignal cancel;
  std::vector<std::string> args{kPort};
  if (typeText) args.push_back(kText);

  if (RunProbe(args, port, cancel, port.Output(), port.Pause(), port.Clock()) != 0)
    Fail("exit code");

  const std::string reply = ModelReply(queuedAtOpen, pieces, port.arrivalMs);
  // The verdict starts a line of its own.
  const std::string lineEnd = reply.empty() || reply.back() == '\n' ? "" : "\r\n";
  const std::string expected =
      reply + (ModelFound(ModelSearched(reply, typeText))
                   ? ""
                   : lineEnd + std::string("NOT FOUND ON PORT ") + kPort + "\r\n");
  if (port.output != expected) Fail("output differs from the model");
  if (port.IsOpen()) Fail("port left open");

  std::string written;
  int writes = 0, pauses = 0;
  for (const std::string& entry : port.log) {
    if (entry[0] == '!') Fail("port used while closed");
    if (entry.compare(0, 6, "Write ") == 0) {
      written += entry.substr(6);
      ++writes;
    }
    if (entry.compare(0, 6, "Pause ") == 0) ++pauses;
  }
  const std::string sent = typeText ? "0D41540D" : "";  // CR A T CR
  if (written != sent) Fail("bytes sent");
  if (writes != static_cast<int>(sent.size() / 2)) Fail("one write per byte");
  if (pauses != (writes == 0 ? 0 : writes - 1)) Fail("a pause after every write but the last");
  if (port.log.back() != "Close") Fail("the run did not end by closing the port");
  return 0;
}
