/*
 * Tests the scheduling core. It checks conversions between civil dates, day numbers counted from
 * 1601 and local seconds, and how local times that a daylight-saving change skips or repeats are
 * resolved. It also checks the next and latest occurrence of a time on a weekday set, the ranking
 * that picks one entry among several due at once, and the ScheduleWatch that runs each occurrence
 * once across readings. Instants are turned into text on the zone's clock and on UTC, so the
 * expectations read as wall-clock times. The Watch table replays a timeline of ten-second
 * readings, with sleeps, clock changes and re-watches, against an expected log.
 */
#include "core/schedule_occurrence.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/rules_zone.h"

namespace {

// Keeps only the weekday set from ReadWeekdays and drops anything else it reports.
WeekdaySet Days(const char* text) { return ReadWeekdays(text).days; }

// "Sun 2026-03-29 03:00 (01:00 UTC)": an instant on the zone's clock and on UTC.
std::string Describe(int64_t at, const LocalZone& zone) {
  // The local split goes through the zone. The UTC split takes the instant itself as local
  // seconds, which the "UTC" label in the output relies on: instants and local seconds count from
  // the same origin.
  const LocalDateTime local = SplitLocalSeconds(LocalSecondsAt(at, zone));
  const LocalDateTime utc = SplitLocalSeconds(at);
  char text[64];
  // Sixty-four bytes holds the weekday, the date and both clocks, and snprintf cuts the text short
  // rather than writing past the buffer. The uint16_t clock fields are widened to unsigned to
  // match %02u.
  std::snprintf(text, sizeof text, "%s %04d-%02d-%02d %02u:%02u (%02u:%02u UTC)",
                WeekdayAbbreviation(local.weekday), local.date.year, local.date.month,
                local.date.day, unsigned{local.hour}, unsigned{local.minute}, unsigned{utc.hour},
                unsigned{utc.minute});
  return text;
}

// The instant of a local time on the zone's clock (its first pass when the clock repeats it).
int64_t Local(const LocalZone& zone, const CivilDate& date, int hour, int minute, int second = 0) {
  // Only the instant is kept and the fate is dropped. A skipped time therefore yields the instant
  // of the jump, as the daylight-saving test below shows.
  return InstantOfLocalTime(LocalSeconds(date, hour, minute, second), zone).instant;
}

// Each row is checked in both directions and for its weekday. For example, day 0 is Monday
// 1601-01-01, and 1970-01-01 is day 134774.
TEST(LocalCalendar, DatesCountDaysFrom1601AndKnowTheirWeekday) {
  const struct {
    CivilDate date;
    int64_t dayNumber;
    Weekday weekday;
  } cases[] = {
      {{1601, 1, 1}, 0, Weekday::Monday},
      {{1970, 1, 1}, 134774, Weekday::Thursday},
      {{2000, 2, 29}, 145790, Weekday::Tuesday},
      {{2026, 12, 17}, 155578, Weekday::Thursday},
      {{2027, 1, 1}, 155593, Weekday::Friday},
      {{2100, 3, 1}, 182315, Weekday::Monday},
      {{9999, 12, 31}, 3067670, Weekday::Friday},
      // Before 1601 the days count back from it, in the same calendar.
      {{1600, 12, 31}, -1, Weekday::Sunday},
      {{1600, 2, 29}, -307, Weekday::Tuesday},
      {{1, 1, 1}, -584388, Weekday::Monday},
      {{1, 3, 1}, -584329, Weekday::Thursday},
  };
  for (const auto& c : cases) {
    // The streamed text names the failing row, since EXPECT_EQ alone would print only the two
    // numbers.
    EXPECT_EQ(DayNumber(c.date), c.dayNumber) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(DateOfDayNumber(c.dayNumber), c.date) << c.dayNumber;
    EXPECT_EQ(WeekdayOfDayNumber(c.dayNumber), c.weekday) << c.dayNumber;
  }
}

// The day after `date`, by the Gregorian rules written out plainly.
CivilDate NextDate(CivilDate date) {
  // The Gregorian rule: 1900 is not a leap year because it divides by 100 but not by 400, while
  // 2000 is a leap year.
  const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
  const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months are 1-based, hence the month - 1 index. For example, 2027-02-28 becomes day 29, which
  // exceeds 28, so the date rolls to 1 March.
  if (++date.day > lengths[date.month - 1]) {
    date.day = 1;
    if (++date.month > 12) {
      date.month = 1;
      ++date.year;
    }
  }
  return date;
}

// Every day number is the date after the one before it (a day number mapped to an impossible
// date such as December 32 could still lead back to itself), and leads back to itself.
TEST(LocalCalendar, EveryDayNumberIsTheNextDateAndLeadsBackToItself) {
  CivilDate expected{1601, 1, 1};
  // Walks every day from day 0 (1601-01-01) to day 3067670 (9999-12-31, per the table above),
  // which is about three million steps. ASSERT stops at the first mismatch, so one broken
  // conversion does not flood the log.
  for (int64_t day = 0; day <= 3067670; ++day) {
    const CivilDate date = DateOfDayNumber(day);
    ASSERT_EQ(date, expected) << day;
    ASSERT_EQ(DayNumber(date), day) << date.year << "-" << date.month << "-" << date.day;
    expected = NextDate(expected);
  }
}

// Negative local seconds must floor toward the earlier day rather than truncate. For example, -1
// is 23:59:59 on Sunday 1600-12-31, and -86401 reaches back into 1600-12-30.
TEST(LocalCalendar, LocalSecondsSplitIntoDateAndClock) {
  const struct {
    int64_t localSeconds;
    CivilDate date;
    Weekday weekday;
    uint16_t hour, minute, second;
  } cases[] = {
      {0, {1601, 1, 1}, Weekday::Monday, 0, 0, 0},
      {3599, {1601, 1, 1}, Weekday::Monday, 0, 59, 59},
      {3600, {1601, 1, 1}, Weekday::Monday, 1, 0, 0},
      {86399, {1601, 1, 1}, Weekday::Monday, 23, 59, 59},
      {-1, {1600, 12, 31}, Weekday::Sunday, 23, 59, 59},
      {-86400, {1600, 12, 31}, Weekday::Sunday, 0, 0, 0},
      {-86401, {1600, 12, 30}, Weekday::Saturday, 23, 59, 59},
  };
  for (const auto& c : cases) {
    const LocalDateTime split = SplitLocalSeconds(c.localSeconds);
    EXPECT_EQ(split.date, c.date) << c.localSeconds;
    EXPECT_EQ(split.weekday, c.weekday) << c.localSeconds;
    EXPECT_EQ(split.hour, c.hour) << c.localSeconds;
    EXPECT_EQ(split.minute, c.minute) << c.localSeconds;
    EXPECT_EQ(split.second, c.second) << c.localSeconds;
    // Round trip: rebuilding the local seconds from the split parts must give back the starting
    // value.
    EXPECT_EQ(LocalSeconds(c.date, c.hour, c.minute, c.second), c.localSeconds);
  }
}

// The rows show Berlin's 2026 offsets. 01:59 on 29 March is 00:59 UTC (+1), and 03:00 is 01:00 UTC
// (+2), so 02:00 to 02:59 never appear. On 25 October, 02:00 to 02:59 appear twice, and the first
// pass is still +2.
TEST(LocalCalendar, DaylightSavingTimeSkipsAndRepeatsLocalTimes) {
  const RulesZone berlin = RulesZone::Berlin2026();
  const struct {
    CivilDate date;
    int hour, minute;
    LocalTimeFate fate;
    const char* happens;
  } cases[] = {
      {{2026, 7, 1}, 12, 0, LocalTimeFate::kOnce, "Wed 2026-07-01 12:00 (10:00 UTC)"},
      {{2026, 3, 29}, 1, 59, LocalTimeFate::kOnce, "Sun 2026-03-29 01:59 (00:59 UTC)"},
      // Skipped: at the jump, which the clock shows as 03:00.
      {{2026, 3, 29}, 2, 0, LocalTimeFate::kSkipped, "Sun 2026-03-29 03:00 (01:00 UTC)"},
      {{2026, 3, 29}, 2, 30, LocalTimeFate::kSkipped, "Sun 2026-03-29 03:00 (01:00 UTC)"},
      {{2026, 3, 29}, 3, 0, LocalTimeFate::kOnce, "Sun 2026-03-29 03:00 (01:00 UTC)"},
      // Repeated: its first pass, still on summer time.
      {{2026, 10, 25}, 2, 0, LocalTimeFate::kTwice, "Sun 2026-10-25 02:00 (00:00 UTC)"},
      {{2026, 10, 25}, 2, 30, LocalTimeFate::kTwice, "Sun 2026-10-25 02:30 (00:30 UTC)"},
      {{2026, 10, 25}, 3, 0, LocalTimeFate::kOnce, "Sun 2026-10-25 03:00 (02:00 UTC)"},
  };
  for (const auto& c : cases) {
    const LocalTimeInstant at = InstantOfLocalTime(LocalSeconds(c.date, c.hour, c.minute), berlin);
    EXPECT_EQ(at.fate, c.fate) << c.happens;
    // The instant is compared as text, so a failure shows readable local and UTC times instead of
    // raw seconds.
    EXPECT_EQ(Describe(at.instant, berlin), c.happens);
  }
}

// One row per case. zone is a reference, so every row must point at a zone that outlives the
// table, such as kBerlin and kNewYork below.
struct NextCase {
  const char* name;
  const RulesZone& zone;
  int hour, minute;
  const char* days;
  int64_t from;
  const char* expected;
};

// Namespace-scope zones, so the references held in NextCase rows and the zones used by the Watch
// table stay valid for the whole run.
const RulesZone kBerlin = RulesZone::Berlin2026();
const RulesZone kNewYork = RulesZone::NewYork2026();

// The "from" instant is exclusive: at exactly 06:00 the answer is the next day. The New York row
// starts at 00:30 UTC on 18 December, which is still Thursday 19:30 at -5, so the answer is
// Thursday 20:00 local (01:00 UTC). The "between the two passes" row starts at 00:45 UTC on 25
// October, after the first 02:30 (00:30 UTC), and skips the second pass.
TEST(NextOccurrence, ComesOnTheNextDayOfTheListAtTheLocalTime) {
  const NextCase cases[] = {
      {"later today", kBerlin, 6, 0, "", Local(kBerlin, {2026, 12, 17}, 5, 0),
       "Thu 2026-12-17 06:00 (05:00 UTC)"},
      {"a second before", kBerlin, 6, 0, "", Local(kBerlin, {2026, 12, 17}, 5, 59, 59),
       "Thu 2026-12-17 06:00 (05:00 UTC)"},
      {"at that very second: the next one", kBerlin, 6, 0, "", Local(kBerlin, {2026, 12, 17}, 6, 0),
       "Fri 2026-12-18 06:00 (05:00 UTC)"},
      {"passed today: tomorrow", kBerlin, 6, 0, "", Local(kBerlin, {2026, 12, 17}, 7, 0),
       "Fri 2026-12-18 06:00 (05:00 UTC)"},
      {"weekdays from Friday evening: Monday", kBerlin, 6, 0, "Mon-Fri",
       Local(kBerlin, {2026, 12, 18}, 20, 0), "Mon 2026-12-21 06:00 (05:00 UTC)"},
      {"Friday alone, on Friday after its time: a week later", kBerlin, 6, 0, "Fri",
       Local(kBerlin, {2026, 12, 18}, 6, 1), "Fri 2026-12-25 06:00 (05:00 UTC)"},
      {"a range over the week's end", kBerlin, 22, 0, "Fri-Mon",
       Local(kBerlin, {2026, 12, 15}, 23, 0), "Fri 2026-12-18 22:00 (21:00 UTC)"},
      {"midnight, a second before it", kBerlin, 0, 0, "Sat",
       Local(kBerlin, {2026, 12, 18}, 23, 59, 59), "Sat 2026-12-19 00:00 (23:00 UTC)"},
      {"over the year's end", kBerlin, 0, 30, "Fri", Local(kBerlin, {2026, 12, 31}, 23, 0),
       "Fri 2027-01-01 00:30 (23:30 UTC)"},
      {"a local date that UTC has not reached", kNewYork, 20, 0, "Thu",
       RulesZone::Utc({2026, 12, 18}, 0, 30), "Thu 2026-12-17 20:00 (01:00 UTC)"},
      {"skipped by the clock going forward: at the jump", kBerlin, 2, 30, "",
       Local(kBerlin, {2026, 3, 28}, 23, 0), "Sun 2026-03-29 03:00 (01:00 UTC)"},
      {"skipped, weekdays only, on a Sunday: not at all that day", kBerlin, 2, 30, "Mon-Fri",
       Local(kBerlin, {2026, 3, 28}, 23, 0), "Mon 2026-03-30 02:30 (00:30 UTC)"},
      {"skipped in New York", kNewYork, 2, 30, "", Local(kNewYork, {2026, 3, 7}, 22, 0),
       "Sun 2026-03-08 03:00 (07:00 UTC)"},
      {"repeated by the clock going back: its first pass", kBerlin, 2, 30, "",
       Local(kBerlin, {2026, 10, 25}, 0, 0), "Sun 2026-10-25 02:30 (00:30 UTC)"},
      {"repeated, from between the two passes: not the second", kBerlin, 2, 30, "",
       RulesZone::Utc({2026, 10, 25}, 0, 45), "Mon 2026-10-26 02:30 (01:30 UTC)"},
      {"repeated in New York", kNewYork, 1, 30, "Sun", Local(kNewYork, {2026, 11, 1}, 0, 0),
       "Sun 2026-11-01 01:30 (05:30 UTC)"},
      {"the day after the change, on the new offset", kBerlin, 2, 30, "",
       Local(kBerlin, {2026, 3, 29}, 12, 0), "Mon 2026-03-30 02:30 (00:30 UTC)"},
  };
  for (const NextCase& c : cases) {
    // The hour and minute are narrowed to uint16_t, and each row's day text is parsed afresh.
    const std::optional<int64_t> next =
        NextOccurrence(uint16_t(c.hour), uint16_t(c.minute), Days(c.days), c.from, c.zone);
    // ASSERT ends the test here, so *next below is never dereferenced when nothing was found.
    ASSERT_TRUE(next) << c.name;
    EXPECT_EQ(Describe(*next, c.zone), c.expected) << c.name;
  }
}

// An empty WeekdaySet has no day to land on, so neither direction finds an occurrence.
TEST(NextOccurrence, NoDaysNoOccurrence) {
  const int64_t from = Local(kBerlin, {2026, 12, 17}, 5, 0);
  EXPECT_EQ(NextOccurrence(6, 0, WeekdaySet(), from, kBerlin), std::nullopt);
  EXPECT_EQ(LatestOccurrence(6, 0, WeekdaySet(), from, kBerlin), std::nullopt);
}

// Unlike NextOccurrence, the time itself counts: at 06:00 exactly, the latest occurrence is that
// same instant, while one second earlier gives the day before. With Mon-Fri, starting Monday 05:00
// reaches back over the weekend to Friday 06:00.
TEST(LatestOccurrence, IsTheLastOneAtOrBeforeTheTime) {
  const int64_t six = Local(kBerlin, {2026, 12, 17}, 6, 0);
  EXPECT_EQ(LatestOccurrence(6, 0, Days(""), six, kBerlin), six);
  EXPECT_EQ(Describe(*LatestOccurrence(6, 0, Days(""), six - 1, kBerlin), kBerlin),
            "Wed 2026-12-16 06:00 (05:00 UTC)");
  EXPECT_EQ(Describe(*LatestOccurrence(6, 0, Days("Mon-Fri"), Local(kBerlin, {2026, 12, 21}, 5, 0),
                                       kBerlin),
                     kBerlin),
            "Fri 2026-12-18 06:00 (05:00 UTC)");
}

// Builds a numbered entry. The defaults let table rows give only the fields they need, and
// positional calls depend on the order days, terminate, warnSeconds, wake, enabled.
NumberedEntry Entry(int number, PowerAction action, int hour, int minute, const char* days = "",
                    bool terminate = false, int warnSeconds = 0, bool wake = false,
                    bool enabled = true) {
  ScheduleEntry entry;
  entry.enabled = enabled;
  entry.hour = static_cast<uint16_t>(hour);
  entry.minute = static_cast<uint16_t>(minute);
  entry.days = Days(days);
  entry.action = action;
  entry.terminate = terminate;
  entry.warnSeconds = warnSeconds;
  entry.wake = wake;
  return NumberedEntry{number, entry};
}

// The rows fix the ranking. Poweroff beats Shutdown, and Reboot beats Hibernate, Suspend, Logoff
// and Lock in that order. Between two entries with the same action, a forced one with no warning
// beats an unforced one with a 600-second warning. After that, the longer warning wins, and
// finally the lower number wins, whatever the entries' order in the list.
TEST(RunningEntry, TheStrongestActionThenForceThenTheLongerWarningThenTheLowerNumber) {
  const struct {
    const char* name;
    std::vector<NumberedEntry> due;
    int runs;
  } cases[] = {
      {"power off over shut down",
       {Entry(2, PowerAction::Shutdown, 6, 0), Entry(3, PowerAction::Poweroff, 6, 0)},
       3},
      {"reboot over hibernate over suspend",
       {Entry(2, PowerAction::Suspend, 6, 0), Entry(3, PowerAction::Hibernate, 6, 0),
        Entry(4, PowerAction::Reboot, 6, 0)},
       4},
      {"suspend over log off over lock",
       {Entry(2, PowerAction::Lock, 6, 0), Entry(3, PowerAction::Logoff, 6, 0),
        Entry(4, PowerAction::Suspend, 6, 0)},
       4},
      {"the same action forced",
       {Entry(2, PowerAction::Reboot, 6, 0, "", false, 600),
        Entry(3, PowerAction::Reboot, 6, 0, "", true, 0)},
       3},
      {"the same action with the longer warning",
       {Entry(2, PowerAction::Reboot, 6, 0, "", true, 30),
        Entry(3, PowerAction::Reboot, 6, 0, "", true, 60)},
       3},
      {"all alike: the lower number",
       {Entry(3, PowerAction::Lock, 6, 0), Entry(1, PowerAction::Lock, 6, 0)},
       1},
  };
  // Only the chosen number is compared; the rest of the result is not checked here.
  for (const auto& c : cases) EXPECT_EQ(RunningEntry(c.due).number, c.runs) << c.name;
}

// The tray as it drives the watch: a reading every 10 seconds; at given moments the machine
// sleeps (the clock moves on between two readings), the clock is set back, or the entries are
// watched anew after an edit. The log holds each run: the local time of the reading, the action,
// the entry that runs, the occurrence's local time and, when it serves others, their numbers.
enum class Do { kSleep, kSetBack, kWatch };
// A scripted change to the timeline. at must be a multiple of 10 to fire, because Play only looks
// at t in steps of 10. seconds is the amount for kSleep and kSetBack, and entries is the new list
// for kWatch.
struct Event {
  int at;  // seconds after the start
  Do what;
  int64_t seconds = 0;
  std::vector<NumberedEntry> entries = {};
};

// start is the first reading's instant, and seconds is the length of the run, so seconds / 10
// readings are taken. expected is the whole log in order.
struct WatchCase {
  const char* name;
  std::vector<NumberedEntry> entries;
  int64_t start;
  int64_t seconds;
  std::vector<Event> events;
  std::vector<std::string> expected;
};

// Makes gtest print the case name instead of the struct's bytes when a parameter is shown.
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

// Thirty-two bytes holds the longest form, a weekday followed by hh:mm:ss.
std::string At(int64_t instant, const LocalZone& zone, bool withSeconds) {
  const LocalDateTime t = SplitLocalSeconds(LocalSecondsAt(instant, zone));
  char text[32];
  if (withSeconds) {
    std::snprintf(text, sizeof text, "%s %02u:%02u:%02u", WeekdayAbbreviation(t.weekday),
                  unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
  } else {
    std::snprintf(text, sizeof text, "%s %02u:%02u", WeekdayAbbreviation(t.weekday),
                  unsigned{t.hour}, unsigned{t.minute});
  }
  return text;
}

// Each reading applies its events first, then calls Check, then advances the clock by 10 seconds.
// For example, a sleep at t = 60 from Thursday 21:00 takes now to 21:01 plus 10 hours, so the run
// is logged at Fri 07:01:00.
std::vector<std::string> Play(const WatchCase& c, const LocalZone& zone) {
  std::vector<std::string> log;
  ScheduleWatch watch;
  int64_t now = c.start;
  // The first Watch uses the start instant, before any reading is taken.
  watch.Watch(c.entries, now, zone);
  for (int64_t t = 0; t < c.seconds; t += 10) {
    for (const Event& e : c.events) {
      // Several events at the same t apply in table order.
      if (e.at != t) continue;
      if (e.what == Do::kSleep) now += e.seconds;
      if (e.what == Do::kSetBack) now -= e.seconds;
      // A re-watch is given the clock as it stands at that reading, after any sleep or set-back
      // earlier in the same reading.
      if (e.what == Do::kWatch) watch.Watch(e.entries, now, zone);
    }
    if (const std::optional<DueRun> run = watch.Check(now, zone)) {
      std::string line = At(now, zone, true) + " " + ActionName(run->action) + " #" +
                         std::to_string(run->number) + " due " + At(run->dueAt, zone, false);
      // The served numbers are written only when the run covers more than its own entry.
      if (run->served.size() > 1) {
        line += " serves";
        for (int number : run->served) line += " " + std::to_string(number);
      }
      log.push_back(line);
    }
    // t counts readings while now is the clock. Sleeps and set-backs make the two drift apart, but
    // the run always lasts the same number of readings.
    now += 10;
  }
  return log;
}

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
const CivilDate kThursday{2026, 12, 17};
const CivilDate kFriday{2026, 12, 18};

class Watch : public ::testing::TestWithParam<WatchCase> {};

// Every row is played on Berlin's rules.
TEST_P(Watch, RunsEachOccurrenceOnceAndEntriesOfOneMinuteAsOne) {
  EXPECT_EQ(Play(GetParam(), kBerlin), GetParam().expected);
}

// Worked rows. "Three days asleep" starts Monday 05:00 and sleeps 3 days 2 hours at t = 0, landing
// at Thursday 07:00, so the four missed 06:00 occurrences give a single run, for Thursday. "Set
// back over one still to come" goes from 07:01 back to 05:01 and then reaches 06:00. "Watched
// anew" re-watches at 06:00:20, after #2 ran at 06:00:00, and only the new #3 runs. In the
// skipped-time row, 02:30 and 03:00 both fall at the jump and share one run.
INSTANTIATE_TEST_SUITE_P(
    Table, Watch,
    ::testing::Values(
        WatchCase{"weekdays only, over a weekend",
                  {Entry(2, PowerAction::Reboot, 6, 0, "Mon-Fri")},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  4 * kDay,
                  {},
                  {"Fri 06:00:00 Reboot #2 due Fri 06:00", "Mon 06:00:00 Reboot #2 due Mon 06:00"}},
        WatchCase{"a range over the week's end",
                  {Entry(2, PowerAction::Lock, 22, 0, "Fri-Mon")},
                  Local(kBerlin, kThursday, 21, 0),
                  5 * kDay,
                  {},
                  {"Fri 22:00:00 Lock #2 due Fri 22:00", "Sat 22:00:00 Lock #2 due Sat 22:00",
                   "Sun 22:00:00 Lock #2 due Sun 22:00", "Mon 22:00:00 Lock #2 due Mon 22:00"}},
        WatchCase{"at midnight",
                  {Entry(2, PowerAction::Logoff, 0, 0, "Sat")},
                  Local(kBerlin, kFriday, 23, 59, 50),
                  60,
                  {},
                  {"Sat 00:00:00 Logoff #2 due Sat 00:00"}},
        WatchCase{"entries of one minute: one run, the strongest action",
                  {Entry(1, PowerAction::Lock, 6, 0), Entry(3, PowerAction::Shutdown, 6, 0),
                   Entry(4, PowerAction::Reboot, 6, 0, "", true)},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  180,
                  {},
                  {"Fri 06:00:00 Shutdown #3 due Fri 06:00 serves 1 3 4"}},
        WatchCase{"entries a minute apart: one run each",
                  {Entry(2, PowerAction::Reboot, 6, 0), Entry(3, PowerAction::Lock, 6, 1)},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  180,
                  {},
                  {"Fri 06:00:00 Reboot #2 due Fri 06:00", "Fri 06:01:00 Lock #3 due Fri 06:01"}},
        WatchCase{"started within the minute: it still runs",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 6, 0, 45),
                  60,
                  {},
                  {"Fri 06:00:45 Reboot #2 due Fri 06:00"}},
        WatchCase{"started a minute late: tomorrow",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 6, 1),
                  kDay,
                  {},
                  {"Sat 06:00:00 Reboot #2 due Sat 06:00"}},
        WatchCase{"a sleep over two entries: one run, the strongest, long past",
                  {Entry(2, PowerAction::Lock, 22, 0), Entry(3, PowerAction::Shutdown, 23, 0)},
                  Local(kBerlin, kThursday, 21, 0),
                  120,
                  {{60, Do::kSleep, 10 * kHour}},
                  {"Fri 07:01:00 Shutdown #3 due Thu 23:00 serves 2 3"}},
        WatchCase{"three days asleep: one run, for the latest occurrence",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, {2026, 12, 14}, 5, 0),
                  60,
                  {{0, Do::kSleep, 3 * kDay + 2 * kHour}},
                  {"Thu 07:00:00 Reboot #2 due Thu 06:00"}},
        WatchCase{"the clock set forward over it: due, long past",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 5, 0),
                  120,
                  {{60, Do::kSleep, 2 * kHour}},
                  {"Fri 07:01:00 Reboot #2 due Fri 06:00"}},
        WatchCase{"the clock set back over an occurrence that ran: not again",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  2 * kHour,
                  {{1800, Do::kSetBack, kHour}},
                  {"Fri 06:00:00 Reboot #2 due Fri 06:00"}},
        WatchCase{"the clock set back over an occurrence still to come: it comes",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 7, 0),
                  2 * kHour,
                  {{60, Do::kSetBack, 2 * kHour}},
                  {"Fri 06:00:00 Reboot #2 due Fri 06:00"}},
        WatchCase{"watched anew in the minute it ran: not again; a new entry of that minute runs",
                  {Entry(2, PowerAction::Reboot, 6, 0)},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  120,
                  {{30,
                    Do::kWatch,
                    0,
                    {Entry(2, PowerAction::Reboot, 6, 0), Entry(3, PowerAction::Lock, 6, 0)}}},
                  {"Fri 06:00:00 Reboot #2 due Fri 06:00", "Fri 06:00:20 Lock #3 due Fri 06:00"}},
        WatchCase{"an entry turned off does not run",
                  {Entry(2, PowerAction::Reboot, 6, 0, "", false, 0, false, false),
                   Entry(3, PowerAction::Lock, 6, 0)},
                  Local(kBerlin, kFriday, 5, 59, 50),
                  60,
                  {},
                  {"Fri 06:00:00 Lock #3 due Fri 06:00"}},
        WatchCase{"a time the clock passes twice runs at the first pass only",
                  {Entry(2, PowerAction::Reboot, 2, 30)},
                  Local(kBerlin, {2026, 10, 25}, 0, 0),
                  5 * kHour,
                  {},
                  {"Sun 02:30:00 Reboot #2 due Sun 02:30"}},
        WatchCase{"a time the clock skips runs at the jump",
                  {Entry(2, PowerAction::Reboot, 2, 30), Entry(3, PowerAction::Lock, 3, 0)},
                  Local(kBerlin, {2026, 3, 29}, 1, 0),
                  2 * kHour,
                  {},
                  {"Sun 03:00:00 Reboot #2 due Sun 03:00 serves 2 3"}}),
    [](const ::testing::TestParamInfo<WatchCase>& info) {
      // gtest names must be alphanumeric, so spaces and punctuation are dropped from the
      // description. The cast avoids passing a negative char to isalnum, which is undefined.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// An occurrence taken by another part of the program (the daily schedule's minute) is marked
// as run: watched anew, that entry does not run it, and an entry that ran before keeps its own.
TEST(ScheduleWatchMarkRan, TheMarkedOccurrenceDoesNotRunAndNoOtherEntryIsTouched) {
  // #2 runs at 05:00 first, so the re-watch below has a real run to keep. Entry #1 is then marked
  // as run for its 06:00 occurrence before the re-watch. The check at 06:00 must stay empty, and
  // both RanAt values must survive the re-watch.
  const std::vector<NumberedEntry> entries = {Entry(2, PowerAction::Lock, 5, 0, "Fri"),
                                              Entry(1, PowerAction::Reboot, 6, 0, "Fri")};
  ScheduleWatch watch;
  watch.Watch(entries, Local(kBerlin, kFriday, 4, 59, 50), kBerlin);
  const std::optional<DueRun> early = watch.Check(Local(kBerlin, kFriday, 5, 0), kBerlin);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->number, 2);

  watch.MarkRan(1, Local(kBerlin, kFriday, 6, 0));
  watch.Watch(entries, Local(kBerlin, kFriday, 5, 0, 10), kBerlin);
  EXPECT_FALSE(watch.Check(Local(kBerlin, kFriday, 6, 0), kBerlin).has_value());
  EXPECT_EQ(watch.RanAt(1), Local(kBerlin, kFriday, 6, 0));
  EXPECT_EQ(watch.RanAt(2), Local(kBerlin, kFriday, 5, 0));
}

