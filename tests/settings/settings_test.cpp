// The settings file through the real private-profile functions, under Wine, with the real file
// beside the test executable.
#include "settings/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_power_actions.h"
#include "fakes/recording_settings_store.h"
#include "platform/locale_time.h"
#include "settings/settings_file.h"
#include "tray/configured_action.h"
#include "tray/settings_file_fixture.h"

namespace {

using KeyList = std::vector<std::string>;

// Builds a day fraction with zero milliseconds, the form the time fields hold. At(19, 5) is the
// value written as "7:05:00 PM" below.
double At(int hour, int minute, int second = 0) {
  return TimeOfDayToFraction(TimeOfDay{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                                       static_cast<uint16_t>(second), 0});
}

// Renders a day fraction on a 24-hour clock with milliseconds, for example "19:05:00.000", so a
// drift of even one millisecond fails the comparisons.
std::string Clock(double time) {
  TimeOfDay t = SplitTimeOfDay(time);
  char text[32];
  snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.millisecond);
  return text;
}

// Fields that no LoadSettings would produce, so that a field left alone shows.
SettingsFields Untouched() {
  // Every value here differs from the defaults a load gives: Terminate and ShowOnClick true,
  // TimerEnable false, Shutdown, 11:11:00.
  SettingsFields fields;
  fields.ConfiguredAction = "untouched";
  fields.ForceTerminate = false;
  fields.ShowOnClick = false;
  fields.TimerEnabled = true;
  fields.ActionTime = At(3, 33, 33);
  return fields;
}

using SettingsLoad = SettingsFileTest;

// ReadUseAlphaBlend is true when the key is absent, and reading it does not create the file
// either.
TEST_F(SettingsLoad, NoFileGivesTheDefaultsAndCreatesNothing) {
  SettingsFields fields = Untouched();
  LoadSettings(fields);
  EXPECT_TRUE(fields.ForceTerminate);
  EXPECT_TRUE(fields.ShowOnClick);
  EXPECT_FALSE(fields.TimerEnabled);
  EXPECT_EQ(fields.ConfiguredAction, "Shutdown");
  EXPECT_EQ(Clock(fields.ActionTime), "11:11:00.000");
  EXPECT_TRUE(ReadUseAlphaBlend());
  EXPECT_FALSE(FileExists());
}

TEST_F(SettingsLoad, EmptySectionGivesTheDefaults) {
  // Keys under [Other] are not read. Its Time=24:00 would throw if it were taken from [Settings].
  WriteFileText("[Other]\r\nTerminate=No\r\nTime=24:00\r\n[Settings]\r\n");
  SettingsFields fields = Untouched();
  LoadSettings(fields);
  EXPECT_TRUE(fields.ForceTerminate);
  EXPECT_EQ(fields.ConfiguredAction, "Shutdown");
  EXPECT_EQ(Clock(fields.ActionTime), "11:11:00.000");
}

// The three Yes/No keys: only the exact text "Yes" is true; the platform drops blanks and one
// pair of quotes around a value before we compare.
struct FlagCase {
  const char* key;
  // Pointer to the bool member this case checks, so one test body serves all three keys.
  bool SettingsFields::*field;
  const char* stored;
  bool expected;
};

class SettingsFlag : public SettingsFileTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SettingsFlag, OnlyExactYesIsTrue) {
  const FlagCase& c = GetParam();
  WriteFileText(std::string("[Settings]\r\n") + c.key + "=" + c.stored + "\r\n");
  SettingsFields fields = Untouched();
  // Preset to the opposite of the expected value, so a load that skipped the key fails the check.
  fields.*c.field = !c.expected;
  LoadSettings(fields);
  EXPECT_EQ(fields.*c.field, c.expected) << c.key << "=" << c.stored;
}

FlagCase Flag(const char* key, const char* stored, bool expected) {
  // Any key other than these two names maps to TimerEnabled.
  bool SettingsFields::*field = std::string(key) == "Terminate" ? &SettingsFields::ForceTerminate
                                : std::string(key) == "ShowOnClick" ? &SettingsFields::ShowOnClick
                                                                    : &SettingsFields::TimerEnabled;
  return FlagCase{key, field, stored, expected};
}

// Exact "Yes" is the only true value once blanks and one pair of quotes are removed. Single quotes
// count too, as the 'Yes' case shows.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsFlag,
    ::testing::Values(Flag("Terminate", "Yes", true), Flag("Terminate", "yes", false),
                      Flag("Terminate", "YES", false), Flag("Terminate", "No", false),
                      Flag("Terminate", "1", false), Flag("Terminate", "true", false),
                      Flag("Terminate", "", false), Flag("Terminate", "\"Yes\"", true),
                      Flag("Terminate", "   Yes   ", true), Flag("Terminate", "'Yes'", true),
                      Flag("Terminate", "Yes!", false), Flag("ShowOnClick", "Yes", true),
                      Flag("ShowOnClick", "yes", false), Flag("ShowOnClick", "No", false),
                      Flag("ShowOnClick", " \"Yes\" ", true), Flag("TimerEnable", "Yes", true),
                      Flag("TimerEnable", "yes", false), Flag("TimerEnable", "No", false),
                      Flag("TimerEnable", "\"Yes\"", true)));

