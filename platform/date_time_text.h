// The date-time text of success-type event log entries, in the user's regional formats.
#pragma once

#include <windows.h>

#include <string>

// GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE) of `time`, a blank, and
// GetTimeFormatA(LOCALE_USER_DEFAULT, 0); the date alone when hour, minute and second are
// all zero. Empty parts when the system cannot format.
std::string FormatDateTimeText(const SYSTEMTIME& time);

// GetTimeFormatA(LOCALE_USER_DEFAULT, flags) of `time`: its time of day in the user's
// regional long time format (TIME_NOSECONDS: without the seconds). Empty when the system
// cannot format.
std::string UserTimeText(const SYSTEMTIME& time, DWORD flags = 0);

// FormatDateTimeText of the current local time (GetLocalTime).
std::string CurrentDateTimeText();