// Entry 1 does not wake, and entry 4 is disabled; entry 4 would otherwise be earliest at 22:00.
// Entries 1 and 3 both fall at Thursday 23:00, and Next names 3, the Shutdown, which matches
// RunningEntry's ranking over Lock.
TEST(ScheduleWatchNext, NamesTheEarliestOccurrenceAndTheEntryThatWouldRunThen) {
  ScheduleWatch watch;
  const int64_t noon = Local(kBerlin, kThursday, 12, 0);
  watch.Watch({Entry(1, PowerAction::Lock, 23, 0, "Mon-Fri", false, 0, false),
               Entry(2, PowerAction::Reboot, 6, 0, "Fri", false, 0, true),
               Entry(3, PowerAction::Shutdown, 23, 0, "", false, 0, true),
               Entry(4, PowerAction::Hibernate, 22, 0, "", false, 0, true, false)},
              noon, kBerlin);
  const std::optional<Upcoming> next = watch.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->number, 3);
  EXPECT_EQ(Describe(next->at, kBerlin), "Thu 2026-12-17 23:00 (22:00 UTC)");

  // Only enabled entries that wake, each at its own next occurrence.
  const std::vector<Upcoming> wakes = watch.WakeOccurrences();
  // Entry 2 comes first even though entry 3's Thursday 23:00 is earlier than Friday 06:00, so this
  // list is not in time order.
  ASSERT_EQ(wakes.size(), 2u);
  EXPECT_EQ(wakes[0].number, 2);
  EXPECT_EQ(Describe(wakes[0].at, kBerlin), "Fri 2026-12-18 06:00 (05:00 UTC)");
  EXPECT_EQ(wakes[1].number, 3);

  // After a run, the next one moves on.
  ASSERT_TRUE(watch.Check(next->at, kBerlin));
  EXPECT_EQ(Describe(watch.Next()->at, kBerlin), "Fri 2026-12-18 06:00 (05:00 UTC)");
  EXPECT_EQ(Describe(watch.WakeOccurrences()[1].at, kBerlin), "Fri 2026-12-18 23:00 (22:00 UTC)");

  // The only entry is disabled, so there is neither an upcoming run nor a wake.
  ScheduleWatch empty;
  empty.Watch({Entry(2, PowerAction::Reboot, 6, 0, "", false, 0, true, false)}, noon, kBerlin);
  EXPECT_EQ(empty.Next(), std::nullopt);
  EXPECT_TRUE(empty.WakeOccurrences().empty());
}

