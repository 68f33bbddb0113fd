// Days of the week as the settings file writes them: "Mon,Wed,Fri", "Mon-Fri", "Fri-Mon".
// Portable: no <windows.h>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Monday first, as the lists are written; the values index the day names.
enum class Weekday : uint8_t { Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };
constexpr int kDaysPerWeek = 7;

// "Mon" .. "Sun".
const char* WeekdayAbbreviation(Weekday day);

// A set of days of the week.
class WeekdaySet {
 public:
  constexpr WeekdaySet() = default;
  static constexpr WeekdaySet EveryDay() { return WeekdaySet(kAll); }

  constexpr bool Contains(Weekday day) const { return bits_ & Bit(day); }
  constexpr void Add(Weekday day) { bits_ = static_cast<uint8_t>(bits_ | Bit(day)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool IsEveryDay() const { return bits_ == kAll; }
  constexpr bool operator==(const WeekdaySet& other) const { return bits_ == other.bits_; }
  constexpr bool operator!=(const WeekdaySet& other) const { return bits_ != other.bits_; }

 private:
  static constexpr uint8_t kAll = (1 << kDaysPerWeek) - 1;
  constexpr explicit WeekdaySet(uint8_t bits) : bits_(bits) {}
  static constexpr uint8_t Bit(Weekday day) { return static_cast<uint8_t>(1 << int(day)); }

  uint8_t bits_ = 0;
};

// What reading a list of days gave: the days, or the first item that is not a day.
struct WeekdaysRead {
  bool ok = false;
  WeekdaySet days;
  std::string badItem;  // as written, without the blanks around it
};

// Reads a list of days. Items are separated by commas; an item is a day or a range of two days
// joined by "-" (blanks allowed around each part). A day is its English name or its first three
// letters, in any letter case ("Mon", "monday", "FRI"). A range runs forward through the week
// and may go over its end: "Fri-Mon" is Friday, Saturday, Sunday and Monday; "Wed-Wed" is
// Wednesday alone. Blank text is every day. Anything else, an empty item included
// ("Mon,,Tue", "Mon,"), makes the whole list unreadable: a list is never half taken.
WeekdaysRead ReadWeekdays(std::string_view text);

// The list as it is written back: days in week order from Monday, three or more days in a row
// as a range, and a run that goes over the end of the week as one range ("Sat-Mon",
// "Mon-Fri", "Mon,Wed,Fri", "Sat,Sun", "Mon-Sun" for every day). An empty set has no text: ""
// would read back as every day, so an empty set must not be stored.
std::string WeekdaysText(WeekdaySet days);
