/*
 * Tests that ReadWeekdays turns day lists into a WeekdaySet and that WeekdaysText writes a set
 * back in its shortest form. Named days and hyphenated ranges are read case-blind, and ranges may
 * wrap past the week's end. Any bad item fails the whole read, reporting that item and leaving no
 * days. Every non-empty set must survive a write-then-read round trip.
 */
#include "core/weekdays.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Weekdays, ReadableListsAreWrittenBackInTheirShortestForm) {
  // Each case gives input text and its expected written form. Runs of three or more days become a
  // range, even across the week's end: "Mon,Tue,Sat,Sun" is four days in a row, Sat to Tue.
  // Two-day runs stay a list, so "Mon-Wed,Fri-Sat" gives "Mon-Wed,Fri,Sat". "Tue-Mon" wraps to
  // cover all seven days, which is written "Mon-Sun".
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"Mon-Fri", "Mon-Fri"},
      {"Mon,Tue,Wed,Thu,Fri", "Mon-Fri"},
      {"mon, TUE ,wEd", "Mon-Wed"},
      {"Monday,friday", "Mon,Fri"},
      {"Sat,Sun", "Sat,Sun"},
      {"Sun,Sat", "Sat,Sun"},
      {"Mon,Wed,Fri", "Mon,Wed,Fri"},
      // A range may go over the end of the week; written back as one range.
      {"Fri-Mon", "Fri-Mon"},
      {"Sun-Tue", "Sun-Tue"},
      {"Mon,Tue,Sat,Sun", "Sat-Tue"},
      {"Sun - Mon", "Sun,Mon"},
      {" sat - sun ", "Sat,Sun"},
      {"Wed-Wed", "Wed"},
      {"Tue-Mon", "Mon-Sun"},
      {"Mon,Mon", "Mon"},
      {"Mon-Wed,Fri-Sat", "Mon-Wed,Fri,Sat"},
      {"Wed,Fri-Mon", "Wed,Fri-Mon"},
      // Nothing written is every day, as before the key existed.
      {"", "Mon-Sun"},
      {"  ", "Mon-Sun"},
  };
  for (const auto& c : cases) {
    const WeekdaysRead read = ReadWeekdays(c.text);
    // ASSERT ends the test at the first unreadable case, because comparing its days would mean
    // nothing.
    ASSERT_TRUE(read.ok) << "'" << c.text << "'";
    EXPECT_EQ(WeekdaysText(read.days), c.written) << "'" << c.text << "'";
  }
}

TEST(Weekdays, AnyItemThatIsNotADayMakesTheListUnreadable) {
  // badItem is the item as written between commas, so an empty item reports "". A broken range
  // reports the whole item, such as "Mon-" or "Mon-Tue-Wed", not just one half.
  const struct {
    const char* text;
    const char* badItem;
  } cases[] = {
      {"Mon,Fir", "Fir"},
      {"Mon,,Tue", ""},
      {"Mon,", ""},
      {",Mon", ""},
      {"Mo", "Mo"},
      {"Non", "Non"},  // one letter off a day's name is no day
      {"Tues", "Tues"},
      {"Montag", "Montag"},
      {"Mon-", "Mon-"},
      {"-Fri", "-Fri"},
      {"Mon-Tue-Wed", "Mon-Tue-Wed"},
      {"Mon Tue", "Mon Tue"},
      {"Mon;Tue", "Mon;Tue"},
      {"1", "1"},
      {"Mon-Fri,Weekend", "Weekend"},
  };
  for (const auto& c : cases) {
    const WeekdaysRead read = ReadWeekdays(c.text);
    EXPECT_FALSE(read.ok) << "'" << c.text << "'";
    EXPECT_EQ(read.badItem, c.badItem) << "'" << c.text << "'";
    // "Mon,Fir" has a good "Mon" before the bad item, yet days must still come back empty.
    EXPECT_TRUE(read.days.Empty()) << "'" << c.text << "': a list is never half taken";
  }
}

TEST(Weekdays, EachNameMeansItsOwnDay) {
  const struct {
    const char* text;
    Weekday day;
  } cases[] = {
      {"Mon", Weekday::Monday},    {"tuesday", Weekday::Tuesday}, {"Wed", Weekday::Wednesday},
      {"Thu", Weekday::Thursday},  {"FRIDAY", Weekday::Friday},   {"sat", Weekday::Saturday},
      {"Sunday", Weekday::Sunday},
  };
  for (const auto& c : cases) {
    WeekdaySet expected;
    expected.Add(c.day);
    const WeekdaysRead read = ReadWeekdays(c.text);
    ASSERT_TRUE(read.ok) << c.text;
    EXPECT_EQ(read.days, expected) << c.text;
  }
}

TEST(Weekdays, EverySetReadsBackAsWritten) {
  // Walks every non-empty subset as a bit mask from 1 up to 2^kDaysPerWeek - 1. Mask 0 is left out
  // because the empty set writes "", and "" reads back as every day.
  for (int bits = 1; bits < 1 << kDaysPerWeek; ++bits) {
    WeekdaySet days;
    for (int day = 0; day < kDaysPerWeek; ++day) {
      // Bit d of the mask adds the Weekday whose value is d.
      if (bits & 1 << day) days.Add(static_cast<Weekday>(day));
    }
    const std::string text = WeekdaysText(days);
    const WeekdaysRead read = ReadWeekdays(text);
    ASSERT_TRUE(read.ok) << text;
    EXPECT_EQ(read.days, days) << text;
  }
}

// This is the only set that does not round-trip: "" reads back as every day.
TEST(Weekdays, AnEmptySetHasNoText) { EXPECT_EQ(WeekdaysText(WeekdaySet()), ""); }

}  // namespace
