#include "core/command_line.h"

#include <limits>

namespace {

// Bytes compare unsigned: 0x80 and above are ordinary characters, not separators.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine, EmptyArguments empty) {
  std::vector<std::string> args;
  const char* p = commandLine.c_str();  // stops at the first NUL, like the platform's text
  while (*p != '\0') {
    while (*p != '\0' && IsSeparator(*p)) ++p;
    if (*p == '\0') break;
    std::string arg;
    bool quoted = false;
    while (*p != '\0' && (quoted || !IsSeparator(*p))) {
      if (*p == '"') {
        quoted = !quoted;
      } else {
        arg += *p;
      }
      ++p;
    }
    // An argument that is empty once its quotes are gone ("" or a lone trailing quote) is
    // dropped and does not count, unless the caller keeps it.
    if (!arg.empty() || empty == EmptyArguments::Keep) args.push_back(std::move(arg));
  }
  return args;
}

std::string ParamStr(const std::vector<std::string>& args, size_t i) {
  return i < args.size() ? args[i] : std::string();
}

bool TryParseInt32(const std::string& text, int32_t& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;  // Val skips spaces only, not tabs

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }

  // The magnitude may reach 2^31 (for the negative end); anything above fails at once, so
  // the accumulator never exceeds 2^31 * 16 + 15 and int64_t cannot overflow.
  constexpr int64_t kMaxMagnitude = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  const int base = hex ? 16 : 10;
  int64_t magnitude = 0;
  if (i == n) return false;  // at least one digit
  for (; i < n; ++i) {
    const int digit =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > kMaxMagnitude) return false;
  }

  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

int32_t StrToIntDef(const std::string& text, int32_t defaultValue) {
  int32_t value = 0;
  return TryParseInt32(text, value) ? value : defaultValue;
}
