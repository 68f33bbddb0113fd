/*
 * Tests for schedule entries: how an entry is written as ordered key/value pairs, and how it is
 * read back from a section's values, with defaults, names in any case and clamped warning seconds.
 * They also check that a value which cannot be read is rejected with a problem text. Further tests
 * read numbered schedule sections through a lookup callback, pick a free section number, build
 * messages, rank actions by strength and format a list row. The helpers Stored and ReadFrom build
 * their inputs from in-memory maps.
 */
#include "core/schedule_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/settings_values.h"

namespace {

// Turns the ordered pairs into section values indexed by key, the shape ReadScheduleEntry takes,
// so round-trip tests can feed it what was written. The key-order test checks ScheduleEntryValues
// directly rather than this result.
SectionValues Stored(const ScheduleEntry& entry) {
  SectionValues values;
  for (const auto& [key, value] : ScheduleEntryValues(entry)) values[key] = value;
  return values;
}

// Keeps only the parsed set from ReadWeekdays; every text passed here in these tests is a
// well-formed list.
WeekdaySet Days(const char* text) { return ReadWeekdays(text).days; }

TEST(ScheduleEntryKeys, AnEntryIsStoredAsTheseKeysInThisOrder) {
  ScheduleEntry entry;
  entry.hour = 6;
  entry.minute = 5;
  entry.days = Days("Mon-Fri");
  entry.action = PowerAction::Reboot;
  entry.terminate = false;
  entry.warnSeconds = 90;
  entry.wake = true;
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"Enabled", "Yes"},  {"Time", "06:05"},     {"Days", "Mon-Fri"}, {"Action", "Reboot"},
      {"Terminate", "No"}, {"WarnSeconds", "90"}, {"Wake", "Yes"},
  };
  const auto values = ScheduleEntryValues(entry);
  ASSERT_EQ(values.size(), expected.size());
  // Each position is compared with both the literal list and kScheduleKeys, so the written order
  // and the shared key table must agree.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_STREQ(values[i].first, expected[i].first);
    EXPECT_STREQ(values[i].first, kScheduleKeys[i]);
    EXPECT_EQ(values[i].second, expected[i].second) << values[i].first;
  }
}

TEST(ScheduleEntryKeys, WhatIsStoredReadsBackAsTheSameEntry) {
  // entries[0] keeps every default except a 00:00 time, so the defaults themselves must survive a
  // round trip.
  std::vector<ScheduleEntry> entries(4);
  entries[0].hour = 0;
  entries[0].minute = 0;
  // Aggregate order is enabled, hour, minute, days, action, terminate, warnSeconds, wake.
  entries[1] = {false, 23, 59, Days("Sat,Sun"), PowerAction::Poweroff, true, 0, false};
  // "Fri-Mon" is a range that wraps past Sunday.
  entries[2] = {true, 12, 30, Days("Fri-Mon"), PowerAction::Hibernate, false, 3600, true};
  entries[3] = {true, 7, 0, Days("Wed"), PowerAction::Lock, true, 5, false};
  for (const ScheduleEntry& entry : entries) {
    const ScheduleEntryRead read = ReadScheduleEntry(Stored(entry));
    ASSERT_TRUE(read.entry) << read.problem;
    EXPECT_EQ(*read.entry, entry) << ScheduleTimeText(entry.hour, entry.minute);
  }
}

TEST(ScheduleEntryKeys, AbsentKeysBesideTimeAndActionHaveDefaults) {
  // A one-digit hour ("6:30") is accepted. Only Time and Action are given, so every other field
  // must take its default.
  const ScheduleEntryRead read = ReadScheduleEntry({{"Time", "6:30"}, {"Action", "Reboot"}});
  ASSERT_TRUE(read.entry) << read.problem;
  ScheduleEntry expected;
  expected.enabled = true;
  expected.hour = 6;
  expected.minute = 30;
  expected.days = WeekdaySet::EveryDay();
  expected.action = PowerAction::Reboot;
  expected.terminate = false;
  expected.warnSeconds = kWarnSecondsDefault;
  expected.wake = false;
  EXPECT_EQ(*read.entry, expected);
}