// Section and key names match in any letter case, and "7:05 PM" without seconds is accepted as
// 19:05.
TEST_F(SettingsLoad, SectionAndKeysInOtherLetterCaseAreFound) {
  WriteFileText("[settings]\r\nterminate=No\r\nSHOWONCLICK=No\r\ntimerenable=Yes\r\n"
                "aCTION=Reboot\r\ntime=7:05 PM\r\n");
  SettingsFields fields = Untouched();
  LoadSettings(fields);
  EXPECT_FALSE(fields.ForceTerminate);
  EXPECT_FALSE(fields.ShowOnClick);
  EXPECT_TRUE(fields.TimerEnabled);
  EXPECT_EQ(fields.ConfiguredAction, "Reboot");
  EXPECT_EQ(Clock(fields.ActionTime), "19:05:00.000");
}

TEST_F(SettingsLoad, UnknownActionIsHeldAsReadAndRunsNothing) {
  // The action text is held verbatim, lower case and empty included, and RunConfiguredAction
  // matches none of them.
  for (const char* stored : {"reboot", "Shut down", ""}) {
    WriteFileText(std::string("[Settings]\r\nAction=") + stored + "\r\n");
    SettingsFields fields = Untouched();
    LoadSettings(fields);
    EXPECT_EQ(fields.ConfiguredAction, stored);
    FakePowerActions actions;
    RunConfiguredAction(fields, actions);
    // The streamed message is built only when the expectation fails, so calls()[0] is indexed only
    // when a call exists.
    EXPECT_TRUE(actions.calls().empty()) << "'" << stored << "' ran " << actions.calls()[0];
  }
}

TEST_F(SettingsLoad, LongValueIsCutTo2047Characters) {
  std::string longAction(2100, 'x');
  // The letters cycle a to z, so a cut at any wrong position gives a different string.
  for (size_t i = 0; i < longAction.size(); ++i) longAction[i] = static_cast<char>('a' + i % 26);
  WriteFileText("[Settings]\r\nAction=" + longAction + "\r\n");
  SettingsFields fields = Untouched();
  LoadSettings(fields);
  // Of the 2100 characters, 2047 are kept.
  EXPECT_EQ(fields.ConfiguredAction, longAction.substr(0, 2047));
}

// The region of a fresh Wine prefix is en-US: ":" separator, "AM"/"PM" designators.
struct TimeCase {
  const char* stored;
  bool valid;
  // For an invalid case, this is the text expected inside the error's quotes.
  const char* expected;  // the clock when valid
};

class SettingsTime : public SettingsFileTest, public ::testing::WithParamInterface<TimeCase> {};

// Each field is set opposite to the file's value before the load. The checks at the end prove the
// four earlier keys were assigned even when Time throws.
TEST_P(SettingsTime, IsParsedOrReportedWithTheOtherFieldsAlreadyRead) {
  const TimeCase& c = GetParam();
  WriteFileText(std::string("[Settings]\r\nTerminate=No\r\nShowOnClick=No\r\nTimerEnable=Yes\r\n"
                            "Action=Lock\r\nTime=") +
                c.stored + "\r\n");
  SettingsFields fields = Untouched();
  fields.ForceTerminate = true;
  fields.ShowOnClick = true;
  fields.TimerEnabled = false;
  if (c.valid) {
    LoadSettings(fields);
    EXPECT_EQ(Clock(fields.ActionTime), c.expected);
  } else {
    try {
      LoadSettings(fields);
      FAIL() << "'" << c.stored << "' was accepted as " << Clock(fields.ActionTime);
    } catch (const SettingsError& e) {
      // The quoted text is the value after the platform's trimming, so the stored "\"\"" is
      // reported as ''.
      EXPECT_STREQ(e.what(), (std::string("'") + c.expected + "' is not a valid time").c_str());
    }
    // A rejected time leaves ActionTime at Untouched's 3:33:33.
    EXPECT_EQ(Clock(fields.ActionTime), "03:33:33.000") << "ActionTime must keep its value";
  }
  EXPECT_FALSE(fields.ForceTerminate);
  EXPECT_FALSE(fields.ShowOnClick);
  EXPECT_TRUE(fields.TimerEnabled);
  EXPECT_EQ(fields.ConfiguredAction, "Lock");
}

// The accepted cases put AM/PM before or after the time, and a quoted, padded, lower-case
// "12:00:01 am" gives 00:00:01. The rejected cases are hour 24, a "." separator, trailing words
// and an hour past 12 with PM.
INSTANTIATE_TEST_SUITE_P(EnUs, SettingsTime,
                         ::testing::Values(TimeCase{"7:05 PM", true, "19:05:00.000"},
                                           TimeCase{"PM 7:05:30", true, "19:05:30.000"},
                                           TimeCase{"23:05:00", true, "23:05:00.000"},
                                           TimeCase{"\" 12:00:01 am \"", true, "00:00:01.000"},
                                           TimeCase{"24:00", false, "24:00"},
                                           TimeCase{"11.11", false, "11.11"},
                                           TimeCase{"", false, ""}, TimeCase{"\"\"", false, ""},
                                           TimeCase{"7:05 PM tomorrow", false, "7:05 PM tomorrow"},
                                           TimeCase{"13:00 PM", false, "13:00 PM"}));

// Exactly 64 characters are quoted whole. The 5000-character value is cut to its first 64 with
// "..." added.
TEST_F(SettingsLoad, ALongUnreadableTimeIsQuotedByItsFirst64Characters) {
  const std::string exact(64, '9');
  const std::string longer = std::string(64, '8') + std::string(4936, '7');
  const struct {
    std::string stored, quoted;
  } cases[] = {{exact, exact}, {longer, std::string(64, '8') + "..."}};
  for (const auto& c : cases) {
    WriteFileText("[Settings]\r\nTime=" + c.stored + "\r\n");
    SettingsFields fields;
    try {
      LoadSettings(fields);
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + c.quoted + "' is not a valid time");
    }
  }
}

