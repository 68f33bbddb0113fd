#include "core/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------------------
// SplitCommandLine

struct SplitCase {
  const char* name;
  std::string commandLine;
  Args expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsIntoArguments) {
  EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    testing::Values(
        SplitCase{"EmptyLine", "", {}},
        SplitCase{"OnlyBlanks", "   \t  ", {}},
        SplitCase{"ProgramNameOnly", "Duskwatch.exe", {"Duskwatch.exe"}},
        SplitCase{"ProgramNameIsFirstToken", "C:\\dw\\Duskwatch.exe /shutdown",
                  {"C:\\dw\\Duskwatch.exe", "/shutdown"}},
        SplitCase{"RunsOfBlanksSeparate", "  prog   /suspend    30  ",
                  {"prog", "/suspend", "30"}},
        SplitCase{"ControlCharactersSeparate", "prog\t/reboot\r\n/terminate\x01x\x1f y",
                  {"prog", "/reboot", "/terminate", "x", "y"}},
        SplitCase{"HighBytesAreNotSeparators", "prog \xe9t\xe9 \x80\xff",
                  {"prog", "\xe9t\xe9", "\x80\xff"}},
        SplitCase{"QuotesGroupBlanks", "prog \"C:\\Program Files\\x\" y",
                  {"prog", "C:\\Program Files\\x", "y"}},
        SplitCase{"QuotedProgramName", "\"C:\\Program Files\\Duskwatch.exe\" /lock",
                  {"C:\\Program Files\\Duskwatch.exe", "/lock"}},
        SplitCase{"QuoteInTheMiddleOfAToken", "prog a\"b c\"d", {"prog", "ab cd"}},
        SplitCase{"AdjacentQuotedPartsJoin", "prog \"a\"\"b\" \"c\"d\"\"e",
                  {"prog", "ab", "cde"}},
        SplitCase{"QuotesKeepControlCharacters", "prog \"a\tb\nc\"", {"prog", "a\tb\nc"}},
        SplitCase{"QuotedBlanksOnlyAreAnArgument", "prog \"  \" x", {"prog", "  ", "x"}},
        SplitCase{"EmptyQuotedArgumentIsDropped", "prog \"\" /shutdown", {"prog", "/shutdown"}},
        SplitCase{"SeveralEmptyQuotedArgumentsAreDropped", "prog \"\" \"\"\"\" \"\" COM2",
                  {"prog", "COM2"}},
        SplitCase{"EmptyQuotedSecondArgumentIsDropped", "prog COM1 \"\"", {"prog", "COM1"}},
        SplitCase{"LoneQuoteAtTheEndIsDropped", "prog x \"", {"prog", "x"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b  c", {"prog", "a b  c"}},
        SplitCase{"UnclosedQuoteAfterText", "prog ab\"c d", {"prog", "abc d"}},
        SplitCase{"ThreeQuotesOpenAGroup", "prog \"\"\" x", {"prog", " x"}},
        SplitCase{"BackslashesAreLiteral", "prog a\\\\b c\\ \\", {"prog", "a\\\\b", "c\\", "\\"}},
        SplitCase{"BackslashDoesNotEscapeAQuote", "prog \"a\\\" b\" c",
                  {"prog", "a\\", "b c"}},
        SplitCase{"TrailingBackslashBeforeClosingQuote", "prog \"C:\\dir\\\" next",
                  {"prog", "C:\\dir\\", "next"}},
        SplitCase{"TextEndsAtNul", std::string("prog a\0b c", 10), {"prog", "a"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(ParamStrTest, MissingArgumentReadsAsEmpty) {
  const Args args = {"prog", "/suspend"};
  EXPECT_EQ(ParamStr(args, 0), "prog");
  EXPECT_EQ(ParamStr(args, 1), "/suspend");
  EXPECT_EQ(ParamStr(args, 2), "");
  EXPECT_EQ(ParamStr(Args{}, 0), "");
  EXPECT_EQ(ParamStr(Args{}, 1), "");
}

// ---------------------------------------------------------------------------------------
// TryParseInt32 / StrToIntDef

struct ParseCase {
  std::string text;
  std::optional<int32_t> expected;  // nothing: does not convert
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TryParseInt32Test : public testing::TestWithParam<ParseCase> {};

TEST_P(TryParseInt32Test, ConvertsLikeVal) {
  const ParseCase& c = GetParam();
  int32_t value = 4242;
  const bool converted = TryParseInt32(c.text, value);
  ASSERT_EQ(converted, c.expected.has_value());
  if (c.expected) {
    EXPECT_EQ(value, *c.expected);
    EXPECT_EQ(StrToIntDef(c.text, 120), *c.expected);
  } else {
    EXPECT_EQ(value, 4242) << "value must be left untouched on failure";
    EXPECT_EQ(StrToIntDef(c.text, 120), 120);
  }
}

constexpr std::optional<int32_t> kFails = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, TryParseInt32Test,
    testing::Values(
        // Decimal.
        ParseCase{"30", 30}, ParseCase{"0", 0}, ParseCase{"-0", 0}, ParseCase{"007", 7},
        ParseCase{"  30", 30}, ParseCase{"+5", 5}, ParseCase{"-5", -5}, ParseCase{" -5", -5},
        ParseCase{"2147483647", 2147483647}, ParseCase{"2147483648", kFails},
        ParseCase{"-2147483648", INT32_MIN}, ParseCase{"-2147483649", kFails},
        ParseCase{"4294967296", kFails}, ParseCase{"99999999999999999999", kFails},
        ParseCase{"0000000000002147483647", 2147483647},
        // Hexadecimal, every prefix in either case.
        ParseCase{"$1F", 31}, ParseCase{"$1f", 31}, ParseCase{"0x1f", 31}, ParseCase{"0X1F", 31},
        ParseCase{"x1F", 31}, ParseCase{"X1F", 31}, ParseCase{"-$1F", -31},
        ParseCase{"+0x10", 16}, ParseCase{" -x10", -16}, ParseCase{"$0", 0},
        ParseCase{"$7FFFFFFF", 2147483647}, ParseCase{"$80000000", kFails},
        ParseCase{"-$80000000", INT32_MIN}, ParseCase{"-$80000001", kFails},
        ParseCase{"$FFFFFFFF", kFails}, ParseCase{"$100000000", kFails},
        ParseCase{"$00000000001", 1}, ParseCase{"$1G", kFails}, ParseCase{"0x", kFails},
        ParseCase{"$", kFails}, ParseCase{"x", kFails}, ParseCase{"X", kFails},
        ParseCase{"0xx1", kFails}, ParseCase{"$-1", kFails}, ParseCase{"$ 1", kFails},
        ParseCase{"00x1", kFails}, ParseCase{"1x1", kFails}, ParseCase{"#1F", kFails},
        // Not numbers, or something after the digits.
        ParseCase{"", kFails}, ParseCase{" ", kFails}, ParseCase{"-", kFails},
        ParseCase{"+", kFails}, ParseCase{"12ab", kFails}, ParseCase{"abc", kFails},
        ParseCase{"30 ", kFails}, ParseCase{"3 0", kFails}, ParseCase{"- 5", kFails},
        ParseCase{"--5", kFails}, ParseCase{"+-5", kFails}, ParseCase{"/terminate", kFails},
        ParseCase{"1.5", kFails}, ParseCase{"1e3", kFails},
        ParseCase{std::string("30\0", 3), kFails},
        // Only spaces are skipped, as Val does: no tabs or other control characters.
        ParseCase{"\t30", kFails}, ParseCase{"\n30", kFails}, ParseCase{"\xa0" "30", kFails}));

// ---------------------------------------------------------------------------------------
// MinutesToSeconds

struct MinutesCase {
  int32_t minutes;
  std::optional<int32_t> seconds;
};

void PrintTo(const MinutesCase& c, std::ostream* os) { *os << c.minutes; }

class MinutesToSecondsTest : public testing::TestWithParam<MinutesCase> {};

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
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

CommandLineRequest DecodeLine(const std::string& commandLine) {
  const Args args = SplitCommandLine(commandLine);
  const std::string arg1 = ParamStr(args, 1);
  const std::string arg2 = ParamStr(args, 2);
  return DecodeCommandLine(AsciiLower(arg1), AsciiLower(arg2), arg2);
}

struct DecodeCase {
  const char* name;
  std::string commandLine;
  std::optional<PowerAction> action;  // nothing: tray mode
  bool force;
  bool wakeUp;
  int32_t wakeUpSeconds;
  bool overflow;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeCommandLineTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCommandLineTest, DecidesLikePart21) {
  const DecodeCase& c = GetParam();
  const CommandLineRequest r = DecodeLine(c.commandLine);
  EXPECT_EQ(r.action, c.action);
  EXPECT_EQ(r.force, c.force);
  EXPECT_EQ(r.wakeUp, c.wakeUp);
  EXPECT_EQ(r.wakeUpSeconds, c.wakeUpSeconds);
  EXPECT_EQ(r.overflow, c.overflow);
}

using A = PowerAction;
constexpr std::optional<PowerAction> kTrayMode;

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
        DecodeCase{"ForcedRebootInCapitals", "dw.exe /REBOOT /TERMINATE", A::Reboot, true,
                   false, 0, false},
        DecodeCase{"ForcedLogoff", "dw.exe /logoff /terminate", A::Logoff, true, false, 0,
                   false},
        DecodeCase{"ForcedPoweroff", "dw.exe /poweroff /Terminate", A::Poweroff, true, false, 0,
                   false},
        DecodeCase{"TerminateWithoutSlashIsNotForced", "dw.exe /reboot terminate", A::Reboot,
                   false, false, 0, false},
        DecodeCase{"TerminateWithMinusIsNotForced", "dw.exe /reboot -terminate", A::Reboot,
                   false, false, 0, false},
        DecodeCase{"TerminateWithTrailingTextIsNotForced", "dw.exe /reboot /terminate:",
                   A::Reboot, false, false, 0, false},
        DecodeCase{"QuotedTerminateIsForced", "dw.exe \"/reboot\" \"/terminate\"", A::Reboot,
                   true, false, 0, false},
        DecodeCase{"FurtherArgumentsChangeNothing", "dw.exe /shutdown /terminate x y z",
                   A::Shutdown, true, false, 0, false},
        DecodeCase{"TerminateInThirdPlaceIsIgnored", "dw.exe /shutdown x /terminate",
                   A::Shutdown, false, false, 0, false},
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
        DecodeCase{"HibernateAloneHasNoWakeUp", "dw.exe /hibernate", A::Hibernate, false, false,
                   0, false},
        DecodeCase{"SuspendWithEmptyQuotedOptionHasNoWakeUp", "dw.exe /suspend \"\"",
                   A::Suspend, false, false, 0, false},
        DecodeCase{"SuspendThirty", "dw.exe /suspend 30", A::Suspend, false, true, 1800, false},
        DecodeCase{"HibernateOne", "dw.exe /hibernate 1", A::Hibernate, false, true, 60, false},
        DecodeCase{"SuspendInCapitals", "dw.exe /SUSPEND 30", A::Suspend, false, true, 1800,
                   false},
        DecodeCase{"SuspendNeverForced", "dw.exe /suspend /terminate", A::Suspend, false, true,
                   7200, false},
        DecodeCase{"HibernateTerminateIs120Minutes", "dw.exe /hibernate /terminate",
                   A::Hibernate, false, true, 7200, false},
        DecodeCase{"SuspendLetters", "dw.exe /suspend abc", A::Suspend, false, true, 7200,
                   false},
        DecodeCase{"SuspendNumberThenLetters", "dw.exe /suspend 12ab", A::Suspend, false, true,
                   7200, false},
        DecodeCase{"SuspendZero", "dw.exe /suspend 0", A::Suspend, false, true, 0, false},
        DecodeCase{"SuspendMinusFive", "dw.exe /suspend -5", A::Suspend, false, true, -300,
                   false},
        DecodeCase{"SuspendHex", "dw.exe /suspend $1E", A::Suspend, false, true, 1800, false},
        DecodeCase{"SuspendQuotedLeadingBlanks", "dw.exe /suspend \"  30\"", A::Suspend, false,
                   true, 1800, false},
        DecodeCase{"SuspendQuotedTrailingBlankIs120Minutes", "dw.exe /suspend \"30 \"",
                   A::Suspend, false, true, 7200, false},
        DecodeCase{"SuspendLargestFittingMinutes", "dw.exe /suspend 35791394", A::Suspend,
                   false, true, 2147483640, false},
        DecodeCase{"SuspendOneMinuteMoreOverflows", "dw.exe /suspend 35791395", A::Suspend,
                   false, true, 0, true},
        DecodeCase{"HibernateLargestNegativeMinutes", "dw.exe /hibernate -35791394",
                   A::Hibernate, false, true, -2147483640, false},
        DecodeCase{"HibernateNegativeOverflows", "dw.exe /hibernate -35791395", A::Hibernate,
                   false, true, 0, true},
        DecodeCase{"SuspendMaxInt32Overflows", "dw.exe /suspend 2147483647", A::Suspend, false,
                   true, 0, true},
        DecodeCase{"SuspendBeyond32BitsIs120Minutes", "dw.exe /suspend 2147483648", A::Suspend,
                   false, true, 7200, false},
        DecodeCase{"SuspendFarBeyond32BitsIs120Minutes", "dw.exe /suspend 99999999999",
                   A::Suspend, false, true, 7200, false}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(DecodeCommandLineMinutesTest, MinutesComeFromTheRawOptionNotTheLowerCasedOne) {
  const CommandLineRequest r = DecodeCommandLine("/suspend", "abc", "30");
  EXPECT_TRUE(r.wakeUp);
  EXPECT_EQ(r.wakeUpMinutes, 30);
  EXPECT_EQ(r.wakeUpSeconds, 1800);
}

TEST(DecodeCommandLineMinutesTest, EmptyRawOptionMeansNoWakeUpWhateverTheLowerCopySays) {
  const CommandLineRequest r = DecodeCommandLine("/hibernate", "30", "");
  EXPECT_EQ(r.action, PowerAction::Hibernate);
  EXPECT_FALSE(r.wakeUp);
  EXPECT_EQ(r.wakeUpMinutes, 0);
}

TEST(DecodeCommandLineMinutesTest, OverflowKeepsTheMinutesForTheReport) {
  const CommandLineRequest r = DecodeCommandLine("/suspend", "35791395", "35791395");
  EXPECT_TRUE(r.overflow);
  EXPECT_EQ(r.wakeUpMinutes, 35791395);
}

TEST(DecodeCommandLineTest, SwitchIsComparedAsGivenSoUnloweredCapitalsDoNotMatch) {
  // The lower-casing is the caller's job (CharLowerBuffA); Decode compares byte for byte.
  EXPECT_EQ(DecodeCommandLine("/SHUTDOWN", "", "").action, kTrayMode);
  EXPECT_FALSE(DecodeCommandLine("/shutdown", "/TERMINATE", "/TERMINATE").force);
}

TEST(DecodeCommandLineTest, EverySwitchTextDecodesToItsAction) {
  for (A action : {A::Shutdown, A::Logoff, A::Poweroff, A::Reboot, A::Suspend, A::Hibernate,
                   A::Lock}) {
    EXPECT_EQ(DecodeCommandLine(ActionSwitch(action), "", "").action, action)
        << ActionSwitch(action);
  }
  EXPECT_EQ(DecodeCommandLine("", "", "").action, kTrayMode);
}

}  // namespace
