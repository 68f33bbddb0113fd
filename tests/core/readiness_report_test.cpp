/*
 * Tests how readings about the machine become the lines of a readiness check, their printed text
 * and an exit code. Ready() builds readings on which every check passes. Each parameterized case
 * changes one reading and looks for the changed line in the text. Every line starts with its
 * status padded to eight characters: OK, FAIL or UNKNOWN. A FAIL line gives exit code 1, while
 * UNKNOWN leaves it at 0, and a scope limits the lines to what a suspend or a hibernate needs.
 */
#include "core/readiness_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A machine on which every check passes: Windows XP on AC power with S3.
ReadinessReadings Ready() {
  ReadinessReadings r;
  r.privilege = PrivilegeReading::Held;
  r.suspendOffered = true;
  r.hibernateOffered = true;
  r.wakeTimersAllowed = true;
  r.onAcPower = true;
  r.eventSource = EventSourceReading::Registered;
  // Creatability is left unset here. The case that sets only exists to false relies on this to
  // print that creatability is unknown.
  r.settingsFile = {"C:\\Duskwatch\\duskwatch.ini", true, true, true, std::nullopt};
  // The cases show the first flag is S1, the third S3 and the fourth modern standby. With both S1
  // and S3 set, the line names S3 alone.
  r.sleepStates = SleepStatesReading{true, false, true, false};
  return r;
}

// The full scope prints seven lines in a fixed order, joined by newlines with none after the last.
TEST(ReadinessReportTest, AReadyMachinePassesEveryCheckInOrder) {
  const std::vector<CheckLine> lines = ReadinessLines(Ready(), CheckScope::All);
  EXPECT_EQ(ReadinessText(lines),
            "OK      Shutdown privilege: held, can be enabled\n"
            "OK      Suspend: offered by the system\n"
            "OK      Hibernate: offered by the system\n"
            "OK      Wake timers on AC power: allowed by the power plan\n"
            "OK      Event source \"Duskwatch\": registered\n"
            "OK      Settings file C:\\Duskwatch\\duskwatch.ini: readable and writable\n"
            "OK      Sleep state: S3, a timed suspend wakes the machine");
  EXPECT_EQ(ReadinessExitCode(lines), 0);
}

// change edits a copy of Ready(). line is searched for as a substring, so a case may give only
// part of a line, as SettingsLocked does.
struct ReadingCase {
  const char* name;
  std::function<void(ReadinessReadings&)> change;
  std::string line;  // the changed line as printed
  int exitCode;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class ReadinessLineTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReadinessLineTest, EachReadingGivesItsLineAndExitCode) {
  ReadinessReadings readings = Ready();
  GetParam().change(readings);
  const std::vector<CheckLine> lines = ReadinessLines(readings, CheckScope::All);
  const std::string text = ReadinessText(lines);
  EXPECT_NE(text.find(GetParam().line), std::string::npos) << text;
  EXPECT_EQ(ReadinessExitCode(lines), GetParam().exitCode) << text;
}

using R = ReadinessReadings;