// Concatenates text the given number of times; zero or fewer gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// In a double-byte code page the cut falls before a character that would be split, never
// between its two bytes.
TEST(QuotedTime, CutsOnACharacterBoundary) {
  // Two bytes, each case below counts in these pairs.
  const std::string kana = "\x82\xa0";  // one character in Shift-JIS (code page 932)
  // "a" plus 40 pairs is 81 bytes. A cut at 64 would split the 32nd pair across bytes 64 and 65,
  // so only 31 pairs follow the "a", 63 bytes in all. Forty pairs alone cut cleanly at 32 pairs,
  // exactly 64 bytes, and 32 pairs need no cut and no "...".
  const struct {
    std::string text;
    UINT codePage;
    std::string quoted;
  } cases[] = {
      {"a" + Repeat(kana, 40), 932, "a" + Repeat(kana, 31) + "..."},
      {Repeat(kana, 40), 932, Repeat(kana, 32) + "..."},
      // A single-byte code page cuts at 64 whatever the bytes.
      {"a" + Repeat(kana, 40), 1252, ("a" + Repeat(kana, 40)).substr(0, 64) + "..."},
      {Repeat(kana, 32), 932, Repeat(kana, 32)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedTime(c.text, c.codePage), c.quoted) << c.codePage << " " << c.text.size();
  }
}

struct AlphaCase {
  // A null pointer writes a different key in its place, so UseAlphaBlend is absent from the
  // section.
  const char* line;  // nullptr: no key
  bool expected;
};

class SettingsAlphaBlend : public SettingsFileTest,
                           public ::testing::WithParamInterface<AlphaCase> {};

// Unlike the Yes/No keys, any letter case of "yes" is true here. An absent key is true, while
// "yess", "1" and an empty value are false.
TEST_P(SettingsAlphaBlend, IsYesInAnyLetterCase) {
  const AlphaCase& c = GetParam();
  WriteFileText(std::string("[Settings]\r\n") + (c.line ? c.line : "Terminate=No") + "\r\n");
  EXPECT_EQ(ReadUseAlphaBlend(), c.expected) << (c.line ? c.line : "(absent)");
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsAlphaBlend,
    ::testing::Values(AlphaCase{nullptr, true}, AlphaCase{"UseAlphaBlend=YES", true},
                      AlphaCase{"UseAlphaBlend=yes", true}, AlphaCase{"usealphablend=yEs", true},
                      AlphaCase{"UseAlphaBlend=No", false}, AlphaCase{"UseAlphaBlend=1", false},
                      AlphaCase{"UseAlphaBlend=true", false}, AlphaCase{"UseAlphaBlend=", false},
                      AlphaCase{"UseAlphaBlend=yess", false}));

// The load throws on Time=24:00, yet the comment, the spaced key, the unknown Mine key and every
// byte remain. ReadUseAlphaBlend still reads No afterwards.
TEST_F(SettingsLoad, ReadingLeavesTheFileAsItWas) {
  const std::string text =
      "; kept by hand\r\n[Settings]\r\nTerminate =  yes \r\nAction=reboot\r\nTime=24:00\r\n"
      "UseAlphaBlend=No\r\nMine=1\r\n";
  WriteFileText(text);
  SettingsFields fields;
  EXPECT_THROW(LoadSettings(fields), SettingsError);
  EXPECT_FALSE(ReadUseAlphaBlend());
  EXPECT_EQ(ReadFileText(), text);
}

// An absent, empty or non-numeric WarnSeconds gives 0, not the preset 77. Values are clamped into
// 5..3600, so 2 becomes 5 and 86400 becomes 3600.
TEST_F(SettingsLoad, WarnSecondsIsReadAfterTheFiveKeysAndClamped) {
  const struct {
    const char* line;  // the WarnSeconds line, or "" for none
    int seconds;
  } cases[] = {
      {"", 0},
      {"WarnSeconds=\r\n", 0},
      {"WarnSeconds=soon\r\n", 0},
      {"WarnSeconds=0\r\n", 0},
      {"WarnSeconds=300\r\n", 300},
      {"warnseconds = 2\r\n", 5},
      {"WarnSeconds=86400\r\n", 3600},
  };
  for (const auto& c : cases) {
    WriteFileText(std::string("[Settings]\r\nAction=Lock\r\n") + c.line);
    SettingsFields fields = Untouched();
    fields.WarnSeconds = 77;
    LoadSettings(fields);
    EXPECT_EQ(fields.WarnSeconds, c.seconds) << c.line;
    EXPECT_EQ(fields.ConfiguredAction, "Lock");
  }
  // An unreadable time is reported once the warning is read too: only the time keeps its
  // value.
  WriteFileText("[Settings]\r\nTime=nonsense\r\nWarnSeconds=300\r\n");
  SettingsFields fields = Untouched();
  fields.WarnSeconds = 77;
  fields.ActionTime = 0.25;
  // The throw comes from Time, after WarnSeconds was assigned 300, and ActionTime keeps its 0.25.
  EXPECT_THROW(LoadSettings(fields), SettingsError);
  EXPECT_EQ(fields.WarnSeconds, 300);
  EXPECT_EQ(fields.ActionTime, 0.25);
}

