/*
 * Tests how a command line is sorted into a script command, one of the seven power switches, or
 * tray mode, and how each script word's arguments are read: minutes for /in, H:MM for /at, a scope
 * for /check, and /quiet anywhere after the word. Decide copies the program entry's order: the
 * lower-cased arguments go to DecodeScriptCommand first, and the switch decoder runs only when no
 * script word is found. The table rows are built by small helpers, one per mode, that fill in the
 * fields the test ignores for that mode. SecondsUntilTimeOfDay is checked separately as a count to
 * the next occurrence of a clock time.
 */
#include "core/script_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/duskwatch_switches.h"

namespace {

// ASCII lower-casing stands in for CharLowerBuffA; the cases use ASCII only.
std::vector<std::string> LowerArgs(const std::string& commandLine) {
  // Element 0 is the program path, as the "dw.exe" at the start of every case line shows, so the
  // first real argument is at index 1.
  std::vector<std::string> args = SplitCommandLine(commandLine);
  for (std::string& arg : args) {
    for (char& c : arg) {
      // Only A to Z are changed, and all other bytes pass through untouched.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return args;
}

// How the program entry decides on a command line: a script word first, then the seven
// switches, and tray mode for anything else.
struct Decision {
  std::optional<ScriptCommand> script;
  std::optional<PowerAction> action;
};

Decision Decide(const std::string& commandLine) {
  const std::vector<std::string> args = LowerArgs(commandLine);
  Decision decision;
  // The lower-cased arguments are what make /IN, /Abort and /QUIET match.
  decision.script = DecodeScriptCommand(args);
  if (!decision.script) {
    // The unlowered split supplies the third value to DecodeCommandLine, so that argument keeps
    // its original case, while the first two come from the lower-cased list.
    const std::vector<std::string> raw = SplitCommandLine(commandLine);
    decision.action =
        DecodeCommandLine(ParamStr(args, 1), ParamStr(args, 2), ParamStr(raw, 2)).action;
  }
  return decision;
}

enum class Mode { Tray, Switch, Script };

// Which fields matter depends on mode. action is read only for Switch. verb, quiet and usageError
// are read only for Script. minutes, hour, minute and scope are read only for a Script row without
// a usage error.
struct DecisionCase {
  const char* name;
  std::string commandLine;
  Mode mode;
  std::optional<PowerAction> action;  // Switch
  ScriptVerb verb;                    // Script
  int minutes;
  int hour, minute;
  CheckScope scope;
  bool quiet;
  bool usageError;
};

// Shows the row's name in gtest's failure output instead of the struct's bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class FirstArgumentTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(FirstArgumentTest, DecidesBetweenScriptWordSwitchAndTrayMode) {
  const DecisionCase& c = GetParam();
  const Decision d = Decide(c.commandLine);
  // Tray and Switch rows return once checked; Script rows go on to the checks below the switch.
  switch (c.mode) {
    case Mode::Tray:
      EXPECT_FALSE(d.script.has_value());
      EXPECT_FALSE(d.action.has_value());
      return;
    case Mode::Switch:
      EXPECT_FALSE(d.script.has_value());
      EXPECT_EQ(d.action, c.action);
      return;
    case Mode::Script:
      break;
  }
  ASSERT_TRUE(d.script.has_value());
  const ScriptCommand& s = *d.script;
  EXPECT_EQ(s.verb, c.verb);
  EXPECT_EQ(s.quiet, c.quiet);
  // A usage error is a non-empty message, and streaming it shows what the parser objected to.
  EXPECT_EQ(!s.usageError.empty(), c.usageError) << s.usageError;
  // After a usage error, the numeric fields hold nothing meaningful and are not compared.
  if (c.usageError) return;
  EXPECT_EQ(s.minutes, c.minutes);
  EXPECT_EQ(s.hour, c.hour);
  EXPECT_EQ(s.minute, c.minute);
  EXPECT_EQ(s.scope, c.scope);
}

using A = PowerAction;
using V = ScriptVerb;
using S = CheckScope;
constexpr auto kNone = std::nullopt;

// Tray and Switch fill the script fields with placeholders that the test never reads for those
// modes.
DecisionCase Tray(const char* name, const char* line) {
  return {name, line, Mode::Tray, kNone, V::Status, 0, 0, 0, S::All, false, false};
}
DecisionCase Switch(const char* name, const char* line, A action) {
  return {name, line, Mode::Switch, action, V::Status, 0, 0, 0, S::All, false, false};
}
// Later parameters default, so a row gives only the values its word uses, in the order minutes,
// hour, minute, scope, quiet.
DecisionCase Script(const char* name, const char* line, V verb, int minutes = 0, int hour = 0,
                    int minute = 0, S scope = S::All, bool quiet = false) {
  return {name, line, Mode::Script, kNone, verb, minutes, hour, minute, scope, quiet, false};
}
DecisionCase Usage(const char* name, const char* line, V verb, bool quiet = false) {
  return {name, line, Mode::Script, kNone, verb, 0, 0, 0, S::All, quiet, true};
}

// The /in rows accept 1 to 10080 minutes with up to six digits, leading zeros included, so 010080
// is accepted but 0000015 is rejected. The /at rows take a one- or two-digit hour from 0 to 23 and
// exactly two minute digits. Extra words after /abort or /status are ignored, while an unknown
// option after /check is an error.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstArgumentTest,
    testing::Values(
        // The seven switches and tray mode stay as they were.
        Tray("NoArguments", "dw.exe"), Switch("Shutdown", "dw.exe /shutdown", A::Shutdown),
        Switch("Logoff", "dw.exe /logoff /terminate", A::Logoff),
        Switch("Poweroff", "dw.exe /POWEROFF", A::Poweroff),
        Switch("Reboot", "dw.exe /reboot", A::Reboot),
        Switch("Suspend", "dw.exe /suspend 5", A::Suspend),
        Switch("Hibernate", "dw.exe /hibernate", A::Hibernate),
        Switch("Lock", "dw.exe /lock", A::Lock),
        Switch("SuspendWithQuietIsStillTheSwitch", "dw.exe /suspend /quiet", A::Suspend),
        Tray("UnknownWord", "dw.exe /frobnicate"), Tray("HelpQuestion", "dw.exe /?"),
        Tray("QuietAlone", "dw.exe /quiet"), Tray("WordPrefix", "dw.exe /stat"),
        Tray("WordWithColon", "dw.exe /status:"), Tray("WordWithMinus", "dw.exe -status"),
        Tray("WordWithoutSlash", "dw.exe abort"), Tray("WordInSecondPlace", "dw.exe x /abort"),
        Tray("CheckWithSuffix", "dw.exe /checks"),
        // /in
        Script("InFifteen", "dw.exe /in 15", V::In, 15),
        Script("InCapitals", "dw.exe /IN 15", V::In, 15), Script("InOne", "dw.exe /in 1", V::In, 1),
        Script("InOneWeek", "dw.exe /in 10080", V::In, 10080),
        Script("InLeadingZeros", "dw.exe /in 007", V::In, 7),
        Script("InSixDigits", "dw.exe /in 010080", V::In, 10080),
        Script("InQuiet", "dw.exe /in 5 /quiet", V::In, 5, 0, 0, S::All, true),
        Usage("InMissing", "dw.exe /in", V::In), Usage("InZero", "dw.exe /in 0", V::In),
        Usage("InOverAWeek", "dw.exe /in 10081", V::In),
        Usage("InNegative", "dw.exe /in -5", V::In), Usage("InLetters", "dw.exe /in ten", V::In),
        Usage("InTrailingText", "dw.exe /in 5m", V::In), Usage("InHex", "dw.exe /in $1E", V::In),
        Usage("InQuotedBlanks", "dw.exe /in \" 5\"", V::In),
        Usage("InHuge", "dw.exe /in 99999999999", V::In),
        Usage("InSevenDigits", "dw.exe /in 0000015", V::In),
        // 2^32 + 15: a count that wrapped at 32 bits would read 15.
        Usage("InWrapsToFifteen", "dw.exe /in 4294967311", V::In),
        Usage("InQuietIsNoValue", "dw.exe /in /quiet 5", V::In, true),
        // /at
        Script("AtEvening", "dw.exe /at 23:30", V::At, 0, 23, 30),
        Script("AtOneDigitHour", "dw.exe /AT 7:05", V::At, 0, 7, 5),
        Script("AtMidnight", "dw.exe /at 00:00", V::At, 0, 0, 0),
        Script("AtLastMinute", "dw.exe /at 23:59", V::At, 0, 23, 59),
        Script("AtQuiet", "dw.exe /at 6:00 /QUIET", V::At, 0, 6, 0, S::All, true),
        Usage("AtMissing", "dw.exe /at", V::At), Usage("AtHour24", "dw.exe /at 24:00", V::At),
        Usage("AtMinute60", "dw.exe /at 12:60", V::At),
        Usage("AtOneDigitMinute", "dw.exe /at 7:5", V::At),
        Usage("AtSeconds", "dw.exe /at 07:05:00", V::At),
        Usage("AtNoColon", "dw.exe /at 0705", V::At),
        Usage("AtTwelveHour", "dw.exe /at 7:05pm", V::At), Usage("AtDot", "dw.exe /at 7.05", V::At),
        Usage("AtEmptyHour", "dw.exe /at :05", V::At),
        Usage("AtThreeDigitHour", "dw.exe /at 007:05", V::At),
        Usage("AtLetterInMinutes", "dw.exe /at 7:0a", V::At),
        // /abort and /status take nothing but /quiet; anything else after them is ignored.
        Script("Abort", "dw.exe /abort", V::Abort),
        Script("AbortCapitals", "dw.exe /Abort", V::Abort),
        Script("AbortQuiet", "dw.exe /abort /quiet", V::Abort, 0, 0, 0, S::All, true),
        Script("AbortIgnoresMore", "dw.exe /abort now", V::Abort),
        Script("Status", "dw.exe /status", V::Status),
        Script("StatusQuietLater", "dw.exe /status x /quiet", V::Status, 0, 0, 0, S::All, true),
        // /check
        Script("Check", "dw.exe /check", V::Check),
        Script("CheckSuspend", "dw.exe /check /SUSPEND", V::Check, 0, 0, 0, S::Suspend),
        Script("CheckHibernate", "dw.exe /check /hibernate", V::Check, 0, 0, 0, S::Hibernate),
        Script("CheckQuiet", "dw.exe /check /quiet", V::Check, 0, 0, 0, S::All, true),
        Script("CheckSuspendQuiet", "dw.exe /check /suspend /quiet", V::Check, 0, 0, 0, S::Suspend,
               true),
        Usage("CheckUnknownOption", "dw.exe /check /reboot", V::Check)),
    [](const testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// now is a second of the day from 0 to 86399, and seconds is the expected wait.
struct UntilCase {
  int now;  // second of the day
  uint16_t hour, minute;
  int seconds;
};

class SecondsUntilTimeOfDayTest : public testing::TestWithParam<UntilCase> {};

// Counts to the next such time strictly after now: at exactly 12:00, the wait for 12:00 is a full
// day of 86400 seconds.
TEST_P(SecondsUntilTimeOfDayTest, CountsToTheNextSuchTimeOfDay) {
  const UntilCase& c = GetParam();
  EXPECT_EQ(SecondsUntilTimeOfDay(c.now, c.hour, c.minute), c.seconds);
}

// Converts a clock time to its second of the day. For example, At(22, 0) is 79200 and 23:30 is
// 84600, so the first row waits 5400 seconds, which is 90 minutes.
constexpr int At(int h, int m, int s = 0) { return (h * 60 + m) * 60 + s; }

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondsUntilTimeOfDayTest,
    testing::Values(UntilCase{At(22, 0), 23, 30, 90 * 60},             // later today
                    UntilCase{At(23, 50), 0, 10, 20 * 60},             // across midnight
                    UntilCase{At(23, 59, 59), 0, 0, 1},                // one second to midnight
                    UntilCase{At(12, 0), 12, 0, 24 * 60 * 60},         // exactly now: tomorrow
                    UntilCase{At(12, 0, 1), 12, 0, 24 * 60 * 60 - 1},  // just passed: tomorrow
                    UntilCase{At(11, 59, 59), 12, 0, 1}, UntilCase{0, 23, 59, At(23, 59)}));

}  // namespace
