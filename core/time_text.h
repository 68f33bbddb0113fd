// Time of day as text and as a fraction of a day, independent of any platform.
// The rules of a region come from the caller (the Windows side reads them from the user's
// locale), so that parsing is a pure function of text and rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A time of day split into its parts.
struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The regional rules that time text follows.
struct TimeRules {
  std::string separator = ":";  // between hour, minutes and seconds
  std::string decimal = ".";    // between seconds and milliseconds
  std::string am = "AM";        // designators; empty in regions without a 12-hour clock
  std::string pm = "PM";
  std::string format = "h:mm:ss tt";  // long time picture: h hh H HH m mm s ss t tt 'text'
};

constexpr int64_t kMillisecondsPerDay = 24LL * 60 * 60 * 1000;

// Fraction of a day (0.5 is noon) for a time of day. Parts out of range are not checked.
double TimeOfDayToFraction(const TimeOfDay& time);

// Splits the time part of a fraction of a day, rounded to the nearest millisecond, so that
// TimeOfDayToFraction followed by SplitTimeOfDay gives back the same parts. The date part
// (and its sign) is dropped; a value that is not finite gives midnight.
TimeOfDay SplitTimeOfDay(double fraction);

// Reads a time of day. Accepted: blanks, an optional designator (rules.am / rules.pm, or "AM" /
// "PM", without regard to letter case) before or after the digits, the hour, the separator and
// the minutes, optionally the separator and the seconds and then optionally the decimal
// separator and milliseconds, blanks between and after the parts; nothing else. The hour runs
// 0..23 without a designator and 1..12 with one (12 AM is 0, PM adds 12); minutes and seconds
// 0..59, milliseconds 0..999. False when the text is not such a time.
bool ParseTimeText(std::string_view text, const TimeRules& rules, TimeOfDay& time);

// The picture of `longPicture` without its seconds: the seconds field goes with the text that
// separates it from the field before it (or after it, when the seconds come first).
// "h:mm:ss tt" -> "h:mm tt", "HH.mm.ss" -> "HH.mm", "tt hh:mm:ss" -> "tt hh:mm". Quoted text is
// kept; a picture without seconds comes back unchanged.
std::string ShortTimePicture(const std::string& longPicture);