TEST(ScheduleEntryKeys, YesNoAndActionNamesAreTakenInAnyCase) {
  // Key values are mixed-case, and so are the day names in "sat,SUN".
  const ScheduleEntryRead read = ReadScheduleEntry({{"Time", "06:00"},
                                                    {"Action", "hibernate"},
                                                    {"Enabled", "no"},
                                                    {"Terminate", "YES"},
                                                    {"Wake", "yes"},
                                                    {"Days", "sat,SUN"},
                                                    {"WarnSeconds", "0"}});
  ASSERT_TRUE(read.entry) << read.problem;
  EXPECT_EQ(*read.entry,
            (ScheduleEntry{false, 6, 0, Days("Sat,Sun"), PowerAction::Hibernate, true, 0, true}));
}

TEST(ScheduleEntryKeys, WarnSecondsOutOfRangeIsBroughtIntoItAsTheMainSchedulesIs) {
  const struct {
    const char* text;
    int seconds;
  } cases[] = {{"0", 0}, {"1", kWarnSecondsMin}, {"99999999999", kWarnSecondsMax}, {"300", 300}};
  for (const auto& c : cases) {
    const ScheduleEntryRead read =
        ReadScheduleEntry({{"Time", "06:00"}, {"Action", "Lock"}, {"WarnSeconds", c.text}});
    ASSERT_TRUE(read.entry) << c.text << ": " << read.problem;
    EXPECT_EQ(read.entry->warnSeconds, c.seconds) << c.text;
  }
}

TEST(ScheduleEntryKeys, AnEntryWithAValueThatCannotBeReadIsNotGuessedAt) {
  const SectionValues good = {{"Time", "06:00"}, {"Action", "Reboot"}};
  const struct {
    const char* key;
    // Each case changes or removes a single key of the good section, so the expected problem comes
    // from that key alone.
    const char* value;  // nullptr: the key is absent
    const char* problem;
  } cases[] = {
      {"Time", nullptr, "it has no Time"},
      {"Time", "", "'' is not a time of the form HH:MM"},
      {"Time", "24:00", "'24:00' is not a time of the form HH:MM"},
      {"Time", "6:60", "'6:60' is not a time of the form HH:MM"},
      {"Time", "6:5", "'6:5' is not a time of the form HH:MM"},
      {"Time", "0600", "'0600' is not a time of the form HH:MM"},
      {"Time", ":05", "':05' is not a time of the form HH:MM"},
      {"Time", "06:005", "'06:005' is not a time of the form HH:MM"},
      {"Time", "006:05", "'006:05' is not a time of the form HH:MM"},
      {"Time", "06:", "'06:' is not a time of the form HH:MM"},
      {"Time", "6::5", "'6::5' is not a time of the form HH:MM"},
      {"Time", "06:00:00", "'06:00:00' is not a time of the form HH:MM"},
      {"Time", "6:00 AM", "'6:00 AM' is not a time of the form HH:MM"},
      {"Time", "06.00", "'06.00' is not a time of the form HH:MM"},
      {"Time", "+6:00", "'+6:00' is not a time of the form HH:MM"},
      {"Action", nullptr, "it has no Action"},
      {"Action", "Restart", "'Restart' is not an action"},
      {"Action", "", "'' is not an action"},
      {"Days", "Mon,Fir", "'Fir' is not a day"},
      {"Days", "Mon,", "'' is not a day"},
      {"Enabled", "1", "Enabled '1' is neither Yes nor No"},
      {"Terminate", "true", "Terminate 'true' is neither Yes nor No"},
      {"Wake", "", "Wake '' is neither Yes nor No"},
      {"WarnSeconds", "1m", "WarnSeconds '1m' is not a number of seconds"},
      {"WarnSeconds", "-5", "WarnSeconds '-5' is not a number of seconds"},
      {"WarnSeconds", "", "WarnSeconds '' is not a number of seconds"},
  };
  // The baseline must read, or a failure below could come from the base values instead of the
  // changed key.
  ASSERT_TRUE(ReadScheduleEntry(good).entry);
  for (const auto& c : cases) {
    SectionValues values = good;
    // A null value erases the key, which tests the "has no" problems for the required keys.
    if (c.value) {
      values[c.key] = c.value;
    } else {
      values.erase(c.key);
    }
    const ScheduleEntryRead read = ReadScheduleEntry(values);
    EXPECT_FALSE(read.entry) << c.key << "=" << (c.value ? c.value : "(absent)");
    EXPECT_EQ(read.problem, c.problem);
  }
}

