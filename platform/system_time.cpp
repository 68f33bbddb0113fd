/*
 * Converts between SYSTEMTIME and a time of day; the day-fraction functions pass through
 * TimeOfDay, so only two functions touch SYSTEMTIME fields.
 */
#include "platform/system_time.h"

TimeOfDay TimeOfDayFromSystemTime(const SYSTEMTIME& time) {
  return TimeOfDay{time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

SYSTEMTIME SystemTimeWithTimeOfDay(const SYSTEMTIME& date, const TimeOfDay& time) {
  // Date fields, including wDayOfWeek, stay as in `date`; only the four time fields change.
  SYSTEMTIME out = date;
  out.wHour = time.hour;
  out.wMinute = time.minute;
  out.wSecond = time.second;
  out.wMilliseconds = time.millisecond;
  return out;
}

double DayFractionFromSystemTime(const SYSTEMTIME& time) {
  return TimeOfDayToFraction(TimeOfDayFromSystemTime(time));
}

SYSTEMTIME SystemTimeWithDayFraction(const SYSTEMTIME& date, double dayFraction) {
  return SystemTimeWithTimeOfDay(date, SplitTimeOfDay(dayFraction));
}
