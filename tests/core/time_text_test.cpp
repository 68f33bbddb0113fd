#include "core/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/time_text_oracle.h"

namespace {

// Regions whose rules differ in the ways that matter to the parser and the formatter.
TimeRules UsRules() { return TimeRules{":", ".", "AM", "PM", "h:mm:ss tt"}; }
TimeRules GermanRules() { return TimeRules{":", ",", "", "", "HH:mm:ss"}; }
TimeRules FinnishRules() { return TimeRules{".", ",", "", "", "H.mm.ss"}; }
TimeRules KoreanLikeRules() { return TimeRules{":", ".", "am", "pm", "tt h:mm:ss"}; }
TimeRules DottedDesignatorRules() { return TimeRules{":", ",", "a.m.", "p.m.", "hh:mm:ss tt"}; }

struct Region {
  const char* name;
  TimeRules rules;
};

std::vector<Region> Regions() {
  return {{"us", UsRules()},
          {"german", GermanRules()},
          {"finnish", FinnishRules()},
          {"designator_first", KoreanLikeRules()},
          {"dotted_designator", DottedDesignatorRules()}};
}

::testing::AssertionResult SameClock(const TimeOfDay& a, const TimeOfDay& b) {
  if (a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
      a.millisecond == b.millisecond)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << a.hour << ":" << a.minute << ":" << a.second << "." << a.millisecond << " vs " << b.hour
         << ":" << b.minute << ":" << b.second << "." << b.millisecond;
}

struct ParseCase {
  const char* text;
  TimeRules rules;
  bool valid;
  TimeOfDay expected;
};

class ParseTimeTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTimeTextTest, ReadsOrRejects) {
  const ParseCase& c = GetParam();
  TimeOfDay sentinel{1, 2, 3, 4};
  TimeOfDay got = sentinel;
  bool ok = ParseTimeText(c.text, c.rules, got);
  ASSERT_EQ(ok, c.valid) << "'" << c.text << "'";
  if (ok)
    EXPECT_TRUE(SameClock(got, c.expected)) << "'" << c.text << "'";
  else
    EXPECT_TRUE(SameClock(got, sentinel)) << "a rejected text must leave the result alone";
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseTimeTextTest,
    ::testing::Values(
        ParseCase{"7:05 PM", UsRules(), true, {19, 5, 0, 0}},
        ParseCase{"7:05:09 PM", UsRules(), true, {19, 5, 9, 0}},
        ParseCase{"PM 7:05", UsRules(), true, {19, 5, 0, 0}},
        ParseCase{"pm7:05", UsRules(), true, {19, 5, 0, 0}},
        ParseCase{"7:05 am", UsRules(), true, {7, 5, 0, 0}},
        ParseCase{"12:00:00 AM", UsRules(), true, {0, 0, 0, 0}},
        ParseCase{"12:30 PM", UsRules(), true, {12, 30, 0, 0}},
        ParseCase{"11:59:59 PM", UsRules(), true, {23, 59, 59, 0}},
        ParseCase{"  7 : 05 : 09   PM  ", UsRules(), true, {19, 5, 9, 0}},
        ParseCase{"23:05:00", GermanRules(), true, {23, 5, 0, 0}},
        ParseCase{"0:00", GermanRules(), true, {0, 0, 0, 0}},
        ParseCase{"23:59:59,999", GermanRules(), true, {23, 59, 59, 999}},
        ParseCase{"7:05:09.5", UsRules(), true, {7, 5, 9, 5}},
        ParseCase{"007:005", GermanRules(), true, {7, 5, 0, 0}},
        ParseCase{"11.11", FinnishRules(), true, {11, 11, 0, 0}},
        ParseCase{"11.11.30,250", FinnishRules(), true, {11, 11, 30, 250}},
        // "AM" and "PM" are understood in every region, even one without a 12-hour clock.
        ParseCase{"7.05 PM", FinnishRules(), true, {19, 5, 0, 0}},
        ParseCase{"pm 3:15:00", KoreanLikeRules(), true, {15, 15, 0, 0}},
        ParseCase{"3:15:00 P.M.", DottedDesignatorRules(), true, {15, 15, 0, 0}},
        ParseCase{"a.m. 12:15", DottedDesignatorRules(), true, {0, 15, 0, 0}},
        // The English designators are read in every region, with their own hours.
        ParseCase{"12:30 AM", DottedDesignatorRules(), true, {0, 30, 0, 0}},
        // Case is ignored for every letter of a designator, the last of the alphabet too.
        ParseCase{"9:00 pz", TimeRules{":", ".", "AZ", "PZ", "h:mm tt"}, true, {21, 0, 0, 0}},
        ParseCase{"10h30", TimeRules{"h", ",", "", "", "HH'h'mm"}, true, {10, 30, 0, 0}}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseTimeTextTest,
    ::testing::Values(
        ParseCase{"", UsRules(), false, {}}, ParseCase{"   ", UsRules(), false, {}},
        ParseCase{"24:00", GermanRules(), false, {}}, ParseCase{"11.11", GermanRules(), false, {}},
        ParseCase{"11:11", FinnishRules(), false, {}}, ParseCase{"7", GermanRules(), false, {}},
        ParseCase{"7:", GermanRules(), false, {}}, ParseCase{"7:05:", GermanRules(), false, {}},
        ParseCase{"7:05:00,", GermanRules(), false, {}},
        ParseCase{"12:60", GermanRules(), false, {}},
        ParseCase{"12:00:60", GermanRules(), false, {}},
        ParseCase{"12:00:00,1000", GermanRules(), false, {}},
        ParseCase{"0:30 AM", UsRules(), false, {}}, ParseCase{"13:00 PM", UsRules(), false, {}},
        ParseCase{"PM 7:05 PM", UsRules(), false, {}}, ParseCase{"7:05 PX", UsRules(), false, {}},
        ParseCase{"7:05 P", UsRules(), false, {}},
        ParseCase{"7:05:00 tomorrow", UsRules(), false, {}},
        ParseCase{"at 7:05", UsRules(), false, {}}, ParseCase{"-1:05", GermanRules(), false, {}},
        ParseCase{"7:05\t", GermanRules(), false, {}},
        ParseCase{"7:05,5", GermanRules(), false, {}},
        ParseCase{"99999999999999999999:00", GermanRules(), false, {}},
        // The separator is matched as the region writes it, right after the number or after
        // blanks; and a region without one has no time that can be read.
        ParseCase{"10H30", TimeRules{"h", ",", "", "", "HH'h'mm"}, false, {}},
        ParseCase{"10 H30", TimeRules{"h", ",", "", "", "HH'h'mm"}, false, {}},
        ParseCase{"10 30 15", TimeRules{"", ",", "", "", "HHmmss"}, false, {}}));

// A region with no designators must not treat an empty designator as present everywhere.
TEST(ParseTimeText, EmptyRegionalDesignatorsMatchNothing) {
  TimeOfDay got;
  ASSERT_TRUE(ParseTimeText("13:00", GermanRules(), got));
  EXPECT_EQ(got.hour, 13);
}

// The text may be part of a longer one: nothing after its end is read, neither a digit, a
// designator nor a blank.
TEST(ParseTimeText, ReadsNothingPastTheEndOfItsText) {
  const struct {
    std::string_view whole;
    size_t length;
    TimeOfDay expected;
  } cases[] = {
      {"10:30PM", 5, {10, 30, 0, 0}},
      {"10:30", 4, {10, 3, 0, 0}},
      {"10:30 ", 5, {10, 30, 0, 0}},
  };
  for (const auto& c : cases) {
    TimeOfDay got;
    ASSERT_TRUE(ParseTimeText(c.whole.substr(0, c.length), UsRules(), got)) << c.whole;
    EXPECT_TRUE(SameClock(got, c.expected)) << c.whole;
  }
}

TEST(ParseTimeText, BlankSeparatorRegion) {
  TimeRules rules{" ", ".", "", "", "HH mm ss"};
  TimeOfDay got;
  ASSERT_TRUE(ParseTimeText("07 05 09", rules, got));
  EXPECT_TRUE(SameClock(got, {7, 5, 9, 0}));
  EXPECT_FALSE(ParseTimeText("07:05", rules, got));
}

struct FormatCase {
  TimeOfDay time;
  TimeRules rules;
  const char* expected;
};

class FormatTimeTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTimeTextTest, FollowsThePicture) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatTimeText(c.time, c.rules), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatTimeTextTest,
    ::testing::Values(
        FormatCase{{19, 5, 0, 0}, UsRules(), "7:05:00 PM"},
        FormatCase{{0, 0, 7, 0}, UsRules(), "12:00:07 AM"},
        FormatCase{{12, 0, 0, 0}, UsRules(), "12:00:00 PM"},
        FormatCase{{23, 5, 0, 0}, GermanRules(), "23:05:00"},
        FormatCase{{7, 5, 3, 0}, GermanRules(), "07:05:03"},
        FormatCase{{7, 5, 3, 0}, FinnishRules(), "7.05.03"},
        FormatCase{{15, 4, 0, 0}, KoreanLikeRules(), "pm 3:04:00"},
        FormatCase{{9, 4, 0, 0}, DottedDesignatorRules(), "09:04:00 a.m."},
        FormatCase{{21, 4, 5, 0}, TimeRules{":", ".", "AM", "PM", "H'h'mm t"}, "21h04 P"},
        FormatCase{{21, 4, 5, 0}, TimeRules{":", ".", "AM", "PM", "'it''s' HH:mm"}, "it's 21:04"}));

