/*
 * Reads and writes the keys of one schedule section and builds the texts shown for an entry.
 * ReadScheduleEntry checks Time, Action, Days, the Yes/No keys and WarnSeconds in that order. It
 * stops at the first bad value, leaving the entry empty and the problem set. ScheduleEntryValues
 * writes the entry back in kScheduleKeys order, in the forms the reader accepts. The other
 * functions find a free section number, phrase the error boxes, rank actions and format list rows.
 */
#include "core/schedule_entry.h"

#include "core/ascii_text.h"
#include "core/settings_values.h"

namespace {

constexpr char kYes[] = "Yes";
constexpr char kNo[] = "No";

// An error box quotes at most this many characters of a stored value, so that a long value
// cannot make the box wider than the screen.
constexpr size_t kQuoteLimit = 64;

std::string Quoted(const std::string& text) {
  // A longer value keeps its first 64 characters and is followed by "...".
  if (text.size() <= kQuoteLimit) return "'" + text + "'";
  return "'" + text.substr(0, kQuoteLimit) + "...'";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Null when the key is absent, so absence and an empty value stay distinct.
const std::string* Find(const SectionValues& values, const char* key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

// A Yes/No key: `fallback` when absent; false with `problem` set when it is neither.
bool ReadYesNo(const SectionValues& values, const char* key, bool fallback, bool& value,
               std::string& problem) {
  const std::string* text = Find(values, key);
  if (!text) {
    value = fallback;
    return true;
  }
  // Any letter case is accepted; the value is always written back as "Yes" or "No".
  if (SameIgnoringCase(*text, kYes) || SameIgnoringCase(*text, kNo)) {
    value = SameIgnoringCase(*text, kYes);
    return true;
  }
  problem = key + std::string(" ") + Quoted(*text) + " is neither Yes nor No";
  return false;
}

}  // namespace

bool ScheduleEntry::operator==(const ScheduleEntry& other) const {
  return enabled == other.enabled && hour == other.hour && minute == other.minute &&
         days == other.days && action == other.action && terminate == other.terminate &&
         warnSeconds == other.warnSeconds && wake == other.wake;
}

std::string ScheduleSectionName(int number) { return "Schedule " + std::to_string(number); }

bool ReadScheduleTime(const std::string& text, uint16_t& hour, uint16_t& minute) {
  const size_t colon = text.find(':');
  // The colon must come at index 1 or 2, with exactly two characters after it: "6:00" and "06:00"
  // pass, while "6:5" and "006:00" fail.
  if (colon == std::string::npos || colon < 1 || colon > 2 || text.size() != colon + 3) {
    return false;
  }
  int h = 0;
  int m = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    if (!IsDigit(text[i])) return false;
    // Digits before the colon build the hour and those after it the minutes: "7:05" gives 7 and 5.
    int& part = i < colon ? h : m;
    part = part * 10 + (text[i] - '0');
  }
  if (h > 23 || m > 59) return false;
  hour = static_cast<uint16_t>(h);
  minute = static_cast<uint16_t>(m);
  return true;
}

std::string ScheduleTimeText(uint16_t hour, uint16_t minute) {
  // Each value is written as two digits: 7 and 5 give "07:05".
  const char text[] = {
      static_cast<char>('0' + hour / 10),   static_cast<char>('0' + hour % 10),   ':',
      static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10), 0};
  return text;
}

