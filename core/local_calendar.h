// Dates and local wall-clock time for the schedule. Instants are whole seconds since
// 1601-01-01 00:00 UTC, the system clock's own count (a FILETIME divided by 10,000,000); local
// times count seconds since 1601-01-01 00:00 on the local wall clock. The time zone's rules
// come from the caller, so that every calculation here is a pure function of its arguments.
// Portable: no <windows.h>.
#pragma once

#include <cstdint>

#include "core/weekdays.h"

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

struct CivilDate {
  int year = 1601, month = 1, day = 1;
  bool operator==(const CivilDate& o) const {
    return year == o.year && month == o.month && day == o.day;
  }
};

// Days since 1601-01-01 (a Monday) and back, in the proleptic Gregorian calendar.
int64_t DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(int64_t dayNumber);
Weekday WeekdayOfDayNumber(int64_t dayNumber);

// A local wall-clock time split into its parts.
struct LocalDateTime {
  CivilDate date;
  Weekday weekday = Weekday::Monday;
  uint16_t hour = 0, minute = 0, second = 0;
};
LocalDateTime SplitLocalSeconds(int64_t localSeconds);
int64_t LocalSeconds(const CivilDate& date, int hour, int minute, int second = 0);

// The local time zone: how far the local wall clock is ahead of UTC at an instant (negative
// west of Greenwich). Daylight saving time makes it change; the rules assumed are those of
// every real zone: at most one change within any two days.
class LocalZone {
 public:
  virtual ~LocalZone() = default;
  virtual int64_t OffsetAt(int64_t instant) const = 0;
};

// The local wall-clock time at an instant.
inline int64_t LocalSecondsAt(int64_t instant, const LocalZone& zone) {
  return instant + zone.OffsetAt(instant);
}

// When a local time happens. A time the clock passes twice (set back at the end of daylight
// saving time) happens at its first pass. A time the clock skips (set forward) happens at the
// moment of the jump, so that a schedule in the skipped hour still runs that night, at the
// first minute after the jump.
enum class LocalTimeFate { kOnce, kTwice, kSkipped };
struct LocalTimeInstant {
  int64_t instant = 0;
  LocalTimeFate fate = LocalTimeFate::kOnce;
};
LocalTimeInstant InstantOfLocalTime(int64_t localSeconds, const LocalZone& zone);
