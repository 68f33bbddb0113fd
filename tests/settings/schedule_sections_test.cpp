// The schedule's sections through the real private-profile functions, under Wine, with the real
// settings file beside the test executable.
#include "settings/settings_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "fakes/recording_settings_store.h"
#include "settings/settings.h"
#include "tray/settings_file_fixture.h"

namespace {

using ScheduleFileTest = SettingsFileTest;

// Keeps only the day set from what ReadWeekdays returns.
WeekdaySet Days(const char* text) { return ReadWeekdays(text).days; }

TEST_F(ScheduleFileTest, StoredEntriesReadBackAndWriteTheirKeysAlone) {
  WriteFileText("[Settings]\r\nTime=11:11:00 PM\r\n");
  // The initializer order is enabled, hour, minute, days, action, terminate, warning seconds and
  // wake, as the expected text below shows key by key.
  const ScheduleEntry reboot{true, 6, 0, Days("Mon-Fri"), PowerAction::Reboot, true, 60, true};
  const ScheduleEntry lock{false, 22, 30, Days("Sat,Sun"), PowerAction::Lock, false, 0, false};
  // Sections are appended in the order they are stored, 5 before 2, and each is written with all
  // seven keys.
  StoreScheduleEntry(5, lock);
  StoreScheduleEntry(2, reboot);
  EXPECT_EQ(ReadFileText(),
            "[Settings]\r\nTime=11:11:00 PM\r\n"
            "[Schedule 5]\r\nEnabled=No\r\nTime=22:30\r\nDays=Sat,Sun\r\nAction=Lock\r\n"
            "Terminate=No\r\nWarnSeconds=0\r\nWake=No\r\n"
            "[Schedule 2]\r\nEnabled=Yes\r\nTime=06:00\r\nDays=Mon-Fri\r\nAction=Reboot\r\n"
            "Terminate=Yes\r\nWarnSeconds=60\r\nWake=Yes\r\n");

  // The load hands the sections back sorted by number, whatever their order in the file.
  const std::vector<ScheduleSection> sections = LoadScheduleSections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].number, 2);
  EXPECT_EQ(sections[0].entry, reboot);
  EXPECT_EQ(sections[1].number, 5);
  EXPECT_EQ(sections[1].entry, lock);
}

// The Time here cannot be parsed, so this section comes back with no entry and a problem text. Its
// comment line and the unknown Note key must survive every later write.
TEST_F(ScheduleFileTest, AnUnreadableSectionIsReportedAndLeftAsItIs) {
  const std::string unreadable =
      "[Schedule 2]\r\n; written by hand\r\nTime=6 o'clock\r\nAction=Reboot\r\nNote=mine\r\n";
  WriteFileText("[Settings]\r\nAction=Lock\r\n" + unreadable +
                "[Schedule 3]\r\nTime=07:00\r\nAction=Lock\r\n");
  const std::vector<ScheduleSection> sections = LoadScheduleSections();
  ASSERT_EQ(sections.size(), 2u);
  // The section with no entry is still listed, in its numbered place, so callers can show its
  // problem.
  EXPECT_FALSE(sections[0].entry);
  EXPECT_EQ(sections[0].problem, "'6 o'clock' is not a time of the form HH:MM");
  ASSERT_TRUE(sections[1].entry);

  // Editing, switching and adding entries never touch it.
  StoreScheduleEnabled(3, false);
  // FreeScheduleNumber yields 4 here, past the taken 2 and 3. The copied entry is written with
  // Days=Mon-Sun and WarnSeconds=60, the values an entry read without those keys carries.
  StoreScheduleEntry(*FreeScheduleNumber(sections), *sections[1].entry);
  EXPECT_EQ(ReadFileText(), "[Settings]\r\nAction=Lock\r\n" + unreadable +
                                "[Schedule 3]\r\nTime=07:00\r\nAction=Lock\r\nEnabled=No\r\n"
                                "[Schedule 4]\r\nEnabled=Yes\r\nTime=07:00\r\nDays=Mon-Sun\r\n"
                                "Action=Lock\r\nTerminate=No\r\nWarnSeconds=60\r\nWake=No\r\n");
}