// What the writer produces the reader must give back, for every second of the day, in every
// region: the settings file is written by one and read by the other.
TEST(TimeTextRoundTrip, EverySecondOfTheDayInEveryRegion) {
  for (const Region& region : Regions()) {
    int failures = 0;
    for (int s = 0; s < 24 * 60 * 60 && failures < 5; ++s) {
      TimeOfDay t{static_cast<uint16_t>(s / 3600), static_cast<uint16_t>(s / 60 % 60),
                  static_cast<uint16_t>(s % 60), 0};
      std::string text = FormatTimeText(SplitTimeOfDay(TimeOfDayToFraction(t)), region.rules);
      TimeOfDay back;
      bool ok = ParseTimeText(text, region.rules, back);
      if (!ok || !SameClock(back, t)) {
        ++failures;
        ADD_FAILURE() << region.name << ": '" << text << "' does not read back as second " << s;
      }
    }
  }
}

// A step prime to 1000 reaches every millisecond value and every second of the day.
TEST(TimeFraction, MillisecondsAcrossTheDaySplitBackExactly) {
  int failures = 0;
  for (int64_t ms = 0; ms < kMillisecondsPerDay && failures < 5; ms += 37) {
    TimeOfDay t{static_cast<uint16_t>(ms / 3600000), static_cast<uint16_t>(ms / 60000 % 60),
                static_cast<uint16_t>(ms / 1000 % 60), static_cast<uint16_t>(ms % 1000)};
    TimeOfDay back = SplitTimeOfDay(TimeOfDayToFraction(t));
    if (back.hour != t.hour || back.minute != t.minute || back.second != t.second ||
        back.millisecond != t.millisecond) {
      ++failures;
      ADD_FAILURE() << "millisecond " << ms << ": " << SameClock(back, t).message();
    }
  }
}