// The expected hours stay 24-hour whatever the locale: "23:59" reads as 23.
TEST(ScheduleEntryKeys, TimeIsReadAsTwentyFourHourTimeWhateverTheRegion) {
  const struct {
    const char* text;
    uint16_t hour, minute;
  } cases[] = {{"0:00", 0, 0}, {"6:05", 6, 5}, {"06:05", 6, 5}, {"23:59", 23, 59}};
  for (const auto& c : cases) {
    // The 99 starting values make it visible if a successful read leaves either output unset.
    uint16_t hour = 99, minute = 99;
    ASSERT_TRUE(ReadScheduleTime(c.text, hour, minute)) << c.text;
    EXPECT_EQ(hour, c.hour) << c.text;
    EXPECT_EQ(minute, c.minute) << c.text;
  }
  // Output is always zero-padded to two digits each, so ScheduleTimeText(6, 5) gives "06:05"
  // although "6:05" is accepted as input.
  EXPECT_EQ(ScheduleTimeText(6, 5), "06:05");
  EXPECT_EQ(ScheduleTimeText(23, 59), "23:59");
  EXPECT_EQ(ScheduleTimeText(10, 30), "10:30");
  EXPECT_EQ(ScheduleTimeText(19, 40), "19:40");
  EXPECT_EQ(ScheduleTimeText(0, 0), "00:00");
}

// A settings file's schedule sections as the store would give them.
using FileSections = std::map<std::string, SectionValues>;

// Missing section names give empty values, the way the store reports an absent section.
std::vector<ScheduleSection> ReadFrom(const FileSections& file) {
  return ReadScheduleSections([&file](const std::string& section) {
    const auto found = file.find(section);
    return found == file.end() ? SectionValues{} : found->second;
  });
}

// Sections 2, 3 and 5 are read. Schedule 21 is not, and the gaps at 1 and 4 produce no entries.
TEST(ScheduleSections, UnreadableSectionsAreListedWithTheirProblemAndKeepTheirNumber) {
  const FileSections file = {
      {"Schedule 2", {{"Time", "06:00"}, {"Action", "Reboot"}}},
      {"Schedule 3", {{"Time", "25:00"}, {"Action", "Reboot"}}},
      {"Schedule 5", {{"Time", "07:00"}, {"Action", "Lock"}}},
      {"Schedule 21", {{"Time", "08:00"}, {"Action", "Lock"}}},
  };
  const std::vector<ScheduleSection> sections = ReadFrom(file);
  ASSERT_EQ(sections.size(), 3u) << "sections past the last number are not read";
  EXPECT_EQ(sections[0].number, 2);
  EXPECT_TRUE(sections[0].entry);
  EXPECT_EQ(sections[1].number, 3);
  // Section 3 is still listed, with no entry and its problem text, so its number stays taken.
  EXPECT_FALSE(sections[1].entry);
  EXPECT_EQ(sections[1].problem, "'25:00' is not a time of the form HH:MM");
  EXPECT_EQ(sections[2].number, 5);
  EXPECT_EQ(sections[2].entry->action, PowerAction::Lock);

  // Adding takes the first number no section uses: never the unreadable one's.
  EXPECT_EQ(FreeScheduleNumber(sections), 4);
  // The message names the section, quotes the problem and says the entry is left unchanged and
  // does not run.
  EXPECT_EQ(UnreadableScheduleMessage(3, sections[1].problem),
            "The entry [Schedule 3] cannot be read ('25:00' is not a time of the form HH:MM). "
            "It is left as it is and does not run.");
}