using SettingsWrite = SettingsFileTest;

// ShowOnClick's argument is inverted: 0 writes Yes and 1 writes No. StoreTimerEnabled also writes
// the time after the flag.
TEST_F(SettingsWrite, EachSingleControlWritesExactlyItsKeys) {
  struct Case {
    const char* name;
    void (*write)();
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const std::string t1905 = FormatUserTime(At(19, 5));
  const Case cases[] = {
      {"ShowOnClick 0", [] { StoreShowOnClick(0); }, {{"ShowOnClick", "Yes"}}},
      {"ShowOnClick 1", [] { StoreShowOnClick(1); }, {{"ShowOnClick", "No"}}},
      {"Terminate ticked", [] { StoreForceTerminate(true); }, {{"Terminate", "Yes"}}},
      {"Terminate clear", [] { StoreForceTerminate(false); }, {{"Terminate", "No"}}},
      {"Time", [] { StoreTime(At(19, 5)); }, {{"Time", t1905}}},
      {"TimerEnable ticked",
       [] { StoreTimerEnabled(true, At(19, 5)); },
       {{"TimerEnable", "Yes"}, {"Time", t1905}}},
      {"TimerEnable clear",
       [] { StoreTimerEnabled(false, At(19, 5)); },
       {{"TimerEnable", "No"}, {"Time", t1905}}},
      {"WarnSeconds on", [] { StoreWarnSeconds(60); }, {{"WarnSeconds", "60"}}},
      {"WarnSeconds off", [] { StoreWarnSeconds(0); }, {{"WarnSeconds", "0"}}},
  };
  for (const Case& c : cases) {
    // Each case starts with no file, so Entries shows only that writer's keys.
    RemoveSettingsFile();
    c.write();
    EXPECT_EQ(Entries(), c.entries) << c.name;
  }
  // The expected texts depend on this format, so a prefix with another region would fail here
  // first.
  EXPECT_EQ(t1905, "7:05:00 PM") << "the system's long time format of a fresh en-US prefix";
}

// The third argument follows ShowOnClick's inverted form, so 1 is written as No and 0 as Yes.
TEST_F(SettingsWrite, SaveSettingsWritesFourKeysInOrderAndNeverTerminate) {
  SaveSettings("Hibernate", true, 1, At(6, 7, 8));
  EXPECT_EQ(Keys(), (KeyList{"Action", "TimerEnable", "ShowOnClick", "Time"}));
  EXPECT_EQ(Entries()[0].second, "Hibernate");
  EXPECT_EQ(Entries()[1].second, "Yes");
  EXPECT_EQ(Entries()[2].second, "No");
  EXPECT_EQ(Entries()[3].second, "6:07:08 AM");

  SaveSettings("Logoff", false, 0, At(23, 59, 59));
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"Action", "Logoff"},
                                                                         {"TimerEnable", "No"},
                                                                         {"ShowOnClick", "Yes"},
                                                                         {"Time", "11:59:59 PM"}}));
}

