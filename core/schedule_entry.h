// The entries of the schedule as the settings file keeps them. The first entry is the daily
// schedule of section "Settings" (its time in the user's long time format); every further
// entry has a section of its own, "Schedule 2" up to "Schedule <kLastScheduleNumber>", with
// its time as 24-hour "HH:MM" so that a change of region cannot make it unreadable.
// Portable: no <windows.h>; the tray reads and writes the keys through its settings store.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/power_action.h"
#include "core/weekdays.h"

// The daily schedule of section "Settings" counts as entry 1.
constexpr int kMainScheduleNumber = 1;
constexpr int kFirstScheduleNumber = 2;
// Twenty entries in all: enough for a time of its own on each day of the week for a few
// actions, few enough for the list to show them without scrolling, and a bound on what every
// reload of the settings reads (each section is a handful of private-profile reads).
constexpr int kLastScheduleNumber = 20;

struct ScheduleEntry {
  bool enabled = true;
  uint16_t hour = 0, minute = 0;
  WeekdaySet days = WeekdaySet::EveryDay();
  PowerAction action = PowerAction::Shutdown;
  bool terminate = false;
  int warnSeconds = 0;
  bool wake = false;  // wake the machine to run it

  bool operator==(const ScheduleEntry& other) const;
};

// "Schedule 2".
std::string ScheduleSectionName(int number);

// The keys of a schedule section, in the order they are written.
inline constexpr const char* kScheduleKeys[] = {"Enabled",   "Time",        "Days", "Action",
                                                "Terminate", "WarnSeconds", "Wake"};

// The values found in one section: key (as named in kScheduleKeys) to text; an absent key has
// no element. The settings store has already dropped blanks and one pair of quotes.
using SectionValues = std::map<std::string, std::string>;

// "06:00": the hour (one or two digits, 0..23), ":" and two digits of minutes (00..59).
bool ReadScheduleTime(const std::string& text, uint16_t& hour, uint16_t& minute);
// "06:00", "23:45".
std::string ScheduleTimeText(uint16_t hour, uint16_t minute);

// Reading one section. "Time" and "Action" must be present. Absent keys otherwise mean:
// Enabled "Yes", Days every day, Terminate "No", WarnSeconds kWarnSecondsDefault, Wake "No".
// "Yes", "No" and the action names are taken in any letter case; WarnSeconds is a decimal
// number, 0 for no warning, others brought into kWarnSecondsMin..kWarnSecondsMax as the
// main schedule's are. Any other value makes the entry unreadable: it is not guessed at.
struct ScheduleEntryRead {
  std::optional<ScheduleEntry> entry;
  std::string problem;  // why it is unreadable: "'Fir' is not a day"
};
ScheduleEntryRead ReadScheduleEntry(const SectionValues& values);

// The keys and values that store `entry`, in the order of kScheduleKeys.
std::vector<std::pair<const char*, std::string>> ScheduleEntryValues(const ScheduleEntry& entry);

// One section of the file as the schedule sees it.
struct ScheduleSection {
  int number = 0;
  std::optional<ScheduleEntry> entry;  // nothing: unreadable, left as it is
  std::string problem;
};

// Reads sections kFirstScheduleNumber..kLastScheduleNumber through `readSection`, which gives
// the values found under a section name; a section with none is absent and not listed.
template <typename ReadSection>
std::vector<ScheduleSection> ReadScheduleSections(ReadSection&& readSection) {
  std::vector<ScheduleSection> sections;
  for (int number = kFirstScheduleNumber; number <= kLastScheduleNumber; ++number) {
    const SectionValues values = readSection(ScheduleSectionName(number));
    if (values.empty()) continue;
    ScheduleEntryRead read = ReadScheduleEntry(values);
    sections.push_back(ScheduleSection{number, std::move(read.entry), std::move(read.problem)});
  }
  return sections;
}

// The lowest section number that no section uses, readable or not (an unreadable section keeps
// its number, so that adding an entry never writes over it); nothing when all are in use.
std::optional<int> FreeScheduleNumber(const std::vector<ScheduleSection>& sections);

// The error box for an unreadable section: "The entry [Schedule 3] cannot be read ('Fir' is not
// a day). It is left as it is and does not run."
std::string UnreadableScheduleMessage(int number, const std::string& problem);
// The error box for the main schedule's unreadable "Days": "'Mon,Fir' is not a valid list of
// days". The schedule stays off until the list is corrected.
std::string UnreadableDaysMessage(const std::string& text);

// Which action serves the others when entries fall due together: the one that stops most of
// the machine. Power off, shut down and reboot stop the machine; hibernate and suspend stop it
// and keep the session; log off and lock end or cover the session alone. Higher is stronger.
int ActionStrength(PowerAction action);

// The texts of an entry's row in the list of entries.
struct ScheduleRowTexts {
  std::string time;     // `timeText`, the time as the caller shows it
  std::string days;     // "Every day", "Mon-Fri"
  std::string action;   // "Reboot", or "Reboot, forced" for a forced exit action
  std::string warning;  // "None", "45 s", "1 min", "1 min 30 s"
  std::string state;    // "Off", "On", "On, wakes the PC", "On, cannot wake: wake timers off"
};
// `wakeTimersAllowed`: whether the power plan lets the program's timers wake the machine.
ScheduleRowTexts ScheduleRow(const ScheduleEntry& entry, const std::string& timeText,
                             bool wakeTimersAllowed);
