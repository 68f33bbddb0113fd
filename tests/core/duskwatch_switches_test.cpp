/*
 * Tests how the first two command-line arguments become a power-action request, and the
 * minutes-to-seconds conversion that request relies on. DecodeLine mirrors the entry path: split
 * the line, take arguments one and two with ParamStr, lower-case both, and pass the lower-cased
 * switch, the lower-cased option and the raw option to DecodeCommandLine. The table rows all go
 * through that path. The separate tests call DecodeCommandLine directly with inputs that disagree,
 * to show which of the three inputs each result field is taken from, and check that every action's
 * switch text decodes back to that action.
 */
#include "core/duskwatch_switches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace {

using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// MinutesToSeconds

struct MinutesCase {
  int32_t minutes;
  // nullopt means the product does not fit in int32_t.
  std::optional<int32_t> seconds;
};

void PrintTo(const MinutesCase& c, std::ostream* os) { *os << c.minutes; }

class MinutesToSecondsTest : public testing::TestWithParam<MinutesCase> {};

// The limits come from INT32_MAX = 2147483647: 35791394 × 60 = 2147483640 fits, while 35791395 ×
// 60 = 2147483700 does not. On the negative side, −35791395 × 60 = −2147483700 falls below
// INT32_MIN = −2147483648, so both ends overflow one minute past the same magnitude.
TEST_P(MinutesToSecondsTest, MultipliesBySixtyWithOverflowCheck) {
  EXPECT_EQ(MinutesToSeconds(GetParam().minutes), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, MinutesToSecondsTest,
    testing::Values(MinutesCase{0, 0}, MinutesCase{1, 60}, MinutesCase{30, 1800},
                    MinutesCase{120, 7200}, MinutesCase{-5, -300},
                    MinutesCase{35791394, 2147483640}, MinutesCase{35791395, std::nullopt},
                    MinutesCase{-35791394, -2147483640}, MinutesCase{-35791395, std::nullopt},
                    MinutesCase{INT32_MAX, std::nullopt}, MinutesCase{INT32_MIN, std::nullopt}));

// ---------------------------------------------------------------------------------------
// DecodeCommandLine, over the split command line as the Windows entry sees it. ASCII
// lower-casing stands in for CharLowerBuffA; the cases use ASCII only.

std::string AsciiLower(std::string text) {
  // The text is taken by value and only the copy is rewritten, so DecodeLine can still pass the
  // unlowered option separately. Bytes outside 'A' to 'Z' pass through unchanged.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

CommandLineRequest DecodeLine(const std::string& commandLine) {
  const Args args = SplitCommandLine(commandLine);
  // ParamStr returns "" for a missing index, so "dw.exe" alone decodes from three empty strings,
  // which is tray mode.
  const std::string arg1 = ParamStr(args, 1);
  const std::string arg2 = ParamStr(args, 2);
  // The raw option goes in third place because the wake-up minutes are read from it, not from the
  // lower-cased copy. The minutes tests below rely on that.
  return DecodeCommandLine(AsciiLower(arg1), AsciiLower(arg2), arg2);
}

struct DecodeCase {
  const char* name;
  std::string commandLine;
  // nullopt means no action was recognised, so the program runs in tray mode.
  std::optional<PowerAction> action;  // nothing: tray mode
  bool force;
  bool wakeUp;
  // Stays 0 when there is no wake-up and when the minutes overflow.
  int32_t wakeUpSeconds;
  bool overflow;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeCommandLineTest : public testing::TestWithParam<DecodeCase> {};

// wakeUpMinutes is not compared here. The direct DecodeCommandLine tests below cover it.
TEST_P(DecodeCommandLineTest, DecidesFromTheFirstTwoArguments) {
  const DecodeCase& c = GetParam();
  const CommandLineRequest r = DecodeLine(c.commandLine);
  EXPECT_EQ(r.action, c.action);
  EXPECT_EQ(r.force, c.force);
  EXPECT_EQ(r.wakeUp, c.wakeUp);
  EXPECT_EQ(r.wakeUpSeconds, c.wakeUpSeconds);
  EXPECT_EQ(r.overflow, c.overflow);
}

using A = PowerAction;
// A default-constructed optional, so it is the empty value that stands for tray mode.
constexpr std::optional<PowerAction> kTrayMode;

// The rows show that the lower-cased first argument must equal a switch exactly; "/shut",
// "/shutdown:", "-shutdown" and "/?" all fall back to tray mode. "/terminate" counts only as the
// second argument and forces only shutdown, logoff, poweroff and reboot. For suspend and
// hibernate, a non-empty option that does not parse ("abc", "30 ", "/terminate", values beyond 32
// bits) gives 120 minutes, which is 7200 seconds. Minutes that parse but overflow when multiplied
// by 60 set overflow and leave the seconds at 0.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DecodeCommandLineTest,
    testing::Values(
        DecodeCase{"NoArgumentsIsTrayMode", "dw.exe", kTrayMode, false, false, 0, false},
        DecodeCase{"EmptyQuotedArgumentIsTrayMode", "dw.exe \"\"", kTrayMode, false, false, 0,
                   false},
        DecodeCase{"Shutdown", "dw.exe /shutdown", A::Shutdown, false, false, 0, false},
        DecodeCase{"Logoff", "dw.exe /logoff", A::Logoff, false, false, 0, false},
        DecodeCase{"Poweroff", "dw.exe /poweroff", A::Poweroff, false, false, 0, false},
        DecodeCase{"Reboot", "dw.exe /reboot", A::Reboot, false, false, 0, false},
        DecodeCase{"Lock", "dw.exe /lock", A::Lock, false, false, 0, false},
        DecodeCase{"LockInCapitals", "dw.exe /LOCK", A::Lock, false, false, 0, false},
        DecodeCase{"LockIgnoresTerminate", "dw.exe /lock /terminate", A::Lock, false, false, 0,
                   false},
        DecodeCase{"LockIgnoresMinutes", "dw.exe /lock 30", A::Lock, false, false, 0, false},
        DecodeCase{"ForcedRebootInCapitals", "dw.exe /REBOOT /TERMINATE", A::Reboot, true, false, 0,
                   false},
        DecodeCase{"ForcedLogoff", "dw.exe /logoff /terminate", A::Logoff, true, false, 0, false},
        DecodeCase{"ForcedPoweroff", "dw.exe /poweroff /Terminate", A::Poweroff, true, false, 0,
                   false},
        DecodeCase{"TerminateWithoutSlashIsNotForced", "dw.exe /reboot terminate", A::Reboot, false,
                   false, 0, false},
        DecodeCase{"TerminateWithMinusIsNotForced", "dw.exe /reboot -terminate", A::Reboot, false,
                   false, 0, false},
        DecodeCase{"TerminateWithTrailingTextIsNotForced", "dw.exe /reboot /terminate:", A::Reboot,
                   false, false, 0, false},
        DecodeCase{"QuotedTerminateIsForced", "dw.exe \"/reboot\" \"/terminate\"", A::Reboot, true,
                   false, 0, false},
        DecodeCase{"FurtherArgumentsChangeNothing", "dw.exe /shutdown /terminate x y z",
                   A::Shutdown, true, false, 0, false},
        DecodeCase{"TerminateInThirdPlaceIsIgnored", "dw.exe /shutdown x /terminate", A::Shutdown,
                   false, false, 0, false},
        DecodeCase{"TerminateFirstIsTrayMode", "dw.exe /terminate /shutdown", kTrayMode, false,
                   false, 0, false},
        DecodeCase{"SwitchWithTrailingColonIsTrayMode", "dw.exe /shutdown:", kTrayMode, false,
                   false, 0, false},
        DecodeCase{"SwitchWithMinusIsTrayMode", "dw.exe -shutdown", kTrayMode, false, false, 0,
                   false},
        DecodeCase{"SwitchWithoutSlashIsTrayMode", "dw.exe shutdown", kTrayMode, false, false, 0,
                   false},
        DecodeCase{"SwitchPrefixIsTrayMode", "dw.exe /shut", kTrayMode, false, false, 0, false},
        DecodeCase{"HelpQuestionIsTrayMode", "dw.exe /?", kTrayMode, false, false, 0, false},
        DecodeCase{"SuspendAloneHasNoWakeUp", "dw.exe /suspend", A::Suspend, false, false, 0,
                   false},
        DecodeCase{"HibernateAloneHasNoWakeUp", "dw.exe /hibernate", A::Hibernate, false, false, 0,
                   false},
        DecodeCase{"SuspendWithEmptyQuotedOptionHasNoWakeUp", "dw.exe /suspend \"\"", A::Suspend,
                   false, false, 0, false},
        DecodeCase{"SuspendThirty", "dw.exe /suspend 30", A::Suspend, false, true, 1800, false},
        DecodeCase{"HibernateOne", "dw.exe /hibernate 1", A::Hibernate, false, true, 60, false},
        DecodeCase{"SuspendInCapitals", "dw.exe /SUSPEND 30", A::Suspend, false, true, 1800, false},
        DecodeCase{"SuspendNeverForced", "dw.exe /suspend /terminate", A::Suspend, false, true,
                   7200, false},
        DecodeCase{"HibernateTerminateIs120Minutes", "dw.exe /hibernate /terminate", A::Hibernate,
                   false, true, 7200, false},
        DecodeCase{"SuspendLetters", "dw.exe /suspend abc", A::Suspend, false, true, 7200, false},
        DecodeCase{"SuspendNumberThenLetters", "dw.exe /suspend 12ab", A::Suspend, false, true,
                   7200, false},
        DecodeCase{"SuspendZero", "dw.exe /suspend 0", A::Suspend, false, true, 0, false},
        DecodeCase{"SuspendMinusFive", "dw.exe /suspend -5", A::Suspend, false, true, -300, false},
        DecodeCase{"SuspendHex", "dw.exe /suspend $1E", A::Suspend, false, true, 1800, false},
        DecodeCase{"SuspendQuotedLeadingBlanks", "dw.exe /suspend \"  30\"", A::Suspend, false,
                   true, 1800, false},
        DecodeCase{"SuspendQuotedTrailingBlankIs120Minutes", "dw.exe /suspend \"30 \"", A::Suspend,
                   false, true, 7200, false},
        DecodeCase{"SuspendLargestFittingMinutes", "dw.exe /suspend 35791394", A::Suspend, false,
                   true, 2147483640, false},
        DecodeCase{"SuspendOneMinuteMoreOverflows", "dw.exe /suspend 35791395", A::Suspend, false,
                   true, 0, true},
        DecodeCase{"HibernateLargestNegativeMinutes", "dw.exe /hibernate -35791394", A::Hibernate,
                   false, true, -2147483640, false},
        DecodeCase{"HibernateNegativeOverflows", "dw.exe /hibernate -35791395", A::Hibernate, false,
                   true, 0, true},
        DecodeCase{"SuspendMaxInt32Overflows", "dw.exe /suspend 2147483647", A::Suspend, false,
                   true, 0, true},
        DecodeCase{"SuspendBeyond32BitsIs120Minutes", "dw.exe /suspend 2147483648", A::Suspend,
                   false, true, 7200, false},
        DecodeCase{"SuspendFarBeyond32BitsIs120Minutes", "dw.exe /suspend 99999999999", A::Suspend,
                   false, true, 7200, false}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The lower-cased option "abc" would not parse and would fall back to 7200 seconds. The raw "30"
// gives 1800, which shows the raw copy is the one read.
TEST(DecodeCommandLineMinutesTest, MinutesComeFromTheRawOptionNotTheLowerCasedOne) {
  const CommandLineRequest r = DecodeCommandLine("/suspend", "abc", "30");
  EXPECT_TRUE(r.wakeUp);
  EXPECT_EQ(r.wakeUpMinutes, 30);
  EXPECT_EQ(r.wakeUpSeconds, 1800);
}

// The lower-cased "30" is ignored. Whether a wake-up exists is decided by the raw option being
// empty.
TEST(DecodeCommandLineMinutesTest, EmptyRawOptionMeansNoWakeUpWhateverTheLowerCopySays) {
  const CommandLineRequest r = DecodeCommandLine("/hibernate", "30", "");
  EXPECT_EQ(r.action, PowerAction::Hibernate);
  EXPECT_FALSE(r.wakeUp);
  EXPECT_EQ(r.wakeUpMinutes, 0);
}

// The seconds cannot be formed, but the requested minutes are kept so they can be shown back to
// the user.
TEST(DecodeCommandLineMinutesTest, OverflowKeepsTheMinutesForTheReport) {
  const CommandLineRequest r = DecodeCommandLine("/suspend", "35791395", "35791395");
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.wakeUpMinutes, 35791395);
}

TEST(DecodeCommandLineTest, SwitchIsComparedAsGivenSoUnloweredCapitalsDoNotMatch) {
  // The lower-casing is the caller's job (CharLowerBuffA); Decode compares byte for byte.
  EXPECT_EQ(DecodeCommandLine("/SHUTDOWN", "", "").action, kTrayMode);
  // Even with the lower-casing skipped, "/TERMINATE" must not set force.
  EXPECT_FALSE(DecodeCommandLine("/shutdown", "/TERMINATE", "/TERMINATE").force);
}

// ActionSwitch and DecodeCommandLine must agree for each of the seven actions listed, so adding a
// switch text that does not decode back fails here. The empty switch is checked separately to stay
// tray mode.
TEST(DecodeCommandLineTest, EverySwitchTextDecodesToItsAction) {
  for (A action :
       {A::Shutdown, A::Logoff, A::Poweroff, A::Reboot, A::Suspend, A::Hibernate, A::Lock}) {
    EXPECT_EQ(DecodeCommandLine(ActionSwitch(action), "", "").action, action)
        << ActionSwitch(action);
  }
  EXPECT_EQ(DecodeCommandLine("", "", "").action, kTrayMode);
}

}  // namespace