// The wake goes 60 seconds ahead of the occurrence until that moment is reached; from then on it
// is the occurrence itself. With the occurrence at 1000, a now of 939 gives 940, while a now of
// 940 gives 1000.
TEST(WakeTime, AMinuteAheadOrAtTheOccurrenceOnceThatMinuteHasBegun) {
  const struct {
    int64_t at, now, wake;
  } cases[] = {{1000, 0, 940}, {1000, 939, 940}, {1000, 940, 1000}, {1000, 999, 1000}};
  for (const auto& c : cases) EXPECT_EQ(WakeInstant(c.at, c.now), c.wake) << c.now;
  // 2026-12-18 05:59 UTC as a FILETIME.
  EXPECT_EQ(AbsoluteDueTime(RulesZone::Utc(kFriday, 5, 59)), 134420471400000000);
}

// The action name, the weekday abbreviation and the time text, which is passed through exactly as
// given, are joined with single spaces.
TEST(OccurrenceText, NamesTheActionTheDayAndTheTime) {
  EXPECT_EQ(OccurrenceText(PowerAction::Reboot, Weekday::Friday, "6:00 AM"), "Reboot Fri 6:00 AM");
  EXPECT_EQ(OccurrenceText(PowerAction::Hibernate, Weekday::Sunday, "23:45"),
            "Hibernate Sun 23:45");
}

}  // namespace
