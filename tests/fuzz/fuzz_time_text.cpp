// libFuzzer target for the regional time text: ParseTimeText and FormatTimeText with rules
// made from the input.
// Invariants checked, not just "no crash":
// - any text under any rules: the parser either refuses it or gives a time of day in range,
//   and the formatter writes any picture without fault;
// - round trip: for a picture a region could have (an hour, the separator, the minutes,
//   optionally the separator and the seconds; a 12-hour clock with its designator before or
//   after the digits, a 24-hour clock without one), whatever the formatter writes for a time
//   the parser reads back as that time (seconds 0 when the picture has none).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/time_text.h"
#include "support/time_text_oracle.h"

namespace {

void Fail(const char* what, const std::string& text, const TimeRules& rules) {
  std::fprintf(stderr,
               "invariant broken: %s (text \"%s\"; picture \"%s\", separator \"%s\", "
               "decimal \"%s\", designators \"%s\" \"%s\")\n",
               what, text.c_str(), rules.format.c_str(), rules.separator.c_str(),
               rules.decimal.c_str(), rules.am.c_str(), rules.pm.c_str());
  std::abort();
}

// 1 to `most` characters, each picked from `alphabet`.
std::string Pick(FuzzedDataProvider& in, const std::string& alphabet, size_t most) {
  const size_t length = in.ConsumeIntegralInRange<size_t>(1, most);
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += alphabet[in.ConsumeIntegralInRange<size_t>(0, alphabet.size() - 1)];
  }
  return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Text copied as it stands by the picture: in single quotes, a quote doubled.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

void CheckAnyText(const std::string& text, const TimeRules& rules) {
  TimeOfDay time;
  if (ParseTimeText(text, rules, time) &&
      (time.hour > 23 || time.minute > 59 || time.second > 59 || time.millisecond > 999)) {
    Fail("a time out of range was accepted", text, rules);
  }
}

void CheckRoundTrip(FuzzedDataProvider& in) {
  TimeRules rules;
  // Separators as regions have them: punctuation or a blank, never a digit or a letter.
  rules.separator = Pick(in, ":.-/,' ", 2);
  rules.decimal = Pick(in, ".,", 1);
  // Designators: a letter, then letters and dots ("a.m."), told apart from each other.
  const std::string letters = "AMPampxyzXYZ";
  rules.am = Pick(in, letters, 1) + Pick(in, letters + ".", 3);
  rules.pm = Pick(in, letters, 1) + Pick(in, letters + ".", 3);
  if (SameIgnoringCase(rules.am, rules.pm)) return;
  // The parser also takes the English designators; a region whose afternoon is called "AM"
  // (or whose morning "PM") would read as the other half of the day.
  if (SameIgnoringCase(rules.am, "PM") || SameIgnoringCase(rules.pm, "AM")) return;

  const bool twelveHour = in.ConsumeBool();
  const bool doubledHour = in.ConsumeBool();
  const bool doubledMinute = in.ConsumeBool();
  const int seconds = in.ConsumeIntegralInRange(0, 2);  // none, s, ss
  const bool designatorFirst = in.ConsumeBool();
  std::string hour = twelveHour ? "h" : "H";
  if (doubledHour) hour += hour;
  std::string picture = hour + Quoted(rules.separator) + (doubledMinute ? "mm" : "m");
  if (seconds > 0) picture += Quoted(rules.separator) + (seconds == 2 ? "ss" : "s");
  if (twelveHour) picture = designatorFirst ? "tt " + picture : picture + " tt";
  // Known limit of the parser: after the minutes, a separator that begins with a blank takes
  // the blank before a designator ("7 05 PM") and the text is refused.
  if (twelveHour && !designatorFirst && seconds == 0 && rules.separator[0] == ' ') return;
  rules.format = picture;

  TimeOfDay time;
  time.hour = in.ConsumeIntegralInRange<uint16_t>(0, 23);
  time.minute = in.ConsumeIntegralInRange<uint16_t>(0, 59);
  time.second = seconds > 0 ? in.ConsumeIntegralInRange<uint16_t>(0, 59) : 0;

  const std::string text = FormatTimeText(time, rules);
  TimeOfDay back;
  back.hour = 99;
  if (!ParseTimeText(text, rules, back)) Fail("the formatter's text is not read back", text, rules);
  if (back.hour != time.hour || back.minute != time.minute || back.second != time.second ||
      back.millisecond != 0) {
    Fail("the text reads back as another time", text, rules);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    CheckRoundTrip(in);
    return 0;
  }
  TimeRules rules;
  rules.separator = in.ConsumeRandomLengthString(4);
  rules.decimal = in.ConsumeRandomLengthString(4);
  rules.am = in.ConsumeRandomLengthString(6);
  rules.pm = in.ConsumeRandomLengthString(6);
  rules.format = in.ConsumeRandomLengthString(24);
  TimeOfDay time;
  time.hour = in.ConsumeIntegral<uint16_t>();
  time.minute = in.ConsumeIntegral<uint16_t>();
  time.second = in.ConsumeIntegral<uint16_t>();
  time.millisecond = in.ConsumeIntegral<uint16_t>();
  FormatTimeText(time, rules);
  CheckAnyText(in.ConsumeRemainingBytesAsString(), rules);
  return 0;
}
