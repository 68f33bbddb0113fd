// Time text through the system's real locale functions. The region is whatever the Wine
// prefix is set to: a fresh prefix is en-US, and the end-to-end script test_locale_time.py runs
// these tests again in prefixes set to other regions, passing what to expect in
// DUSKWATCH_TEST_REGION as "separator|decimal|AM|PM|picture|text of 19:05:09|text of 07:05:09".
#include "platform/locale_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings_file_fixture.h"
#include "support/time_text_oracle.h"

namespace {

struct ExpectedRegion {
  TimeRules rules;
  std::string evening;  // 19:05:09
  std::string morning;  // 07:05:09
};

ExpectedRegion Expected() {
  const char* region = std::getenv("DUSKWATCH_TEST_REGION");
  std::string text = region ? region : ":|.|AM|PM|h:mm:ss tt|7:05:09 PM|7:05:09 AM";
  std::vector<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, '|')) parts.push_back(part);
  if (!text.empty() && text.back() == '|') parts.push_back("");
  EXPECT_EQ(parts.size(), 7u) << "DUSKWATCH_TEST_REGION is malformed: " << text;
  parts.resize(7);
  return ExpectedRegion{TimeRules{parts[0], parts[1], parts[2], parts[3], parts[4]}, parts[5],
                        parts[6]};
}

double At(int hour, int minute, int second) {
  return TimeOfDayToFraction(TimeOfDay{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                                       static_cast<uint16_t>(second), 0});
}

std::string Clock(double time) {
  TimeOfDay t = SplitTimeOfDay(time);
  return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) +
         "." + std::to_string(t.millisecond);
}

// A separator that this region does not use.
std::string OtherSeparator(const TimeRules& rules) { return rules.separator == ":" ? "." : ":"; }

TEST(LocaleTime, RulesAndTextAreTheRegions) {
  ExpectedRegion expected = Expected();
  TimeRules rules = UserTimeRules();
  EXPECT_EQ(rules.separator, expected.rules.separator);
  EXPECT_EQ(rules.decimal, expected.rules.decimal);
  EXPECT_EQ(rules.am, expected.rules.am);
  EXPECT_EQ(rules.pm, expected.rules.pm);
  EXPECT_EQ(rules.format, expected.rules.format);
  EXPECT_EQ(FormatUserTime(At(19, 5, 9)), expected.evening);
  EXPECT_EQ(FormatUserTime(At(7, 5, 9)), expected.morning);
}

// The pure formatter is what the round-trip tests of the parser lean on; it must write what the
// system writes.
TEST(LocaleTime, SystemFormatterAndPureFormatterAgreeAllDay) {
  TimeRules rules = UserTimeRules();
  int failures = 0;
  for (int s = 0; s < 24 * 3600 && failures < 5; ++s) {
    TimeOfDay t{static_cast<uint16_t>(s / 3600), static_cast<uint16_t>(s / 60 % 60),
                static_cast<uint16_t>(s % 60), 0};
    std::string system = FormatUserTime(TimeOfDayToFraction(t));
    std::string pure = FormatTimeText(t, rules);
    if (system != pure) {
      ++failures;
      ADD_FAILURE() << "second " << s << ": system '" << system << "', ours '" << pure << "'";
    }
  }
}

TEST(LocaleTime, EverySecondTheSystemWritesReadsBack) {
  TimeRules rules = UserTimeRules();
  int failures = 0;
  for (int s = 0; s < 24 * 3600 && failures < 5; ++s) {
    double time = At(s / 3600, s / 60 % 60, s % 60);
    std::string text = FormatUserTime(time);
    TimeOfDay back;
    if (!ParseTimeText(text, rules, back) || TimeOfDayToFraction(back) != time) {
      ++failures;
      ADD_FAILURE() << "'" << text << "' does not read back as second " << s;
    }
  }
}

TEST(LocaleTime, ParseUserTimeUsesTheRegionsSeparatorAndKnowsAmPm) {
  ExpectedRegion expected = Expected();
  const std::string& sep = expected.rules.separator;
  struct Case {
    std::string text;
    bool valid;
    std::string clock;
  };
  const Case cases[] = {
      {expected.evening, true, "19:5:9.0"},
      {expected.morning, true, "7:5:9.0"},
      {"7" + sep + "05 PM", true, "19:5:0.0"},
      {"am 12" + sep + "30", true, "0:30:0.0"},
      {"23" + sep + "59" + sep + "59" + expected.rules.decimal + "250", true, "23:59:59.250"},
      {"11" + OtherSeparator(expected.rules) + "11", false, ""},
      {"24" + sep + "00", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    double time = 0.75;
    EXPECT_EQ(ParseUserTime(c.text, time), c.valid) << "'" << c.text << "'";
    EXPECT_EQ(Clock(time), c.valid ? c.clock : "18:0:0.0") << "'" << c.text << "'";
  }
}

// The settings file in this region: written with the region's text, read back, and an absent
// time is 11:11:00 whatever the separator.
using LocaleTimeSettings = SettingsFileTest;

TEST_F(LocaleTimeSettings, TimeIsWrittenInTheRegionsFormatAndReadBack) {
  ExpectedRegion expected = Expected();
  StoreTime(At(19, 5, 9));
  EXPECT_EQ(Entries(),
            (std::vector<std::pair<std::string, std::string>>{{"Time", expected.evening}}));
  SettingsFields fields;
  LoadSettings(fields);
  EXPECT_EQ(Clock(fields.ActionTime), "19:5:9.0");
}

TEST_F(LocaleTimeSettings, AbsentTimeIsElevenElevenInAnyRegion) {
  WriteFileText("[Settings]\r\nAction=Lock\r\n");
  SettingsFields fields;
  LoadSettings(fields);
  EXPECT_EQ(Clock(fields.ActionTime), "11:11:0.0");
}

// A region whose separator is ":" refuses "11.11"; one with another separator reads "11:11"
// all the same, as the 24-hour form that every region shares.
TEST_F(LocaleTimeSettings, AnotherRegionsSeparatorIsNotAValidTimeButTwentyFourHourHHMMIs) {
  const std::string separator = OtherSeparator(UserTimeRules());
  const std::string text = "11" + separator + "11";
  WriteFileText("[Settings]\r\nTime=" + text + "\r\n");
  SettingsFields fields;
  if (separator == ":") {
    LoadSettings(fields);
    EXPECT_EQ(Clock(fields.ActionTime), "11:11:0.0");
  } else {
    try {
      LoadSettings(fields);
      ADD_FAILURE() << "'" << text << "' was accepted";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid time");
    }
  }
}

// "Time=18:30" reads as 18:30 in every region, and reading it writes nothing: the file keeps
// what it has until the user sets another time, which is then written in the region's format.
TEST_F(LocaleTimeSettings, ATwentyFourHourTimeReadsInAnyRegionAndIsKeptAsItIs) {
  const std::string file = "[Settings]\r\nAction=Lock\r\nTimerEnable=Yes\r\nTime=18:30\r\n";
  WriteFileText(file);
  Settings settings(PrivateProfileStore());
  EXPECT_EQ(settings.Reload(), std::nullopt);
  EXPECT_EQ(Clock(settings.Fields().ActionTime), "18:30:0.0");
  EXPECT_EQ(ReadFileText(), file);
  settings.SetShowOnClick(false);
  EXPECT_EQ(ReadFileText(), file + "ShowOnClick=No\r\n");
}

}  // namespace