// The comment line, the other section and Terminate=No all survive SaveSettings, and Terminate
// still reads back as false.
TEST_F(SettingsWrite, SaveSettingsKeepsTerminateAndUnknownLines) {
  WriteFileText("; mine\r\n[Settings]\r\nTerminate=No\r\nMine=1\r\n[Other]\r\nA=b\r\n");
  SaveSettings("Reboot", false, 0, At(8, 0));
  std::string text = ReadFileText();
  EXPECT_NE(text.find("; mine"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
  EXPECT_NE(text.find("A=b"), std::string::npos) << text;
  SettingsFields fields;
  LoadSettings(fields);
  EXPECT_FALSE(fields.ForceTerminate);
  EXPECT_EQ(fields.ConfiguredAction, "Reboot");
}

TEST_F(SettingsWrite, WhatIsWrittenIsReadBack) {
  // The seconds run from midnight to 86399, which is 23:59:59, through 11:11, noon and 19:05:09.
  // Their parity drives the flags, so both values of each flag are written.
  for (int second : {0, 1, 11 * 3600 + 11 * 60, 12 * 3600, 19 * 3600 + 5 * 60 + 9, 86399}) {
    double time = At(second / 3600, second / 60 % 60, second % 60);
    // second % 2 is 0 for even seconds, and 0 means Yes for ShowOnClick, so it reads back as true
    // exactly when the timer flag is.
    SaveSettings("Suspend", second % 2 == 0, second % 2, time);
    StoreForceTerminate(second % 3 == 0);
    SettingsFields fields;
    LoadSettings(fields);
    EXPECT_EQ(fields.ConfiguredAction, "Suspend");
    EXPECT_EQ(fields.TimerEnabled, second % 2 == 0);
    EXPECT_EQ(fields.ShowOnClick, second % 2 == 0);
    EXPECT_EQ(fields.ForceTerminate, second % 3 == 0);
    EXPECT_EQ(Clock(fields.ActionTime), Clock(time));
  }
}

// A broken "Time" repairs itself with the next write of the time.
TEST_F(SettingsWrite, WritingTheTimeRepairsAnUnreadableOne) {
  // An empty Time throws. After StoreTime rewrites the key, the next load succeeds with 07:30.
  WriteFileText("[Settings]\r\nTime=\r\n");
  SettingsFields fields;
  EXPECT_THROW(LoadSettings(fields), SettingsError);
  StoreTime(At(7, 30));
  LoadSettings(fields);
  EXPECT_EQ(Clock(fields.ActionTime), "07:30:00.000");
}

// The writers that the window calls, each as one operation, with the first key each writes.
struct Writer {
  const char* name;
  void (*write)(SettingsStore& store);
  // The first call recorded. Under a held file it is the only write before the Flush.
  const char* firstWrite;
};
// Each writer takes the store as a parameter, so a RecordingSettingsStore can observe its calls.
const Writer kWriters[] = {
    {"SaveSettings", [](SettingsStore& s) { SaveSettings("Reboot", true, 1, 0.25, s); },
     "Write Action"},
    {"StoreShowOnClick", [](SettingsStore& s) { StoreShowOnClick(1, s); }, "Write ShowOnClick"},
    {"StoreForceTerminate", [](SettingsStore& s) { StoreForceTerminate(false, s); },
     "Write Terminate"},
    {"StoreTime", [](SettingsStore& s) { StoreTime(0.25, s); }, "Write Time"},
    {"StoreTimerEnabled", [](SettingsStore& s) { StoreTimerEnabled(true, 0.25, s); },
     "Write TimerEnable"},
};

// The recorded calls without their values: "Write Time=7:30:00 AM" -> "Write Time".
std::vector<std::string> CallKeys(const RecordingSettingsStore& store) {
  std::vector<std::string> keys;
  // A call with no '=' is kept whole, since find gives npos and substr(0, npos) takes all of it.
  for (const std::string& call : store.calls()) keys.push_back(call.substr(0, call.find('=')));
  return keys;
}

using SettingsWriteFailure = SettingsFileTest;

// As root under Wine neither a read-only directory nor a read-only file stops a write; a file
// that another program holds open without sharing it for writing does.
TEST_F(SettingsWriteFailure, FileHeldByAnotherProgramReportsThePathAndStillReads) {
  // Every value the writers below would change.
  const std::string old = "[Settings]\r\nAction=Logoff\r\nTerminate=Yes\r\nShowOnClick=Yes\r\n"
                          "TimerEnable=No\r\nTime=9:15:00 AM\r\n";
  // The lock allows reading but not writing, so LoadSettings below still reads the old values.
  WriteFileText(old);
  FileReadLock lock(path());
  // Without the lock the writes would succeed and the expectations below would test nothing.
  ASSERT_TRUE(lock.held());
  for (const Writer& w : kWriters) {
    // A fresh store per writer, so its recorded calls hold that writer alone.
    RecordingSettingsStore store;
    try {
      w.write(store);
      ADD_FAILURE() << w.name << " reported no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path()) << w.name;
    }
    // One failed write, then the release of the accessor; nothing after the failure.
    EXPECT_EQ(CallKeys(store), (std::vector<std::string>{w.firstWrite, "Flush"})) << w.name;
  }
  // No writer changed a byte, since each stopped at its first failed write.
  EXPECT_EQ(ReadFileText(), old);
  SettingsFields fields;
  LoadSettings(fields);
  EXPECT_EQ(fields.ConfiguredAction, "Logoff");
  EXPECT_TRUE(fields.ForceTerminate);
  EXPECT_TRUE(fields.ShowOnClick);
  EXPECT_FALSE(fields.TimerEnabled);
  EXPECT_EQ(Clock(fields.ActionTime), "09:15:00.000");
}

TEST_F(SettingsWriteFailure, DirectoryInPlaceOfTheFileReportsThePath) {
  // A directory at the settings path makes every write fail. Loading then gives the defaults, as
  // if there were no file.
  ASSERT_TRUE(CreateDirectoryA(path().c_str(), nullptr));
  for (const Writer& w : kWriters) {
    try {
      w.write(PrivateProfileStore());
      ADD_FAILURE() << w.name << " reported no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path()) << w.name;
    }
  }
  SettingsFields fields = Untouched();
  LoadSettings(fields);
  EXPECT_EQ(fields.ConfiguredAction, "Shutdown");
  EXPECT_EQ(Clock(fields.ActionTime), "11:11:00.000");
}

TEST_F(SettingsLoad, EachOperationReleasesItsAccessor) {
  using Keys = std::vector<std::string>;
  // The five keys in their order, then the warning before timed actions.
  const Keys load = {"Read Terminate", "Read ShowOnClick", "Read TimerEnable",
                     "Read Action",    "Read Time",        "Read WarnSeconds",
                     "Flush"};
  struct Case {
    const char* name;
    void (*run)(SettingsStore& store);
    Keys calls;  // reads and writes in order, then the release
  };
  // Each case runs on its own store, and every call list ends with exactly one Flush.
  const Case cases[] = {
      {"LoadSettings",
       [](SettingsStore& s) {
         SettingsFields f;
         LoadSettings(f, s);
       },
       load},
      {"SaveSettings",
       [](SettingsStore& s) { SaveSettings("Lock", false, 0, 0.5, s); },
       {"Write Action", "Write TimerEnable", "Write ShowOnClick", "Write Time", "Flush"}},
      {"StoreTimerEnabled",
       [](SettingsStore& s) { StoreTimerEnabled(false, 0.5, s); },
       {"Write TimerEnable", "Write Time", "Flush"}},
      {"ReadUseAlphaBlend",
       [](SettingsStore& s) { ReadUseAlphaBlend(s); },
       {"Read UseAlphaBlend", "Flush"}},
  };
  for (const Case& c : cases) {
    RecordingSettingsStore store;
    c.run(store);
    EXPECT_EQ(CallKeys(store), c.calls) << c.name;
  }
  // A failing load still reads the warning, and releases.
  WriteFileText("[Settings]\r\nTime=nonsense\r\n");
  RecordingSettingsStore store;
  SettingsFields fields;
  EXPECT_THROW(LoadSettings(fields, store), SettingsError);
  EXPECT_EQ(CallKeys(store), (Keys{"Read Terminate", "Read ShowOnClick", "Read TimerEnable",
                                   "Read Action", "Read Time", "Read WarnSeconds", "Flush"}));
}

// The file lives beside the executable, wherever the current directory is.
TEST(SettingsPath, IsBesideTheExecutableNotInTheCurrentDirectory) {
  char module[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::string exe(module, length);
  // Everything up to and including the last backslash is the executable's directory.
  std::string expected = exe.substr(0, exe.find_last_of('\\') + 1) + "duskwatch.ini";
  EXPECT_EQ(SettingsFilePath(), expected);

  char tempDir[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, tempDir), 0u);
  std::string elsewhere = std::string(tempDir) + "duskwatch-settings-cwd";
  // The result is not checked, so a directory left from an earlier run does no harm.
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  char oldCwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, oldCwd), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
  // Removing the file first means its presence afterwards can only come from the write below.
  DeleteFileA(expected.c_str());

  EXPECT_EQ(SettingsFilePath(), expected);
  StoreForceTerminate(false);
  bool besideExe = GetFileAttributesA(expected.c_str()) != INVALID_FILE_ATTRIBUTES;
  bool inCwd = GetFileAttributesA("duskwatch.ini") != INVALID_FILE_ATTRIBUTES;

  // The relative name resolves against the temporary directory, so it must be deleted before the
  // working directory is switched back.
  DeleteFileA("duskwatch.ini");
  SetCurrentDirectoryA(oldCwd);
  RemoveDirectoryA(elsewhere.c_str());
  DeleteFileA(expected.c_str());
  EXPECT_TRUE(besideExe);
  EXPECT_FALSE(inCwd);
}

}  // namespace

