#include "tray/picker_time.h"

#include <cmath>
#include <cstdint>

namespace {
constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
}

double DayFractionFromSystemTime(const SYSTEMTIME& time) {
  const int64_t ms = ((time.wHour * 60LL + time.wMinute) * 60 + time.wSecond) * 1000 +
                     time.wMilliseconds;
  return static_cast<double>(ms) / kMsPerDay;
}

SYSTEMTIME SystemTimeWithDayFraction(const SYSTEMTIME& date, double dayFraction) {
  int64_t ms = std::llround(std::fabs(dayFraction) * kMsPerDay) % kMsPerDay;
  SYSTEMTIME out = date;
  out.wMilliseconds = static_cast<WORD>(ms % 1000);
  ms /= 1000;
  out.wSecond = static_cast<WORD>(ms % 60);
  ms /= 60;
  out.wMinute = static_cast<WORD>(ms % 60);
  out.wHour = static_cast<WORD>(ms / 60);
  return out;
}
