/*
 * Turns the caller's lower-cased argument list into a ScriptCommand. The second argument picks the
 * verb, a "/quiet" anywhere after it sets the quiet flag, and the third argument, unless it is
 * "/quiet", goes to the decoder for that verb. Decoders report bad values through usageError
 * rather than failing, so the command still comes back for the caller to report.
 */
#include "core/script_commands.h"

#include <cstddef>

namespace {

constexpr char kQuiet[] = "/quiet";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits only, at most `maxDigits` of them; no sign, no blanks.
bool ParseDigits(const std::string& text, size_t maxDigits, int& value) {
  // The digit limit keeps the result in int range: six digits give at most 999999.
  if (text.empty() || text.size() > maxDigits) return false;
  int result = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

// The command's own value: the argument after it, unless that is "/quiet" or missing.
std::string ValueOf(const std::vector<std::string>& args) {
  // "/in /quiet" therefore yields an empty value, which ParseDigits rejects, giving a usage error.
  if (args.size() < 3 || args[2] == kQuiet) return {};
  return args[2];
}

void DecodeMinutes(const std::string& value, ScriptCommand& command) {
  int minutes = 0;
  // "10081" parses but is refused here, being one over kInMinutesMax (10080).
  if (!ParseDigits(value, 6, minutes) || minutes < kInMinutesMin || minutes > kInMinutesMax) {
    command.usageError = "/in needs a number of minutes from " + std::to_string(kInMinutesMin) +
                         " to " + std::to_string(kInMinutesMax) + ".";
    return;
  }
  command.minutes = minutes;
}

void DecodeTime(const std::string& value, ScriptCommand& command) {
  if (!ParseClockTime(value, command.hour, command.minute)) {
    command.usageError = "/at needs a time of day as HH:MM, from 00:00 to 23:59.";
  }
}

void DecodeScope(const std::string& value, ScriptCommand& command) {
  // Empty means no third argument, or "/quiet" in its place.
  if (value.empty()) {
    command.scope = CheckScope::All;
  } else if (value == "/suspend") {
    command.scope = CheckScope::Suspend;
  } else if (value == "/hibernate") {
    command.scope = CheckScope::Hibernate;
  } else {
    command.usageError = "/check takes /suspend or /hibernate, or nothing.";
  }
}

}  // namespace

bool ParseClockTime(const std::string& text, uint16_t& hour, uint16_t& minute) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string hourText = text.substr(0, colon);
  const std::string minuteText = text.substr(colon + 1);
  int h = 0;
  int m = 0;
  // A one- or two-digit hour is accepted, but the minute must be exactly two characters: "7:5"
  // fails, and so does "7:05:00", whose minute text is "05:00".
  if (!ParseDigits(hourText, 2, h) || minuteText.size() != 2 || !ParseDigits(minuteText, 2, m)) {
    return false;
  }
  if (h > 23 || m > 59) return false;
  hour = static_cast<uint16_t>(h);
  minute = static_cast<uint16_t>(m);
  return true;
}

int SecondsUntilTimeOfDay(int nowSecondOfDay, uint16_t hour, uint16_t minute) {
  constexpr int kDay = 24 * 60 * 60;
  const int target = (hour * 60 + minute) * 60;
  // At 07:00:00 (25200) with target 07:00, ahead is 0, so the result is 86400, tomorrow's 07:00.
  const int ahead = target - nowSecondOfDay;
  return ahead > 0 ? ahead : ahead + kDay;
}

std::optional<ScriptCommand> DecodeScriptCommand(const std::vector<std::string>& lowerArgs) {
  static const struct {
    const char* word;
    ScriptVerb verb;
  } kWords[] = {
      {"/in", ScriptVerb::In},         {"/at", ScriptVerb::At},       {"/abort", ScriptVerb::Abort},
      {"/status", ScriptVerb::Status}, {"/check", ScriptVerb::Check},
  };
  if (lowerArgs.size() < 2) return std::nullopt;

  ScriptCommand command;
  bool matched = false;
  // The words are distinct, so at most one entry matches despite no break.
  for (const auto& entry : kWords) {
    if (lowerArgs[1] == entry.word) {
      command.verb = entry.verb;
      matched = true;
    }
  }
  if (!matched) return std::nullopt;

  for (size_t i = 2; i < lowerArgs.size(); ++i) {
    if (lowerArgs[i] == kQuiet) command.quiet = true;
  }
  const std::string value = ValueOf(lowerArgs);
  switch (command.verb) {
    case ScriptVerb::In:
      DecodeMinutes(value, command);
      break;
    case ScriptVerb::At:
      DecodeTime(value, command);
      break;
    case ScriptVerb::Check:
      DecodeScope(value, command);
      break;
    case ScriptVerb::Abort:
    case ScriptVerb::Status:
      break;
  }
  return command;
}