// The one copy in memory: the user's changes reach it at once and the file after, a reload
// reports an unreadable time and keeps the time the copy had.
using SettingsCopy = SettingsFileTest;

// The copy reflects each change at once. The file, read back separately, must agree with it on
// every field compared.
TEST_F(SettingsCopy, ChangesReachTheCopyAndTheFileAndEachOneIsAnnounced) {
  WriteFileText("[Settings]\r\nAction=Lock\r\nTime=7:00:00 AM\r\n");
  Settings settings(PrivateProfileStore());
  int changes = 0;
  settings.SetOnChange([&] { ++changes; });
  ASSERT_FALSE(settings.Reload());
  EXPECT_TRUE(settings.TimeKnown());
  settings.SetForceTerminate(false);
  settings.SetWarnSeconds(60);
  settings.SetTime(0.5);
  settings.SetShowOnClick(false);
  // One call sets the action, the timer flag, show-on-click and the time.
  settings.SaveChoices("Reboot", true, false, 0.75);
  EXPECT_EQ(changes, 6);
  const SettingsFields& copy = settings.Fields();
  EXPECT_EQ(copy.ConfiguredAction, "Reboot");
  EXPECT_FALSE(copy.ForceTerminate);
  EXPECT_FALSE(copy.ShowOnClick);
  EXPECT_TRUE(copy.TimerEnabled);
  EXPECT_EQ(copy.ActionTime, 0.75);
  EXPECT_EQ(copy.WarnSeconds, 60);
  SettingsFields file;
  LoadSettings(file);
  EXPECT_EQ(file.ConfiguredAction, copy.ConfiguredAction);
  EXPECT_EQ(file.ForceTerminate, copy.ForceTerminate);
  EXPECT_EQ(file.ShowOnClick, copy.ShowOnClick);
  EXPECT_EQ(file.TimerEnabled, copy.TimerEnabled);
  EXPECT_EQ(file.WarnSeconds, copy.WarnSeconds);
}

// Reload returns the message instead of throwing, while ReloadOrThrow throws for the same file.
// The other keys are still read into the copy.
TEST_F(SettingsCopy, AnUnreadableTimeIsReportedAndTheCopyKeepsItsTime) {
  Settings settings(PrivateProfileStore());
  WriteFileText("[Settings]\r\nTime=soon\r\nWarnSeconds=30\r\nAction=Reboot\r\n");
  const std::optional<std::string> error = settings.Reload();
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "'soon' is not a valid time");
  EXPECT_FALSE(settings.TimeKnown()) << "no time the user can see";
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Reboot");
  EXPECT_EQ(settings.Fields().WarnSeconds, 30);
  EXPECT_THROW(settings.ReloadOrThrow(), SettingsError);
  // The user sets a time; a file that still cannot be read keeps it.
  settings.SetTimerEnabled(true, 0.5);
  WriteFileText("[Settings]\r\nTime=later\r\n");
  EXPECT_TRUE(settings.Reload());
  EXPECT_TRUE(settings.TimeKnown());
  EXPECT_EQ(settings.Fields().ActionTime, 0.5);
}