// Removing section 2 takes its comment line with it and leaves the [Settings] section and section
// 3 byte for byte.
TEST_F(ScheduleFileTest, RemovingAnEntryRemovesItsSectionAlone) {
  WriteFileText("[Settings]\r\nTimerEnable=Yes\r\n"
                "[Schedule 2]\r\nTime=06:00\r\nAction=Reboot\r\n; mine\r\n"
                "[Schedule 3]\r\nTime=07:00\r\nAction=Lock\r\n");
  RemoveScheduleSection(2);
  EXPECT_EQ(ReadFileText(),
            "[Settings]\r\nTimerEnable=Yes\r\n[Schedule 3]\r\nTime=07:00\r\nAction=Lock\r\n");
  ASSERT_EQ(LoadScheduleSections().size(), 1u);
}

// Loading with no file creates none. With a file that has only [Settings], the text stays exactly
// as written, spaces around "=" included.
TEST_F(ScheduleFileTest, ReadingWithoutScheduleSectionsLeavesTheFileAsItIs) {
  EXPECT_TRUE(LoadScheduleSections().empty());
  EXPECT_FALSE(FileExists());
  const std::string text = "[Settings]\r\nAction = Reboot\r\nTime=6:00:00 AM\r\n";
  WriteFileText(text);
  EXPECT_TRUE(LoadScheduleSections().empty());
  EXPECT_EQ(ReadFileText(), text);
}

// Every reload of the settings reads the sections: the ones the file lacks cost no read of
// their keys. A section named in another letter case is found, as the key reads find it; a
// list of names too long for one read falls back to asking for each section.
TEST_F(ScheduleFileTest, OnlyTheSectionsInTheFileAreReadKeyByKey) {
  // The lower-case section name must still be found as schedule 7.
  const std::string schedule = "[schedule 7]\r\nTime=06:00\r\nAction=Reboot\r\n";
  std::string crowded = "[Settings]\r\nAction=Lock\r\n";
  // Forty names of about 55 bytes each make a name list of over 2,000 bytes, which drives the
  // fallback the comment above describes.
  for (int i = 0; i < 40; ++i) {
    crowded += "[A section with a long name written by someone else, " + std::to_string(i) +
               "]\r\nKey=1\r\n";
  }
  const struct {
    const char* what;
    std::string text;
    // One read per schedule key when the name list is whole. In the fallback, every number from
    // first to last is asked for each key.
    size_t keyReads;  // besides the one read of the section names
  } cases[] = {
      {"one section", "[Settings]\r\nAction=Lock\r\n" + schedule, std::size(kScheduleKeys)},
      {"names too long for one read", crowded + schedule,
       (kLastScheduleNumber - kFirstScheduleNumber + 1) * std::size(kScheduleKeys)},
  };
  for (const auto& c : cases) {
    WriteFileText(c.text);
    RecordingSettingsStore store;
    const std::vector<ScheduleSection> sections = LoadScheduleSections(store);
    // Both paths must find the same single section.
    ASSERT_EQ(sections.size(), 1u) << c.what;
    EXPECT_EQ(sections[0].number, 7) << c.what;
    EXPECT_EQ(sections[0].entry->action, PowerAction::Reboot) << c.what;
    std::vector<std::string> calls = store.calls();
    ASSERT_FALSE(calls.empty()) << c.what;
    EXPECT_EQ(calls.front(), "Read (sections)") << c.what;
    EXPECT_EQ(calls.back(), "Flush") << c.what;
    // The total is the one names read, plus the key reads, plus the final Flush.
    EXPECT_EQ(calls.size(), c.keyReads + 2) << c.what;
  }
}

TEST_F(ScheduleFileTest, AFileThatCannotBeWrittenIsReportedWithItsPath) {
  WriteFileText("[Schedule 2]\r\nTime=06:00\r\nAction=Reboot\r\n");
  // While this lock holds the file open, writes fail. ASSERT on held() keeps the test from passing
  // when no lock was taken.
  const FileReadLock lock(path());
  ASSERT_TRUE(lock.held());
  for (const auto& write :
       {+[] { StoreScheduleEnabled(2, false); }, +[] { StoreScheduleEntry(3, ScheduleEntry{}); },
        +[] { RemoveScheduleSection(2); }}) {
    try {
      write();
      ADD_FAILURE() << "a write that failed went unreported";
    } catch (const SettingsError& error) {
      // Each of the three writers must throw SettingsError naming the full file path.
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path());
    }
  }
}

}  // namespace
