// A second, independent writer of time text, for tests only: it follows a long time picture
// the way the Windows time formatter does, so that tests can compare the system's text with
// what the rules of a region predict, and feed the parser texts of every region.
#pragma once

#include <string>

#include "core/time_text.h"

// Writes a time of day by rules.format the way the Windows time formatter does:
// h/hh 12-hour clock, H/HH 24-hour clock, m/mm, s/ss (the doubled letter with a leading zero),
// t the first character of the designator, tt the whole designator, text in single quotes
// copied ('' inside quotes is one quote), any other character copied.
std::string FormatTimeText(const TimeOfDay& time, const TimeRules& rules);
