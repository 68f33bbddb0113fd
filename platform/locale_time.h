// Time of day as text in the user's regional format, through the system's locale functions.
// Nothing is cached: every call asks the system afresh, so a change of the regional settings
// counts from the next call on.
#pragma once

#include <string>

#include "core/time_text.h"

// The user's time separator, decimal separator, AM and PM designators and long time picture.
// A rule the system cannot tell keeps the TimeRules default.
TimeRules UserTimeRules();

// The time part of `time` (a fraction of a day) in the user's long time format, as the
// system's own formatter writes it. Throws std::runtime_error when the system cannot format.
std::string FormatUserTime(double time);

// Hours and minutes of `time` in the user's time format without seconds ("11:00 PM").
// Throws std::runtime_error when the system cannot format.
std::string FormatUserHourMinute(const TimeOfDay& time);

// Reads text with the rules of UserTimeRules() into a fraction of a day (date part zero).
// False, with `time` unchanged, when the text is not a valid time.
bool ParseUserTime(const std::string& text, double& time);
