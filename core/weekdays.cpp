/*
 * Reads comma-separated day lists into a WeekdaySet and writes a set back as text, with both
 * directions indexing the two name tables by the Weekday value. ReadWeekdays turns each item into
 * a first and last index through DayIndex. It then adds days forward from the first, wrapping
 * through DayAt, until it reaches the last. WeekdaysText finds runs of consecutive days and writes
 * each run of three or more as a range.
 */
#include "core/weekdays.h"

#include <vector>

#include "core/ascii_text.h"

namespace {

constexpr const char* kFullNames[kDaysPerWeek] = {"monday", "tuesday",  "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};
constexpr const char* kAbbreviations[kDaysPerWeek] = {"Mon", "Tue", "Wed", "Thu",
                                                      "Fri", "Sat", "Sun"};

// Wraps any index, negative ones included, into 0..6: -1 gives 6 (Sunday) and 8 gives 1 (Tuesday).
Weekday DayAt(int index) { return static_cast<Weekday>((index % kDaysPerWeek + 7) % 7); }

// The day named by `text` (already trimmed), or -1.
int DayIndex(std::string_view text) {
  for (int i = 0; i < kDaysPerWeek; ++i) {
    const std::string_view full = kFullNames[i];
    // The abbreviation is taken from the full name, so "Fri" is matched by comparing with "fri".
    if (SameIgnoringCase(text, full) || SameIgnoringCase(text, full.substr(0, 3))) return i;
  }
  return -1;
}

}  // namespace

const char* WeekdayAbbreviation(Weekday day) { return kAbbreviations[static_cast<int>(day)]; }

WeekdaysRead ReadWeekdays(std::string_view text) {
  WeekdaysRead read;
  if (TrimBlanks(text).empty()) {
    read.ok = true;
    read.days = WeekdaySet::EveryDay();
    return read;
  }
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view item =
        TrimBlanks(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    const size_t dash = item.find('-');
    const int first = DayIndex(TrimBlanks(item.substr(0, dash)));
    const int last =
        dash == std::string_view::npos ? first : DayIndex(TrimBlanks(item.substr(dash + 1)));
    if (first < 0 || last < 0) {
      read.badItem = std::string(item);
      // Days from items read before this one are dropped.
      read.days = WeekdaySet();
      return read;
    }
    // Fri-Mon runs 4, 5, 6, 7: DayAt(7) is Monday, and 7 % 7 == 0 stops the loop.
    for (int day = first;; ++day) {
      read.days.Add(DayAt(day));
      if (day % kDaysPerWeek == last) break;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  read.ok = true;
  return read;
}

std::string WeekdaysText(WeekdaySet days) {
  if (days.Empty()) return {};
  if (days.IsEveryDay()) {
    return std::string(kAbbreviations[0]) + "-" + kAbbreviations[kDaysPerWeek - 1];
  }
  // Runs of days in a row, each from a day whose eve is not in the set, in week order; a run
  // that starts late in the week may go on past Sunday.
  std::string text;
  for (int startDay = 0; startDay < kDaysPerWeek; ++startDay) {
    // Monday's eve wraps to Sunday, so for {Sat, Sun, Mon} only Saturday starts a run.
    if (!days.Contains(DayAt(startDay)) || days.Contains(DayAt(startDay - 1))) continue;
    int length = 1;
    while (days.Contains(DayAt(startDay + length))) ++length;
    const auto append = [&text](const char* part, const char* joint) {
      if (!text.empty()) text += joint;
      text += part;
    };
    if (length >= 3) {
      append(kAbbreviations[startDay], ",");
      append(kAbbreviations[(startDay + length - 1) % kDaysPerWeek], "-");
    } else {
      // For {Sat, Sun}, the run has length 2 and is written as "Sat,Sun".
      for (int i = 0; i < length; ++i) append(kAbbreviations[(startDay + i) % kDaysPerWeek], ",");
    }
  }
  return text;
}
