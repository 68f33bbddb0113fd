/*
 * Tests the command-line splitter, the argument accessor and the 32-bit integer parser against
 * tables of cases. Each SplitCommandLine case is run through a parameterised suite that covers
 * blanks, control bytes, high bytes, quote pairing, backslashes and an embedded NUL. A second test
 * runs the EmptyArguments::Keep mode and derives the default mode's expectation from it. ParamStr
 * is checked for indices past the end, and TryParseInt32 and StrToIntDef share one table, so each
 * row checks both the success flag and the default-returning wrapper.
 */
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
  // Serves both as the printed parameter and as the generated test name, so each must be a unique
  // identifier made of letters, digits and underscores, as googletest requires.
  const char* name;
  std::string commandLine;
  Args expected;
};

// googletest calls this to show a failing parameter. Printing only the name keeps the raw tabs,
// newlines and high bytes of the command line out of the report.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsIntoArguments) {
  EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().expected);
}

// The lambda at the end names each instance after its name field, so a failure reads as, for
// example, Rules/SplitCommandLineTest.SplitsIntoArguments/QuotesGroupBlanks.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitCommandLineTest,
    testing::Values(
        SplitCase{"EmptyLine", "", {}}, SplitCase{"OnlyBlanks", "   \t  ", {}},
        SplitCase{"ProgramNameOnly", "Duskwatch.exe", {"Duskwatch.exe"}},
        SplitCase{"ProgramNameIsFirstToken",
                  "C:\\dw\\Duskwatch.exe /shutdown",
                  {"C:\\dw\\Duskwatch.exe", "/shutdown"}},
        SplitCase{"RunsOfBlanksSeparate", "  prog   /suspend    30  ", {"prog", "/suspend", "30"}},
        SplitCase{"ControlCharactersSeparate",
                  "prog\t/reboot\r\n/terminate\x01x\x1f y",
                  {"prog", "/reboot", "/terminate", "x", "y"}},
        SplitCase{"HighBytesAreNotSeparators",
                  "prog \xe9t\xe9 \x80\xff",
                  {"prog", "\xe9t\xe9", "\x80\xff"}},
        SplitCase{"QuotesGroupBlanks",
                  "prog \"C:\\Program Files\\x\" y",
                  {"prog", "C:\\Program Files\\x", "y"}},
        SplitCase{"QuotedProgramName",
                  "\"C:\\Program Files\\Duskwatch.exe\" /lock",
                  {"C:\\Program Files\\Duskwatch.exe", "/lock"}},
        SplitCase{"QuoteInTheMiddleOfAToken", "prog a\"b c\"d", {"prog", "ab cd"}},
        SplitCase{"AdjacentQuotedPartsJoin", "prog \"a\"\"b\" \"c\"d\"\"e", {"prog", "ab", "cde"}},
        SplitCase{"QuotesKeepControlCharacters", "prog \"a\tb\nc\"", {"prog", "a\tb\nc"}},
        SplitCase{"QuotedBlanksOnlyAreAnArgument", "prog \"  \" x", {"prog", "  ", "x"}},
        SplitCase{"EmptyQuotedArgumentIsDropped", "prog \"\" /shutdown", {"prog", "/shutdown"}},
        SplitCase{"SeveralEmptyQuotedArgumentsAreDropped",
                  "prog \"\" \"\"\"\" \"\" COM2",
                  {"prog", "COM2"}},
        SplitCase{"EmptyQuotedSecondArgumentIsDropped", "prog COM1 \"\"", {"prog", "COM1"}},
        SplitCase{"LoneQuoteAtTheEndIsDropped", "prog x \"", {"prog", "x"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b  c", {"prog", "a b  c"}},
        SplitCase{"UnclosedQuoteAfterText", "prog ab\"c d", {"prog", "abc d"}},
        SplitCase{"ThreeQuotesOpenAGroup", "prog \"\"\" x", {"prog", " x"}},
        SplitCase{"BackslashesAreLiteral", "prog a\\\\b c\\ \\", {"prog", "a\\\\b", "c\\", "\\"}},
        SplitCase{"BackslashDoesNotEscapeAQuote", "prog \"a\\\" b\" c", {"prog", "a\\", "b c"}},
        SplitCase{"TrailingBackslashBeforeClosingQuote",
                  "prog \"C:\\dir\\\" next",
                  {"prog", "C:\\dir\\", "next"}},
        SplitCase{"TextEndsAtNul", std::string("prog a\0b c", 10), {"prog", "a"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// lineprobe keeps the arguments that are empty once their quotes are gone, so that an empty
// option value is seen as one; everything else splits as above.
TEST(SplitCommandLineKeepingEmpty, KeepsEmptyArgumentsInTheirPlace) {
  const struct {
    std::string commandLine;
    Args expected;
  } cases[] = {
      {"prog \"\" COM2", {"prog", "", "COM2"}},
      {"prog --expect \"\" COM2 \"\"", {"prog", "--expect", "", "COM2", ""}},
      {"prog \"\"\"\" x", {"prog", "", "x"}},
      {"prog x \"", {"prog", "x", ""}},
      {"prog a\"b c\"d  \"  \"", {"prog", "ab cd", "  "}},
      {"  prog   x  ", {"prog", "x"}},
      {"", {}},
  };
  // Each line is checked twice. The default-mode expectation is the kept list with its empty
  // strings removed, so {"prog", "", "COM2"} becomes {"prog", "COM2"}. The two modes must
  // therefore split tokens identically and differ only in whether empty ones remain.
  for (const auto& c : cases) {
    // The loop is not parameterised, so the command line is streamed with the assertion to tell
    // which row failed.
    EXPECT_EQ(SplitCommandLine(c.commandLine, EmptyArguments::Keep), c.expected) << c.commandLine;
    // Without asking, the empty ones are dropped as before.
    Args dropped;
    for (const auto& a : c.expected) {
      if (!a.empty()) dropped.push_back(a);
    }
    EXPECT_EQ(SplitCommandLine(c.commandLine), dropped) << c.commandLine;
  }
}

// Index 0 is the program name. Any index at or past the end, including every index into an empty
// vector, yields an empty string rather than failing.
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
  // nullopt marks a row that must not convert. kFails below gives that a readable name in the
  // table.
  std::optional<int32_t> expected;  // nothing: does not convert
};

// Quotes around the text make leading and trailing spaces visible in a failure message, since rows
// such as "30 " and "  30" differ only there.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TryParseInt32Test : public testing::TestWithParam<ParseCase> {};

TEST_P(TryParseInt32Test, ConvertsLikeVal) {
  const ParseCase& c = GetParam();
  // 4242 is a sentinel. A failed parse that still writes its output parameter would change it, and
  // the failure branch checks that it did not.
  int32_t value = 4242;
  const bool converted = TryParseInt32(c.text, value);
  // ASSERT rather than EXPECT, so a wrong success flag ends the case before value is compared
  // against an expectation that does not apply.
  ASSERT_EQ(converted, c.expected.has_value());
  if (c.expected) {
    EXPECT_EQ(value, *c.expected);
    // The default 120 appears nowhere among the table's expected values, so a fallback to the
    // default can never pass for a real conversion.
    EXPECT_EQ(StrToIntDef(c.text, 120), *c.expected);
  } else {
    EXPECT_EQ(value, 4242) << "value must be left untouched on failure";
    EXPECT_EQ(StrToIntDef(c.text, 120), 120);
  }
}

constexpr std::optional<int32_t> kFails = std::nullopt;

// The rows pin the range rules. "$7FFFFFFF" converts but "$80000000" fails, while "-$80000000"
// gives INT32_MIN, so a magnitude of 2^31 is accepted only with a minus sign; the decimal rows
// match this. Leading zeros never count toward overflow ("0000000000002147483647"). A hex prefix
// must follow the sign directly, at least one digit must follow it, and nothing may follow the
// digits, not even a blank or a NUL.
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
        ParseCase{"x1F", 31}, ParseCase{"X1F", 31}, ParseCase{"-$1F", -31}, ParseCase{"+0x10", 16},
        ParseCase{" -x10", -16}, ParseCase{"$0", 0}, ParseCase{"$7FFFFFFF", 2147483647},
        ParseCase{"0x9a", 154}, ParseCase{"$A0", 160}, ParseCase{"$80000000", kFails},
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
        ParseCase{"\t30", kFails}, ParseCase{"\n30", kFails},
        ParseCase{"\xa0"
                  "30",
                  kFails}));

}  // namespace
