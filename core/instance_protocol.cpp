/*
 * Builds and checks the short messages that pass between a script command and the running tray.
 * Encode and Decode handle the framing: a header line and key=value lines, held within
 * kMaxInstanceMessageBytes. The request and reply codecs map their structs onto these fields.
 * DecodeRequest revalidates through DecodeScriptCommand, so the tray accepts only values the
 * command line would. On the tray side AnswerInstanceRequest applies a request to a
 * ScriptableTray; on the command side OutcomeOf turns the reply, or its absence, into printed text
 * and an exit code.
 */
#include "core/instance_protocol.h"

#include <utility>

namespace {

constexpr char kRequestHeader[] = "duskwatch-request 1";
constexpr char kReplyHeader[] = "duskwatch-reply 1";

// The longest text a reply carries in one field.
constexpr size_t kMaxFieldBytes = 600;

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string OneLine(const std::string& text) {
  // The cut comes first, so no value is ever longer than the kMaxFieldBytes limit that Decode
  // enforces.
  std::string line = text.substr(0, kMaxFieldBytes);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return line;
}

// The header and one line per field, within kMaxInstanceMessageBytes: each text is cut to a
// field's length, and then the later ones further, so that every field keeps its line.
std::string Encode(const char* header, const Fields& fields) {
  std::string bytes = std::string(header) + "\n";
  // The header, the keys, "=" and the line breaks: a few hundred bytes at most.
  size_t structure = bytes.size();
  // Each field adds its key plus two bytes, "=" and "\n", to the fixed part.
  for (const auto& field : fields) structure += field.first.size() + 2;
  // What is left for the values. Earlier fields use it first.
  size_t room = kMaxInstanceMessageBytes - structure;
  for (const auto& [key, value] : fields) {
    std::string text = OneLine(value);
    // A later field may be shortened down to nothing, but its "key=" line is still written, so the
    // structure survives cutting.
    if (text.size() > room) text.resize(room);
    room -= text.size();
    bytes += key + "=" + text + "\n";
  }
  return bytes;
}

// The fields of a message with `header`; nothing when it is too long, lacks the header, holds a
// NUL or a carriage return, does not end in a line break, has a line without "=", a key twice or
// a value longer than the encoder writes.
std::optional<Fields> Decode(const std::string& bytes, const char* header) {
  if (bytes.size() > kMaxInstanceMessageBytes || bytes.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  // A final '\n' guarantees that each find below locates a line end, so `end` is never npos.
  if (bytes.empty() || bytes.back() != '\n') return std::nullopt;
  Fields fields;
  size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (first) {
      // The first line must equal the header exactly; anything else rejects the whole message.
      if (line != header) return std::nullopt;
      first = false;
      continue;
    }
    const size_t equals = line.find('=');
    // An empty key is rejected. Only the first '=' splits the line, so a value may itself contain
    // '='.
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    // Nothing the other side's encoder would not have written: a value it cuts or a carriage
    // return it turns into a blank would not survive being passed on.
    if (line.size() - equals - 1 > kMaxFieldBytes || line.find('\r') != std::string::npos) {
      return std::nullopt;
    }
    std::string key = line.substr(0, equals);
    // Duplicates are refused, so the first match that Find returns is the only match.
    for (const auto& field : fields) {
      if (field.first == key) return std::nullopt;
    }
    fields.emplace_back(std::move(key), line.substr(equals + 1));
  }
  if (first) return std::nullopt;
  return fields;
}

const std::string* Find(const Fields& fields, const char* key) {
  for (const auto& field : fields) {
    if (field.first == key) return &field.second;
  }
  return nullptr;
}

// An absent key and an empty value both read as "". The encoders omit empty values, so the two are
// never told apart.
std::string Get(const Fields& fields, const char* key) {
  const std::string* value = Find(fields, key);
  return value ? *value : std::string();
}

// Only these four verbs get a "verb" field; Check has no word and is never encoded.
const struct {
  ScriptVerb verb;
  const char* word;
} kRequestVerbs[] = {
    {ScriptVerb::In, "in"},
    {ScriptVerb::At, "at"},
    {ScriptVerb::Abort, "abort"},
    {ScriptVerb::Status, "status"},
};

// The number in at least two digits, as "%02d" writes it. Written by hand, as is the hex of
// SidText: one printf call links the C library's whole formatter (about 25 KB of the program).
std::string TwoDigits(int value) {
  // For example, 7 becomes "07" and 12 stays "12".
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, '0');
  return text;
}