// Every number gets an unreadable Time of "x". Unreadable sections still occupy their numbers, so
// none is free until the last one is erased.
TEST(ScheduleSections, NoNumberIsFreeWhenEveryOneIsUsed) {
  FileSections file;
  for (int number = kFirstScheduleNumber; number <= kLastScheduleNumber; ++number) {
    file[ScheduleSectionName(number)] = {{"Time", "x"}};
  }
  EXPECT_EQ(FreeScheduleNumber(ReadFrom(file)), std::nullopt);
  file.erase(ScheduleSectionName(kLastScheduleNumber));
  EXPECT_EQ(FreeScheduleNumber(ReadFrom(file)), kLastScheduleNumber);
  // With no sections at all, the first number is free.
  EXPECT_EQ(FreeScheduleNumber({}), kFirstScheduleNumber);
}

TEST(ScheduleMessages, AnUnreadableListOfDaysIsQuotedAsAnUnreadableTimeIs) {
  // The whole text of the list is quoted, not just the bad day.
  EXPECT_EQ(UnreadableDaysMessage("Mon,Fir"), "'Mon,Fir' is not a valid list of days");
  // At most 64 characters are quoted: a value of 64 whole, one of 65 cut.
  EXPECT_EQ(UnreadableDaysMessage(std::string(64, 'x')),
            "'" + std::string(64, 'x') + "' is not a valid list of days");
  // A 65-character value keeps its first 64 characters, "y" plus 63 x, followed by "...".
  EXPECT_EQ(UnreadableDaysMessage("y" + std::string(64, 'x')),
            "'y" + std::string(63, 'x') + "...' is not a valid list of days");
}

TEST(ActionStrength, TheActionThatStopsMostOfTheMachineIsStrongest) {
  const PowerAction strongestFirst[] = {
      PowerAction::Poweroff, PowerAction::Shutdown, PowerAction::Reboot, PowerAction::Hibernate,
      PowerAction::Suspend,  PowerAction::Logoff,   PowerAction::Lock};
  // Each neighbouring pair must be strictly ordered, so no two actions share a strength.
  for (size_t i = 1; i < std::size(strongestFirst); ++i) {
    EXPECT_GT(ActionStrength(strongestFirst[i - 1]), ActionStrength(strongestFirst[i]))
        << ActionName(strongestFirst[i - 1]) << " over " << ActionName(strongestFirst[i]);
  }
}

TEST(ScheduleRow, ShowsWhatTheEntryDoesAndWhetherItCanWakeTheMachine) {
  const struct {
    ScheduleEntry entry;
    bool wakeTimersAllowed;
    // These are the expected texts for the days, action, warning and state columns of the row.
    const char *days, *action, *warning, *state;
  } cases[] = {
      {{true, 6, 0, WeekdaySet::EveryDay(), PowerAction::Reboot, true, 60, false},
       true,
       "Every day",
       "Reboot, forced",
       "1 min",
       "On"},
      {{false, 6, 0, Days("Mon-Fri"), PowerAction::Lock, true, 45, true},
       true,
       "Mon-Fri",
       "Lock",
       "45 s",
       "Off"},
      {{true, 6, 0, Days("Sat,Sun"), PowerAction::Suspend, false, 90, true},
       true,
       "Sat,Sun",
       "Suspend",
       "1 min 30 s",
       "On, wakes the PC"},
      {{true, 6, 0, Days("Fri-Mon"), PowerAction::Shutdown, false, 0, true},
       false,
       "Fri-Mon",
       "Shutdown",
       "None",
       "On, cannot wake: wake timers off"},
  };
  for (const auto& c : cases) {
    // The time text is passed through as given, not reformatted from the entry's hour and minute.
    const ScheduleRowTexts row = ScheduleRow(c.entry, "6:00 AM", c.wakeTimersAllowed);
    EXPECT_EQ(row.time, "6:00 AM");
    EXPECT_EQ(row.days, c.days);
    EXPECT_EQ(row.action, c.action);
    EXPECT_EQ(row.warning, c.warning);
    EXPECT_EQ(row.state, c.state);
  }
}

}  // namespace