ScheduleEntryRead ReadScheduleEntry(const SectionValues& values) {
  ScheduleEntryRead read;
  ScheduleEntry entry;
  std::string& problem = read.problem;

  const std::string* time = Find(values, "Time");
  if (!time) {
    problem = "it has no Time";
    return read;
  }
  if (!ReadScheduleTime(*time, entry.hour, entry.minute)) {
    problem = Quoted(*time) + " is not a time of the form HH:MM";
    return read;
  }

  const std::string* action = Find(values, "Action");
  if (!action) {
    problem = "it has no Action";
    return read;
  }
  bool named = false;
  for (const PowerActionInfo& info : kPowerActions) {
    // The match ignores letter case; the loop does not stop at a match, so a later matching name
    // would win.
    if (SameIgnoringCase(*action, info.name)) {
      entry.action = info.action;
      named = true;
    }
  }
  if (!named) {
    problem = Quoted(*action) + " is not an action";
    return read;
  }

  // Days is optional: when absent, the entry keeps its default of every day.
  if (const std::string* days = Find(values, "Days")) {
    const WeekdaysRead daysRead = ReadWeekdays(*days);
    if (!daysRead.ok) {
      problem = Quoted(daysRead.badItem) + " is not a day";
      return read;
    }
    entry.days = daysRead.days;
  }

  // The reads run in order and stop at the first failure, so the problem names the first bad key.
  if (!ReadYesNo(values, "Enabled", true, entry.enabled, problem) ||
      !ReadYesNo(values, "Terminate", false, entry.terminate, problem) ||
      !ReadYesNo(values, "Wake", false, entry.wake, problem)) {
    return read;
  }

  entry.warnSeconds = kWarnSecondsDefault;
  if (const std::string* warn = Find(values, "WarnSeconds")) {
    bool digits = !warn->empty();
    // Only plain digits are accepted: a sign, a blank or an empty value makes the entry
    // unreadable.
    for (const char c : *warn) digits = digits && IsDigit(c);
    if (!digits) {
      problem = "WarnSeconds " + Quoted(*warn) + " is not a number of seconds";
      return read;
    }
    // The range is brought in by WarnSecondsFromText, as for the main schedule.
    entry.warnSeconds = WarnSecondsFromText(*warn);
  }

  read.entry = entry;
  return read;
}

std::vector<std::pair<const char*, std::string>> ScheduleEntryValues(const ScheduleEntry& entry) {
  const auto yesNo = [](bool yes) { return std::string(yes ? kYes : kNo); };
  return {
      {"Enabled", yesNo(entry.enabled)},     {"Time", ScheduleTimeText(entry.hour, entry.minute)},
      {"Days", WeekdaysText(entry.days)},    {"Action", ActionName(entry.action)},
      {"Terminate", yesNo(entry.terminate)}, {"WarnSeconds", std::to_string(entry.warnSeconds)},
      {"Wake", yesNo(entry.wake)},
  };
}

std::optional<int> FreeScheduleNumber(const std::vector<ScheduleSection>& sections) {
  for (int number = kFirstScheduleNumber; number <= kLastScheduleNumber; ++number) {
    bool used = false;
    // Unreadable sections count as used: with sections 2, 3 and 5 this gives 4.
    for (const ScheduleSection& section : sections) used = used || section.number == number;
    if (!used) return number;
  }
  return std::nullopt;
}

std::string UnreadableScheduleMessage(int number, const std::string& problem) {
  return "The entry [" + ScheduleSectionName(number) + "] cannot be read (" + problem +
         "). It is left as it is and does not run.";
}

std::string UnreadableDaysMessage(const std::string& text) {
  return Quoted(text) + " is not a valid list of days";
}

int ActionStrength(PowerAction action) {
  switch (action) {
    case PowerAction::Poweroff:
      return 7;
    case PowerAction::Shutdown:
      return 6;
    case PowerAction::Reboot:
      return 5;
    case PowerAction::Hibernate:
      return 4;
    case PowerAction::Suspend:
      return 3;
    case PowerAction::Logoff:
      return 2;
    case PowerAction::Lock:
      return 1;
  }
  // 0 ranks any value outside the enum below every action.
  return 0;
}

ScheduleRowTexts ScheduleRow(const ScheduleEntry& entry, const std::string& timeText,
                             bool wakeTimersAllowed) {
  ScheduleRowTexts row;
  row.time = timeText;
  row.days = entry.days.IsEveryDay() ? "Every day" : WeekdaysText(entry.days);
  row.action = ActionName(entry.action);
  // ", forced" is added only for an action that takes force.
  if (entry.terminate && InfoOf(entry.action).takesForce) row.action += ", forced";

  // 90 seconds give "1 min 30 s", 45 give "45 s", and 120 give "2 min".
  const int minutes = entry.warnSeconds / 60;
  const int seconds = entry.warnSeconds % 60;
  if (entry.warnSeconds <= 0) {
    row.warning = "None";
  } else {
    if (minutes > 0) row.warning = std::to_string(minutes) + " min";
    if (seconds > 0) row.warning += (minutes > 0 ? " " : "") + std::to_string(seconds) + " s";
  }

  if (!entry.enabled) {
    row.state = "Off";
  } else if (!entry.wake) {
    row.state = "On";
  } else {
    // An entry set to wake while wake timers are off still runs, but its row says it cannot wake
    // the machine.
    row.state = wakeTimersAllowed ? "On, wakes the PC" : "On, cannot wake: wake timers off";
  }
  return row;
}
