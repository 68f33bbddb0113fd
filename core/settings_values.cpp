#include "core/settings_values.h"

#include <algorithm>
#include <cstdint>

int WarnSecondsFromText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const size_t last = text.find_last_not_of(" \t");
  size_t i = first;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i > last) return 0;
  // Every digit is looked at, but the value stops growing past the range it is clamped to.
  int64_t magnitude = 0;
  for (; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), kWarnSecondsMax + 1);
  }
  if (magnitude == 0) return 0;
  // A negative number is out of range like any other: it still asks for a warning, the
  // shortest one.
  if (negative) return kWarnSecondsMin;
  return static_cast<int>(std::clamp<int64_t>(magnitude, kWarnSecondsMin, kWarnSecondsMax));
}
