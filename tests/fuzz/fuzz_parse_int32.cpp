// libFuzzer target for TryParseInt32, StrToIntDef and MinutesToSeconds.
// Invariants checked, not just "no crash":
// - the result equals an independent reference (classify the text, then evaluate the
//   significant digits in 128 bits);
// - on failure the output is untouched and StrToIntDef gives the default;
// - a decimal text that converts round-trips: std::to_string(value) converts back to the
//   same value and equals the text without its blanks, "+" and leading zeros;
// - MinutesToSeconds agrees with 64-bit arithmetic.
#include "core/command_line.h"
#include "core/duskwatch_switches.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// Reference: "^ *[+-]?(\$|[xX]|0[xX])?digits$", digits of the base, value in int32 range.
// `decimal` tells whether the text took the decimal branch.
std::optional<int32_t> Reference(const std::string& s, bool& decimal) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int base = 10;
  const std::string rest = s.substr(i);
  std::string digits = rest;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    digits = rest.substr(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    digits = rest.substr(2);
  }
  decimal = base == 10;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (DigitValue(c, base) < 0) return std::nullopt;
  }
  const size_t first = digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "" : digits.substr(first);
  if (significant.size() > 12) return std::nullopt;  // far beyond 2^31 in either base
  __int128 v = 0;
  for (char c : significant) v = v * base + DigitValue(c, base);
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// The decimal text without leading blanks, "+" and leading zeros ("-0" becomes "0").
std::string Canonical(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  std::string sign;
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') sign = "-";
    ++i;
  }
  const size_t first = s.find_first_not_of('0', i);
  if (first == std::string::npos) return "0";
  return sign + s.substr(first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  constexpr int32_t kUntouched = 0x5a5a5a5a;
  int32_t value = kUntouched;
  const bool converted = TryParseInt32(text, value);

  bool decimal = false;
  const std::optional<int32_t> expected = Reference(text, decimal);
  if (converted != expected.has_value()) Fail("converts differently from the reference");
  if (converted && value != *expected) Fail("value differs from the reference");
  if (!converted && value != kUntouched) Fail("value changed on failure");
  if (StrToIntDef(text, 120) != (converted ? value : 120)) Fail("StrToIntDef");

  if (converted && decimal) {
    const std::string back = std::to_string(value);
    int32_t again = kUntouched;
    if (!TryParseInt32(back, again) || again != value) Fail("to_string does not round-trip");
    if (back != Canonical(text)) Fail("decimal text is not the value's canonical form");
  }

  if (converted) {
    const std::optional<int32_t> seconds = MinutesToSeconds(value);
    const int64_t product = int64_t{value} * 60;
    const bool fits = product >= INT32_MIN && product <= INT32_MAX;
    if (seconds.has_value() != fits) Fail("MinutesToSeconds range");
    if (seconds && *seconds != product) Fail("MinutesToSeconds value");
  }
  return 0;
}