// The schedule's keys: "Days" and "Wake" beside the five, and the sections "Schedule N". A file
// without them reads as before and is left byte for byte as it was.
TEST_F(SettingsCopy, DaysWakeAndScheduleSectionsAreReadWithoutWritingAnything) {
  // The Days value is trimmed but kept in its letter case, Wake=YES is true, and the two sections
  // are listed in number order, 2 before 4.
  const std::string file =
      "[Settings]\r\nAction=Reboot\r\nTime=6:00:00 AM\r\nDays= mon-fri \r\nWake=YES\r\n"
      "[Schedule 4]\r\nTime=22:00\r\nAction=Lock\r\n"
      "[Schedule 2]\r\nTime=soon\r\nAction=Reboot\r\n";
  WriteFileText(file);
  RecordingSettingsStore store;
  Settings settings(store);
  ASSERT_FALSE(settings.Reload());
  EXPECT_EQ(settings.Fields().Days, "mon-fri");
  EXPECT_TRUE(settings.Fields().Wake);
  const std::vector<ScheduleSection>& sections = settings.Schedules();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].number, 2);
  EXPECT_FALSE(sections[0].entry) << "unreadable, kept as such";
  EXPECT_EQ(sections[1].number, 4);
  ASSERT_TRUE(sections[1].entry);
  EXPECT_EQ(sections[1].entry->action, PowerAction::Lock);
  EXPECT_EQ(ReadFileText(), file);

  // Gone from the file: gone from the copy at the next reload.
  WriteFileText("[Settings]\r\nAction=Reboot\r\n");
  // Clearing the recorded calls means the check below sees only this second reload.
  store.Clear();
  ASSERT_FALSE(settings.Reload());
  EXPECT_EQ(settings.Fields().Days, "");
  EXPECT_FALSE(settings.Fields().Wake);
  EXPECT_TRUE(settings.Schedules().empty());
  // rfind with position 0 is a starts-with test: it returns 0 only when the call begins with
  // "Write".
  for (const std::string& call : store.calls()) EXPECT_NE(call.rfind("Write", 0), 0u) << call;
  EXPECT_EQ(ReadFileText(), "[Settings]\r\nAction=Reboot\r\n");
}

// What the file holds beside the schedule's fields, "UseAlphaBlend" and the keys of "Run action
// when…", is the copy's too: each reload reads it afresh.
TEST_F(SettingsCopy, AReloadRefreshesTheFadeAndTheConditionKeys) {
  // One Settings object serves all cases, so each reload must replace what the previous one left.
  // In the second case there is no KeepCondition, so nothing is kept despite the Condition line.
  // The third case's absent keys give fade on and no battery veto.
  Settings settings(PrivateProfileStore());
  const struct {
    const char* file;
    bool useAlphaBlend;
    bool keepCondition;
    std::optional<int> keptIdleMinutes;
    bool vetoOnBattery;
  } cases[] = {
      {"[Settings]\r\nUseAlphaBlend=No\r\nKeepCondition=Yes\r\nCondition=Idle 30\r\n", false, true,
       30, false},
      {"[Settings]\r\nUseAlphaBlend=YES\r\nCondition=Idle 30\r\nVetoOnBattery=Yes\r\n", true, false,
       std::nullopt, true},
      {"[Settings]\r\nKeepCondition=Yes\r\nCondition=Idle 45\r\n", true, true, 45, false},
  };
  for (const auto& c : cases) {
    WriteFileText(c.file);
    settings.Reload();
    const SettingsFields& copy = settings.Fields();
    EXPECT_EQ(copy.UseAlphaBlend, c.useAlphaBlend) << c.file;
    EXPECT_EQ(copy.Conditions.keepCondition, c.keepCondition) << c.file;
    EXPECT_EQ(
        copy.Conditions.kept ? std::optional<int>(copy.Conditions.kept->minutes) : std::nullopt,
        c.keptIdleMinutes)
        << c.file;
    EXPECT_EQ(copy.Conditions.vetoes.onBattery, c.vetoOnBattery) << c.file;
    EXPECT_EQ(ReadFileText(), c.file) << "a reload writes nothing";
  }
}

// Unlike Terminate, Wake accepts any letter case of "yes" and drops quotes. "1" and an empty value
// are false.
TEST_F(SettingsCopy, WakeIsYesInAnyLetterCaseAndNothingElse) {
  const struct {
    const char* value;
    bool wake;
  } cases[] = {{"Yes", true}, {"yes", true}, {"\"YES\"", true},
               {"No", false}, {"1", false},  {"", false}};
  for (const auto& c : cases) {
    WriteFileText(std::string("[Settings]\r\nWake=") + c.value + "\r\n");
    Settings settings(PrivateProfileStore());
    settings.Reload();
    EXPECT_EQ(settings.Fields().Wake, c.wake) << c.value;
  }
}

