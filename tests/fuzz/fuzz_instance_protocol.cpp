// libFuzzer target for the messages between a command and the tray: DecodeRequest,
// DecodeReply, EncodeRequest and EncodeReply.
// Invariants checked, not just "no crash":
// - any bytes: a decoded request is one the command line would have sent (its values in their
//   bounds), and it encodes to bytes that decode to it again;
// - any bytes: a decoded reply re-encodes to bytes that decode to the same reply;
// - round trip: whatever reply the tray makes (texts of any bytes, line breaks and NULs
//   included) encodes within the message limit and decodes, each text as the encoder wrote it
//   (at most 600 bytes, line breaks and NULs as blanks).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/instance_protocol.h"

namespace {

void Fail(const char* what, const std::string& bytes) {
  std::fprintf(stderr, "invariant broken: %s (bytes \"%s\")\n", what, bytes.c_str());
  std::abort();
}

bool SameReply(const InstanceReply& a, const InstanceReply& b) {
  return a.done == b.done && a.text == b.text && a.refusal == b.refusal &&
         a.pending.countdown == b.pending.countdown && a.pending.oneShot == b.pending.oneShot &&
         a.pending.condition == b.pending.condition && a.pending.schedule == b.pending.schedule;
}

// A text as the encoder carries it.
std::string Carried(const std::string& text) {
  std::string line = text.substr(0, 600);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return line;
}

void CheckAnyBytes(const std::string& bytes) {
  if (const std::optional<InstanceRequest> request = DecodeRequest(bytes)) {
    const bool inBounds =
        (request->verb == ScriptVerb::In && request->minutes >= kInMinutesMin &&
         request->minutes <= kInMinutesMax) ||
        (request->verb == ScriptVerb::At && request->hour <= 23 && request->minute <= 59) ||
        request->verb == ScriptVerb::Abort || request->verb == ScriptVerb::Status;
    if (!inBounds) Fail("a request out of bounds was accepted", bytes);
    const std::optional<InstanceRequest> again = DecodeRequest(EncodeRequest(*request));
    if (!again || !(*again == *request)) Fail("a decoded request does not round-trip", bytes);
  }
  if (const std::optional<InstanceReply> reply = DecodeReply(bytes)) {
    const std::optional<InstanceReply> again = DecodeReply(EncodeReply(*reply));
    if (!again || !SameReply(*again, *reply)) Fail("a decoded reply does not round-trip", bytes);
  }
}

void CheckRoundTrip(FuzzedDataProvider& in) {
  InstanceRequest request;
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      request.verb = ScriptVerb::In;
      request.minutes = in.ConsumeIntegralInRange(kInMinutesMin, kInMinutesMax);
      break;
    case 1:
      request.verb = ScriptVerb::At;
      request.hour = in.ConsumeIntegralInRange<uint16_t>(0, 23);
      request.minute = in.ConsumeIntegralInRange<uint16_t>(0, 59);
      break;
    case 2:
      request.verb = ScriptVerb::Abort;
      break;
    default:
      request.verb = ScriptVerb::Status;
      break;
  }
  const std::string requestBytes = EncodeRequest(request);
  const std::optional<InstanceRequest> requestBack = DecodeRequest(requestBytes);
  if (!requestBack || !(*requestBack == request)) Fail("a request does not decode", requestBytes);

  InstanceReply reply;
  reply.done = in.ConsumeBool();
  reply.refusal = in.ConsumeRandomLengthString(800);
  reply.text = in.ConsumeRandomLengthString(800);
  reply.pending.countdown = in.ConsumeRandomLengthString(800);
  reply.pending.oneShot = in.ConsumeRandomLengthString(800);
  reply.pending.condition = in.ConsumeRandomLengthString(800);
  reply.pending.schedule = in.ConsumeRemainingBytesAsString();
  const std::string bytes = EncodeReply(reply);
  if (bytes.size() > kMaxInstanceMessageBytes) Fail("a reply is longer than allowed", bytes);
  const std::optional<InstanceReply> back = DecodeReply(bytes);
  if (!back) Fail("a reply does not decode", bytes);
  InstanceReply expected = reply;
  for (std::string* text :
       {&expected.refusal, &expected.text, &expected.pending.countdown, &expected.pending.oneShot,
        &expected.pending.condition, &expected.pending.schedule}) {
    *text = Carried(*text);
  }
  if (!SameReply(*back, expected)) Fail("a reply decodes as another", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    CheckRoundTrip(in);
  } else {
    CheckAnyBytes(in.ConsumeRemainingBytesAsString());
  }
  return 0;
}
