#include "core/local_calendar.h"

namespace {

// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// The conversions follow Howard Hinnant's days_from_civil and civil_from_days, whose eras of
// 400 years start on March 1 so that the leap day is the last day of a year.
int64_t DayNumber(const CivilDate& date) {
  const int64_t y = date.year - (date.month <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468 + kDaysTo1970;
}

CivilDate DateOfDayNumber(int64_t dayNumber) {
  const int64_t z = dayNumber - kDaysTo1970 + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
  return date;
}

Weekday WeekdayOfDayNumber(int64_t dayNumber) {
  int64_t index = dayNumber % kDaysPerWeek;
  if (index < 0) index += kDaysPerWeek;
  return static_cast<Weekday>(index);
}

LocalDateTime SplitLocalSeconds(int64_t localSeconds) {
  const int64_t dayNumber = FloorDiv(localSeconds, kSecondsPerDay);
  const int64_t ofDay = localSeconds - dayNumber * kSecondsPerDay;
  LocalDateTime split;
  split.date = DateOfDayNumber(dayNumber);
  split.weekday = WeekdayOfDayNumber(dayNumber);
  split.hour = static_cast<uint16_t>(ofDay / 3600);
  split.minute = static_cast<uint16_t>(ofDay / 60 % 60);
  split.second = static_cast<uint16_t>(ofDay % 60);
  return split;
}

int64_t LocalSeconds(const CivilDate& date, int hour, int minute, int second) {
  return DayNumber(date) * kSecondsPerDay + (hour * 60 + minute) * 60 + second;
}

LocalTimeInstant InstantOfLocalTime(int64_t localSeconds, const LocalZone& zone) {
  // The offsets a day before and a day after: a change between them is the only one near.
  const int64_t offsetBefore = zone.OffsetAt(localSeconds - kSecondsPerDay);
  const int64_t offsetAfter = zone.OffsetAt(localSeconds + kSecondsPerDay);
  const int64_t early = localSeconds - offsetBefore;
  const int64_t late = localSeconds - offsetAfter;
  const bool earlyHappens = LocalSecondsAt(early, zone) == localSeconds;
  const bool lateHappens = LocalSecondsAt(late, zone) == localSeconds;
  if (earlyHappens && lateHappens && early != late) {
    return {early < late ? early : late, LocalTimeFate::kTwice};
  }
  if (earlyHappens) return {early, LocalTimeFate::kOnce};
  if (lateHappens) return {late, LocalTimeFate::kOnce};
  // Skipped: the clock went forward, so `late` < `early` and the jump lies in (late, early].
  // Find its instant: the first second that has the later offset.
  int64_t low = late;  // still the earlier offset
  int64_t high = early;
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    if (zone.OffsetAt(middle) == offsetBefore) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return {high, LocalTimeFate::kSkipped};
}
