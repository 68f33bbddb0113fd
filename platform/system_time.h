// The one conversion between the system's SYSTEMTIME and a time of day (TimeOfDay, or a
// fraction of a day with date part zero), for the clock, the time picker and the formatter.
#pragma once

#include <windows.h>

#include "core/time_text.h"

// The time of day of `time`: hour, minute, second, millisecond.
TimeOfDay TimeOfDayFromSystemTime(const SYSTEMTIME& time);

// `date` with its time of day replaced by `time`.
SYSTEMTIME SystemTimeWithTimeOfDay(const SYSTEMTIME& date, const TimeOfDay& time);

// The time of day of `time` as a fraction of a day.
double DayFractionFromSystemTime(const SYSTEMTIME& time);

// `date` with its time of day replaced by `dayFraction` (rounded to the millisecond; whole
// days are dropped, so a value of 1.0 or more wraps to the same day).
SYSTEMTIME SystemTimeWithDayFraction(const SYSTEMTIME& date, double dayFraction);