// The last argument names each generated test after its case. gtest requires those names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Readings, ReadinessLineTest,
    testing::Values(
        ReadingCase{"PrivilegeMissing", [](R& r) { r.privilege = PrivilegeReading::Missing; },
                    "FAIL    Shutdown privilege: not held by this user", 1},
        ReadingCase{"PrivilegeNotNeeded", [](R& r) { r.privilege = PrivilegeReading::NotNeeded; },
                    "OK      Shutdown privilege: not needed on this system", 0},
        ReadingCase{"PrivilegeUnknown", [](R& r) { r.privilege = PrivilegeReading::Unknown; },
                    "UNKNOWN Shutdown privilege: the process token cannot be read", 0},
        ReadingCase{"SuspendNotOffered", [](R& r) { r.suspendOffered = false; },
                    "FAIL    Suspend: not offered by the system", 1},
        ReadingCase{"HibernateNotOffered", [](R& r) { r.hibernateOffered = false; },
                    "FAIL    Hibernate: not offered by the system", 1},
        ReadingCase{"WakeTimersOffOnBattery",
                    [](R& r) {
                      // The power source is named in the line, so this case prints "on battery"
                      // where Ready() prints "on AC power".
                      r.wakeTimersAllowed = false;
                      r.onAcPower = false;
                    },
                    "FAIL    Wake timers on battery: not allowed by the power plan: a timed sleep "
                    "would not wake up",
                    1},
        ReadingCase{"WakeTimersUnknown",
                    [](R& r) {
                      // With both readings unset, the line drops the power source altogether, and
                      // UNKNOWN keeps the exit code at 0.
                      r.wakeTimersAllowed.reset();
                      r.onAcPower.reset();
                    },
                    "UNKNOWN Wake timers: unknown, the system cannot be asked", 0},
        ReadingCase{"EventSourceRegistrable",
                    [](R& r) { r.eventSource = EventSourceReading::Registrable; },
                    "OK      Event source \"Duskwatch\": not registered yet, can be registered", 0},
        ReadingCase{"EventSourceNotRegistrable",
                    [](R& r) {
                      // Only this case sets programPath. The printed reg add command quotes it as
                      // the message file, so an administrator can paste the line as it stands.
                      r.eventSource = EventSourceReading::NotRegistrable;
                      r.programPath = "C:\\Tools\\Duskwatch.exe";
                    },
                    "FAIL    Event source \"Duskwatch\": not registered and cannot be registered "
                    "by this user; an administrator registers it with: reg add "
                    "\"HKLM\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\"
                    "Duskwatch\" /v EventMessageFile /t REG_EXPAND_SZ /d "
                    "\"C:\\Tools\\Duskwatch.exe\" /f",
                    1},
        ReadingCase{"NoEventLog", [](R& r) { r.eventSource = EventSourceReading::NoEventLog; },
                    "OK      Event source \"Duskwatch\": no event log on this system", 0},
        ReadingCase{"SettingsReadOnly", [](R& r) { r.settingsFile.writable = false; },
                    "FAIL    Settings file C:\\Duskwatch\\duskwatch.ini: readable but not writable",
                    1},
        ReadingCase{"SettingsWriteOnly", [](R& r) { r.settingsFile.readable = false; },
                    "FAIL    Settings file C:\\Duskwatch\\duskwatch.ini: writable but not readable",
                    1},
        ReadingCase{"SettingsLocked",
                    [](R& r) { r.settingsFile.readable = r.settingsFile.writable = false; },
                    "neither readable nor writable", 1},
        ReadingCase{
            "SettingsMissingCreatable",
            [](R& r) {
              // A missing file that can be created passes, because the program makes it on its
              // first save.
              r.settingsFile.exists = false;
              r.settingsFile.creatable = true;
            },
            "OK      Settings file C:\\Duskwatch\\duskwatch.ini: does not exist yet, can be "
            "created",
            0},
        ReadingCase{"SettingsMissingNotCreatable",
                    [](R& r) {
                      // Missing and not creatable is the one missing-file reading that fails.
                      r.settingsFile.exists = false;
                      r.settingsFile.creatable = false;
                    },
                    "FAIL    Settings file C:\\Duskwatch\\duskwatch.ini: does not exist and cannot "
                    "be created",
                    1},
        ReadingCase{"SettingsMissingUnknown", [](R& r) { r.settingsFile.exists = false; },
                    "UNKNOWN Settings file C:\\Duskwatch\\duskwatch.ini: does not exist; whether "
                    "it can be created is unknown",
                    0},
        ReadingCase{"ModernStandbyOnly",
                    [](R& r) {
                      // Modern standby as the only sleep state fails, because a timed suspend
                      // depends on a standby the timer can wake from.
                      r.sleepStates = SleepStatesReading{false, false, false, true};
                    },
                    "FAIL    Sleep state: modern standby only: a timed suspend cannot work as "
                    "designed",
                    1},
        ReadingCase{"S3BesideModernStandbyPasses",
                    [](R& r) {
                      // S3 beside modern standby passes and the line names S3; the substring
                      // leaves the rest of that line unchecked.
                      r.sleepStates = SleepStatesReading{false, false, true, true};
                    },
                    "OK      Sleep state: S3", 0},
        ReadingCase{"OnlyS1",
                    [](R& r) {
                      // S1 alone passes with the same wording as S3.
                      r.sleepStates = SleepStatesReading{true, false, false, false};
                    },
                    "OK      Sleep state: S1, a timed suspend wakes the machine", 0},
        ReadingCase{"NoStandby", [](R& r) { r.sleepStates = SleepStatesReading{}; },
                    "FAIL    Sleep state: no standby state offered", 1},
        ReadingCase{"SleepStatesUnknown", [](R& r) { r.sleepStates.reset(); },
                    "UNKNOWN Sleep state: unknown, the system cannot be asked", 0}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

// The Suspend scope drops the hibernate line, and the Hibernate scope drops both the suspend line
// and the sleep-state line. Each scope here fails on its own kind's readings. The search for
// "Suspend" is case-sensitive, so it also misses a lowercase "suspend".
TEST(ReadinessScopeTest, EachSleepKindLeavesOutTheOtherKindsChecks) {
  ReadinessReadings readings = Ready();
  readings.hibernateOffered = false;  // fails /check and /check /hibernate only
  readings.sleepStates = SleepStatesReading{false, false, false, true};  // suspend only

  const std::string suspend = ReadinessText(ReadinessLines(readings, CheckScope::Suspend));
  EXPECT_EQ(suspend.find("Hibernate"), std::string::npos);
  EXPECT_NE(suspend.find("Sleep state"), std::string::npos);
  EXPECT_NE(suspend.find("Suspend: offered"), std::string::npos);

  const std::vector<CheckLine> hibernateLines = ReadinessLines(readings, CheckScope::Hibernate);
  const std::string hibernate = ReadinessText(hibernateLines);
  EXPECT_EQ(hibernate.find("Suspend"), std::string::npos);
  EXPECT_EQ(hibernate.find("Sleep state"), std::string::npos);
  EXPECT_NE(hibernate.find("FAIL    Hibernate"), std::string::npos);

  // Once hibernate is offered, the Hibernate scope has nothing left to fail on.
  readings.hibernateOffered = true;
  EXPECT_EQ(ReadinessExitCode(ReadinessLines(readings, CheckScope::Hibernate)), 0)
      << "modern standby does not stop a timed hibernate";
  // The Suspend scope still fails, on the modern-standby sleep state.
  EXPECT_EQ(ReadinessExitCode(ReadinessLines(readings, CheckScope::Suspend)), 1);
}

}  // namespace