// Each change writes its own keys alone, reaches the copy first and is announced.
TEST_F(SettingsCopy, EachScheduleChangeWritesItsOwnKeysAlone) {
  WriteFileText("[Settings]\r\nAction=Lock\r\nTime=7:00:00 AM\r\n");
  RecordingSettingsStore store;
  Settings settings(store);
  ASSERT_FALSE(settings.Reload());
  int changes = 0;
  settings.SetOnChange([&] { ++changes; });
  const ScheduleEntry hibernate{
      true, 6, 30, ReadWeekdays("Sat,Sun").days, PowerAction::Hibernate, false, 45, false};
  struct Case {
    const char* name;
    std::function<void()> change;
    KeyList calls;
  };
  // An empty Days removes the key. RemoveSchedule(3) removes the whole section that StoreSchedule
  // wrote just before.
  const Case cases[] = {
      {"SetAction", [&] { settings.SetAction("Reboot"); }, {"Write Action=Reboot", "Flush"}},
      {"SetDays", [&] { settings.SetDays("Mon-Fri"); }, {"Write Days=Mon-Fri", "Flush"}},
      {"SetDays empty", [&] { settings.SetDays(""); }, {"Write Days=(removed)", "Flush"}},
      {"SetWake", [&] { settings.SetWake(true); }, {"Write Wake=Yes", "Flush"}},
      {"StoreSchedule",
       [&] { settings.StoreSchedule(3, hibernate); },
       {"Write Enabled=Yes", "Write Time=06:30", "Write Days=Sat,Sun", "Write Action=Hibernate",
        "Write Terminate=No", "Write WarnSeconds=45", "Write Wake=No", "Flush"}},
      {"SetScheduleEnabled",
       [&] { settings.SetScheduleEnabled(3, false); },
       {"Write Enabled=No", "Flush"}},
      {"RemoveSchedule",
       [&] { settings.RemoveSchedule(3); },
       {"Write (section)=(removed)", "Flush"}},
  };
  for (const Case& c : cases) {
    store.Clear();
    const int changesBefore = changes;
    c.change();
    EXPECT_EQ(store.calls(), c.calls) << c.name;
    EXPECT_EQ(changes, changesBefore + 1) << c.name;
  }
  // Action was changed in place, Days was added and then removed, Wake was appended, and section 3
  // is gone again.
  EXPECT_EQ(ReadFileText(), "[Settings]\r\nAction=Reboot\r\nTime=7:00:00 AM\r\nWake=Yes\r\n");
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Reboot");
  EXPECT_EQ(settings.Fields().Days, "");
  EXPECT_TRUE(settings.Fields().Wake);
  EXPECT_TRUE(settings.Schedules().empty());
}

// The copy keeps the sections in the order of their numbers, as a reload would give them.
TEST_F(SettingsCopy, StoredSchedulesReachTheCopyInTheOrderOfTheirNumbers) {
  // The file gets section 5 first, yet the copy is sorted with 2 first. Storing 5 again replaces
  // that entry rather than adding a second one.
  Settings settings(PrivateProfileStore());
  settings.Reload();
  ScheduleEntry entry{true, 22, 0, WeekdaySet::EveryDay(), PowerAction::Shutdown, false, 60, false};
  settings.StoreSchedule(5, entry);
  settings.StoreSchedule(2, entry);
  entry.action = PowerAction::Lock;
  settings.StoreSchedule(5, entry);
  settings.SetScheduleEnabled(2, false);
  const std::vector<ScheduleSection> copy = settings.Schedules();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0].number, 2);
  EXPECT_FALSE(copy[0].entry->enabled);
  EXPECT_EQ(copy[1].number, 5);
  EXPECT_EQ(copy[1].entry->action, PowerAction::Lock);
  // The reload reads the file afresh, and its entries must equal the copy's.
  settings.Reload();
  ASSERT_EQ(settings.Schedules().size(), 2u);
  EXPECT_EQ(settings.Schedules()[0].entry, copy[0].entry);
  EXPECT_EQ(settings.Schedules()[1].entry, copy[1].entry);
}

// An entry, or an entry switched on, that the file did not take never runs from memory alone:
// the copy holds what the file holds. Switching one off goes into the copy all the same.
TEST_F(SettingsCopy, AScheduleEntryTheFileDidNotTakeIsNotInTheCopy) {
  WriteFileText("[Settings]\r\nAction=Lock\r\n[Schedule 2]\r\nEnabled=No\r\nTime=06:00\r\n"
                "Action=Reboot\r\n[Schedule 3]\r\nTime=07:00\r\nAction=Lock\r\n");
  Settings settings(PrivateProfileStore());
  settings.Reload();
  int changes = 0;
  settings.SetOnChange([&changes] { ++changes; });
  const FileReadLock lock(path());
  ASSERT_TRUE(lock.held());
  ScheduleEntry added;
  added.hour = 22;
  // With writing blocked, adding an entry or switching one on throws, announces nothing and leaves
  // the copy as it was.
  EXPECT_THROW(settings.StoreSchedule(4, added), SettingsError);
  EXPECT_THROW(settings.SetScheduleEnabled(2, true), SettingsError);
  EXPECT_EQ(changes, 0);
  ASSERT_EQ(settings.Schedules().size(), 2u);
  EXPECT_FALSE(settings.Schedules()[0].entry->enabled);

  // Switching off also throws, but the copy takes the change.
  EXPECT_THROW(settings.SetScheduleEnabled(3, false), SettingsError);
  EXPECT_FALSE(settings.Schedules()[1].entry->enabled) << "switched off all the same";
}

// A failed write throws as the other changes do.
TEST_F(SettingsCopy, AFailedScheduleWriteIsReportedWithThePath) {
  WriteFileText("[Settings]\r\nAction=Lock\r\n");
  Settings settings(PrivateProfileStore());
  settings.Reload();
  const FileReadLock lock(path());
  ASSERT_TRUE(lock.held());
  const ScheduleEntry entry{};
  // All six changes must throw SettingsError naming the path while the lock is held.
  const std::function<void()> changes[] = {[&] { settings.SetAction("Reboot"); },
                                           [&] { settings.SetDays("Mon"); },
                                           [&] { settings.SetWake(true); },
                                           [&] { settings.StoreSchedule(2, entry); },
                                           [&] { settings.SetScheduleEnabled(2, true); },
                                           [&] { settings.RemoveSchedule(2); }};
  for (const auto& change : changes) {
    try {
      change();
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path());
    }
  }
}
