// Conversions between the time picker's SYSTEMTIME and the settings' time of day (a fraction
// of a day, date part zero).
#pragma once

#include <windows.h>

// The time of day of `time` (hour, minute, second, millisecond) as a fraction of a day.
double DayFractionFromSystemTime(const SYSTEMTIME& time);

// `date` with its time of day replaced by `dayFraction` (rounded to the millisecond; whole
// days are dropped, so a value of 1.0 or more wraps to the same day).
SYSTEMTIME SystemTimeWithDayFraction(const SYSTEMTIME& date, double dayFraction);