TEST(TimeFraction, KnownValues) {
  EXPECT_DOUBLE_EQ(TimeOfDayToFraction({12, 0, 0, 0}), 0.5);
  EXPECT_DOUBLE_EQ(TimeOfDayToFraction({6, 0, 0, 0}), 0.25);
  EXPECT_TRUE(SameClock(SplitTimeOfDay(11.0 / 24 + 11.0 / 1440), {11, 11, 0, 0}));
}

TEST(TimeFraction, SplitDropsTheDateAndCarriesNearMidnight) {
  EXPECT_TRUE(SameClock(SplitTimeOfDay(45000.75), {18, 0, 0, 0}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(-2.25), {6, 0, 0, 0}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(std::nextafter(1.0, 0.0)), {0, 0, 0, 0}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(1.0 - 0.4 / kMillisecondsPerDay), {0, 0, 0, 0}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(1.0 - 0.6 / kMillisecondsPerDay), {23, 59, 59, 999}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(std::nan("")), {0, 0, 0, 0}));
  EXPECT_TRUE(SameClock(SplitTimeOfDay(HUGE_VAL), {0, 0, 0, 0}));
}

}  // namespace

TEST(ShortTimePicture, DropsTheSecondsAndTheirSeparator) {
  const struct {
    const char* longPicture;
    const char* shortPicture;
  } cases[] = {
      {"h:mm:ss tt", "h:mm tt"},          // en-US
      {"HH:mm:ss", "HH:mm"},              // de-DE
      {"H:mm:ss", "H:mm"},                // ja-JP
      {"hh:mm:ss tt", "hh:mm tt"},        // ar-SA
      {"tt hh:mm:ss", "tt hh:mm"},        // designator first
      {"HH.mm.ss", "HH.mm"},              // another separator
      {"H' h 'mm' min 'ss", "H' h 'mm"},  // quoted separators
      {"ss:mm:HH", "mm:HH"},              // seconds first
      {"h:mm tt", "h:mm tt"},             // no seconds
      {"h:mm:s tt", "h:mm tt"},           // seconds without a leading zero
      {"h.mm, ss", "h.mm"},               // a separator of two characters
      {"H:mmss tt", "H:mm tt"},           // seconds right after the minutes
      {"ssH:mm", "H:mm"},                 // seconds first, right before the hours
      {"ss ", ""},                        // the seconds alone
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortTimePicture(c.longPicture), c.shortPicture) << c.longPicture;
  }
}