// `value` in upper-case hex digits, at least `width` of them.
std::string UpperHex(uint64_t value, size_t width) {
  std::string digits;
  do {
    // Digits are prepended, least significant first. The do-while makes 0 produce "0" rather than
    // an empty string.
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  // For example, 2^32 with width 12 gives "000100000000".
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

constexpr char kNotRunning[] = "Duskwatch is not running in this session.";

std::string PendingLines(const PendingReport& pending) {
  // The lines appear in this order, not in the order of the struct's fields. Empty kinds are
  // skipped, and the lines are joined by "\n" with no trailing break.
  const std::pair<const char*, const std::string*> lines[] = {
      {"Countdown: ", &pending.countdown}, {"One-shot: ", &pending.oneShot},
      {"Postponed: ", &pending.postponed}, {"Waiting: ", &pending.waiting},
      {"Condition: ", &pending.condition}, {"Next scheduled run: ", &pending.schedule},
  };
  std::string text;
  for (const auto& [label, value] : lines) {
    if (value->empty()) continue;
    if (!text.empty()) text += "\n";
    text += label + *value;
  }
  return text;
}

}  // namespace

std::optional<InstanceRequest> RequestFor(const ScriptCommand& command) {
  // Neither /check nor a command carrying a usage error produces a request.
  if (command.verb == ScriptVerb::Check || !command.usageError.empty()) return std::nullopt;
  InstanceRequest request;
  request.verb = command.verb;
  request.minutes = command.minutes;
  request.hour = command.hour;
  request.minute = command.minute;
  return request;
}

std::string EncodeRequest(const InstanceRequest& request) {
  Fields fields;
  for (const auto& entry : kRequestVerbs) {
    if (entry.verb == request.verb) fields.emplace_back("verb", entry.word);
  }
  if (request.verb == ScriptVerb::In)
    fields.emplace_back("minutes", std::to_string(request.minutes));
  if (request.verb == ScriptVerb::At) {
    // For example, hour 7 and minute 5 become "7:05".
    fields.emplace_back("hhmm", std::to_string(request.hour) + ":" + TwoDigits(request.minute));
  }
  return Encode(kRequestHeader, fields);
}

std::optional<InstanceRequest> DecodeRequest(const std::string& bytes) {
  const std::optional<Fields> fields = Decode(bytes, kRequestHeader);
  if (!fields) return std::nullopt;
  const std::string verb = Get(*fields, "verb");
  // The value is checked by the same rules as on the command line.
  std::vector<std::string> args = {"", "/" + verb};
  if (verb == "in") args.push_back(Get(*fields, "minutes"));
  if (verb == "at") args.push_back(Get(*fields, "hhmm"));
  if (verb == "check") return std::nullopt;
  const std::optional<ScriptCommand> command = DecodeScriptCommand(args);
  // A decoded command with `quiet` set or with a usage error is refused here. RequestFor then
  // drops Check a second time.
  if (!command || command->quiet || !command->usageError.empty()) return std::nullopt;
  return RequestFor(*command);
}

std::string EncodeReply(const InstanceReply& reply) {
  Fields fields;
  if (!reply.refusal.empty()) fields.emplace_back("refusal", reply.refusal);
  // "done" is the one field always written; DecodeReply refuses a reply whose "done" is missing or
  // is neither "0" nor "1".
  fields.emplace_back("done", reply.done ? "1" : "0");
  // Refusal and text are placed before the pending fields, so they keep their room when Encode has
  // to cut.
  if (!reply.text.empty()) fields.emplace_back("text", reply.text);
  if (!reply.pending.countdown.empty()) fields.emplace_back("countdown", reply.pending.countdown);
  if (!reply.pending.oneShot.empty()) fields.emplace_back("oneshot", reply.pending.oneShot);
  if (!reply.pending.condition.empty()) fields.emplace_back("condition", reply.pending.condition);
  if (!reply.pending.schedule.empty()) fields.emplace_back("schedule", reply.pending.schedule);
  if (!reply.pending.postponed.empty()) fields.emplace_back("postponed", reply.pending.postponed);
  if (!reply.pending.waiting.empty()) fields.emplace_back("waiting", reply.pending.waiting);
  return Encode(kReplyHeader, fields);
}

std::optional<InstanceReply> DecodeReply(const std::string& bytes) {
  const std::optional<Fields> fields = Decode(bytes, kReplyHeader);
  if (!fields) return std::nullopt;
  const std::string* done = Find(*fields, "done");
  if (done == nullptr || (*done != "0" && *done != "1")) return std::nullopt;
  InstanceReply reply;
  reply.done = *done == "1";
  reply.refusal = Get(*fields, "refusal");
  reply.text = Get(*fields, "text");
  reply.pending.countdown = Get(*fields, "countdown");
  reply.pending.oneShot = Get(*fields, "oneshot");
  reply.pending.condition = Get(*fields, "condition");
  reply.pending.schedule = Get(*fields, "schedule");
  reply.pending.postponed = Get(*fields, "postponed");
  reply.pending.waiting = Get(*fields, "waiting");
  return reply;
}

ScriptOutcome OutcomeOf(ScriptVerb verb, const std::optional<InstanceReply>& reply) {
  // A refusal takes precedence over every verb and ends with kExitUnreachable.
  if (reply && !reply->refusal.empty()) {
    return {"Duskwatch refused the command: " + reply->refusal, kExitUnreachable};
  }
  switch (verb) {
    case ScriptVerb::Status:
      // With no tray running, nothing is pending, so the status succeeds. A report that does list
      // pending items ends with kExitNotDone.
      if (!reply) return {std::string(kNotRunning) + " Nothing is pending.", kExitDone};
      if (!reply->pending.Any()) return {"Nothing is pending.", kExitDone};
      return {PendingLines(reply->pending), kExitNotDone};
    case ScriptVerb::Abort:
      if (!reply) return {std::string(kNotRunning) + " Nothing was cancelled.", kExitNotDone};
      if (!reply->done) return {"Nothing was pending. Nothing was cancelled.", kExitNotDone};
      return {"Cancelled: " + reply->text, kExitDone};
    case ScriptVerb::In:
    case ScriptVerb::At:
      if (!reply || !reply->done) {
        return {"Duskwatch did not set the one-shot.", kExitUnreachable};
      }
      return {"One-shot set: " + reply->text, kExitDone};
    // Check never reaches the tray, so it falls through to an empty usage outcome.
    case ScriptVerb::Check:
      break;
  }
  return {"", kExitUsage};
}

ScriptOutcome UnreachableOutcome(const std::string& reason) {
  return {"Duskwatch runs in this session but did not answer: " + reason, kExitUnreachable};
}

ScriptOutcome UsageOutcome(const std::string& usageError) { return {usageError, kExitUsage}; }

std::string SidText(uint64_t authority, const std::vector<uint32_t>& subAuthorities) {
  std::string text = "S-1-";
  // For example, authority 5 with sub-authorities {21, 1000} gives "S-1-5-21-1000". An authority
  // of 2^32 or more is written in hexadecimal.
  if (authority >= (uint64_t{1} << 32)) {
    text += "0x" + UpperHex(authority, 12);
  } else {
    text += std::to_string(authority);
  }
  for (uint32_t sub : subAuthorities) text += "-" + std::to_string(sub);
  return text;
}

std::string InstancePipeName(const std::string& sidText, uint32_t sessionId) {
  // For example, SID text "S-1-5-21-1000" with session 2 gives \\.\pipe\Duskwatch-S-1-5-21-1000-2.
  return "\\\\.\\pipe\\Duskwatch-" + sidText + "-" + std::to_string(sessionId);
}

std::string TrayMutexName(const std::string& sidText, uint32_t sessionId) {
  return "Local\\Duskwatch-tray-" + sidText + "-" + std::to_string(sessionId);
}

InstanceReply AnswerInstanceRequest(ScriptableTray& tray, const InstanceRequest& request) {
  InstanceReply reply;
  switch (request.verb) {
    case ScriptVerb::In:
      reply.text = tray.StartOneShotIn(request.minutes);
      reply.done = true;
      break;
    case ScriptVerb::At:
      reply.text = tray.StartOneShotAt(request.hour, request.minute);
      reply.done = true;
      break;
    case ScriptVerb::Abort: {
      // The refusal is checked before CancelPending, so a refused /abort changes nothing.
      reply.refusal = tray.AbortRefusal();
      if (!reply.refusal.empty()) break;
      const std::vector<std::string> cancelled = tray.CancelPending();
      // "done" is true only if at least one item was cancelled; the items are joined with "; ".
      reply.done = !cancelled.empty();
      for (const std::string& item : cancelled) {
        if (!reply.text.empty()) reply.text += "; ";
        reply.text += item;
      }
      break;
    }
    case ScriptVerb::Status:
    case ScriptVerb::Check:
      break;
  }
  // Pending is read after the action runs, so it reflects the change, and it is attached to every
  // reply, refusals included.
  reply.pending = tray.Pending();
  return reply;
}
