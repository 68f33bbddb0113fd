/*
 * Converts between a SYSTEMTIME's time of day and a fraction of a day, leaving the arithmetic to
 * TimeOfDayToFraction and SplitTimeOfDay.
 */
#include "tray/picker_time.h"

#include "core/time_text.h"

double DayFractionFromSystemTime(const SYSTEMTIME& time) {
  TimeOfDay parts;
  parts.hour = time.wHour;
  parts.minute = time.wMinute;
  parts.second = time.wSecond;
  parts.millisecond = time.wMilliseconds;
  return TimeOfDayToFraction(parts);
}

SYSTEMTIME SystemTimeWithDayFraction(const SYSTEMTIME& date, double dayFraction) {
  const TimeOfDay parts = SplitTimeOfDay(dayFraction);
  // The year, month, day and weekday of `date` are kept.
  SYSTEMTIME out = date;
  out.wHour = parts.hour;
  out.wMinute = parts.minute;
  out.wSecond = parts.second;
  out.wMilliseconds = parts.millisecond;
  return out;
}
