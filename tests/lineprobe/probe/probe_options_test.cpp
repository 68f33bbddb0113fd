// lineprobe's option parser: which arguments are options, their values, and the errors.
#include "lineprobe/probe/probe_options.h"

#include "core/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One row of the success table: the arguments given and every field ParseProbeOptions must produce
// for them. Each row is parsed twice, once as argv and once rebuilt into a quoted command line and
// split again, so both paths must give the same result.
struct OptionCase {
  const char* name;
  Args args;
  ProbeAction action;
  // The plain arguments the parser hands back for the port and the text. They are only the
  // arguments that come after the options, or after "--".
  Args rest;  // what is left for the port and the text
  LineSettings line;
  // Expected listen.waitMs. Every row without --timeout expects 2000, so that is the value the
  // parser fills in by default.
  int waitMs;
  // Expected listen.answers. A row without --expect expects kUsualAnswers; any --expect replaces
  // that list instead of adding to it.
  Args answers;
  // Expected o.exitCode, set by --exit-code. The error table shows the flag is still reported when
  // parsing fails.
  bool exitCode;
};

// The answers the parser uses when no --expect is given. One --expect READY leaves only {"READY"},
// so neither of these entries survives it.
const Args kUsualAnswers{"***", "OK"};
// 7 data bits, even parity and one stop bit, at 9600 baud. This is what --format 7E1 or 7e1 gives:
// the speed stays at its default and only the three framing fields change.
constexpr LineSettings k7E1{9600, 7, LineParity::Even, LineStopBits::One};

// Each row must parse with an empty error. Options are read only until the first plain argument or
// "--". From there on every argument lands in rest unchanged, even ones like "--list" or "--baud",
// while the options before that point set line, waitMs, answers and exitCode. A repeated option
// keeps its last value, except --expect, which collects its values in order.
const OptionCase kCases[] = {
    // Without options the arguments are the port and the text, as they always were.
    {"NoArguments", {}, ProbeAction::Probe, {}, kDefaultLine, 2000, kUsualAnswers, false},
    {"PortAndText",
     {"COM3", "AT", "x"},
     ProbeAction::Probe,
     {"COM3", "AT", "x"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"OptionsAfterThePortArePlainArguments",
     {"COM3", "--baud", "19200"},
     ProbeAction::Probe,
     {"COM3", "--baud", "19200"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"TextThatLooksLikeAnOption",
     {"COM3", "--list"},
     ProbeAction::Probe,
     {"COM3", "--list"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"SingleDashIsAPort",
     {"-", "AT"},
     ProbeAction::Probe,
     {"-", "AT"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"DoubleDashEndsOptions",
     {"--", "--odd-device", "AT"},
     ProbeAction::Probe,
     {"--odd-device", "AT"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"DoubleDashAfterOptions",
     {"--baud", "115200", "--", "--list"},
     ProbeAction::Probe,
     {"--list"},
     {115200, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"DoubleDashAlone", {"--"}, ProbeAction::Probe, {}, kDefaultLine, 2000, kUsualAnswers, false},
    // Values, both spellings.
    {"BaudSeparateValue",
     {"--baud", "115200", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     {115200, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"BaudJoinedValue",
     {"--baud=250000", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     {250000, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"BaudLargest",
     {"--baud", "4294967295"},
     ProbeAction::Probe,
     {},
     {4294967295u, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"Format7E1",
     {"--format", "7E1", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     k7E1,
     2000,
     kUsualAnswers,
     false},
    {"FormatLowerCaseParity",
     {"--format=7e1"},
     ProbeAction::Probe,
     {},
     k7E1,
     2000,
     kUsualAnswers,
     false},
    {"FormatOneAndAHalfStopBits",
     {"--format", "5M1.5"},
     ProbeAction::Probe,
     {},
     {9600, 5, LineParity::Mark, LineStopBits::OneAndHalf},
     2000,
     kUsualAnswers,
     false},
    {"FormatTwoStopBitsSpace",
     {"--format", "6S2"},
     ProbeAction::Probe,
     {},
     {9600, 6, LineParity::Space, LineStopBits::Two},
     2000,
     kUsualAnswers,
     false},
    {"FormatOdd",
     {"--format", "8O1"},
     ProbeAction::Probe,
     {},
     {9600, 8, LineParity::Odd, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"LaterValueWins",
     {"--baud", "300", "--baud", "1200"},
     ProbeAction::Probe,
     {},
     {1200, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     false},
    {"Timeout",
     {"--timeout", "150", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     kDefaultLine,
     150,
     kUsualAnswers,
     false},
    {"TimeoutShortest",
     {"--timeout=1"},
     ProbeAction::Probe,
     {},
     kDefaultLine,
     1,
     kUsualAnswers,
     false},
    {"ExpectReplacesTheUsualAnswers",
     {"--expect", "READY", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     kDefaultLine,
     2000,
     {"READY"},
     false},
    {"ExpectRepeats",
     {"--expect", "A B", "--expect=ERROR", "--expect=--x"},
     ProbeAction::Probe,
     {},
     kDefaultLine,
     2000,
     {"A B", "ERROR", "--x"},
     false},
    {"ValueWithOneDash",
     {"--expect", "-x", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     kDefaultLine,
     2000,
     {"-x"},
     false},
    {"ExpectKeepsEqualsSignsAfterTheFirst",
     {"--expect=a=b"},
     ProbeAction::Probe,
     {},
     kDefaultLine,
     2000,
     {"a=b"},
     false},
    {"ExitCode",
     {"--exit-code", "COM3", "AT"},
     ProbeAction::Probe,
     {"COM3", "AT"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     true},
    // Actions that end the run without a port; the strongest wins whatever the order.
    {"List", {"--list"}, ProbeAction::List, {}, kDefaultLine, 2000, kUsualAnswers, false},
    {"Help", {"--help"}, ProbeAction::Help, {}, kDefaultLine, 2000, kUsualAnswers, false},
    {"Version", {"--version"}, ProbeAction::Version, {}, kDefaultLine, 2000, kUsualAnswers, false},
    {"HelpBeatsListAndVersion",
     {"--list", "--version", "--help"},
     ProbeAction::Help,
     {},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"HelpBeatsVersionBeforeIt",
     {"--help", "--version"},
     ProbeAction::Help,
     {},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    // Empty arguments where the port and the text go are dropped, as without options; so is
    // one where an option would be.
    {"EmptyPortAndTextArgumentsAreDropped",
     {"", "COM3", "", "AT"},
     ProbeAction::Probe,
     {"COM3", "AT"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"EmptyArgumentsAroundOptions",
     {"", "--baud", "300", "", "--exit-code", "", "COM3"},
     ProbeAction::Probe,
     {"COM3"},
     {300, 8, LineParity::None, LineStopBits::One},
     2000,
     kUsualAnswers,
     true},
    {"EmptyArgumentAfterDoubleDash",
     {"--", "", "COM3", "", "AT"},
     ProbeAction::Probe,
     {"COM3", "AT"},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
    {"VersionBeatsList",
     {"--list", "--version"},
     ProbeAction::Version,
     {},
     kDefaultLine,
     2000,
     kUsualAnswers,
     false},
};

// gtest calls PrintTo to show a parameter in failure output. Printing only the case name keeps
// messages short and points straight at the row in kCases.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// The arguments as each platform hands them to the parser: POSIX's argv as it is, and on
// Windows the command line, here with every argument in quotes, split by the program.
std::vector<std::pair<const char*, Args>> ArgumentPaths(const Args& args) {
  std::string commandLine = "lineprobe.exe";
  for (const std::string& a : args) commandLine += " \"" + a + "\"";
  // EmptyArguments::Keep lets "" reach the parser exactly as an empty argv entry would. The
  // empty-argument cases check that the parser itself drops or rejects them, which dropping them
  // here would hide.
  Args split = SplitCommandLine(commandLine, EmptyArguments::Keep);
  // Drops "lineprobe.exe", so both paths hand the parser the same kind of list: the arguments
  // alone.
  split.erase(split.begin());
  // The labels are passed to SCOPED_TRACE, so a failure shows which path produced it.
  return {{"argv", args}, {"command line", split}};
}

// The fixture only names the parameter type; each test reads its row through GetParam().
class ProbeOptionsParse : public ::testing::TestWithParam<OptionCase> {};

// Every field of ProbeOptions the row describes is compared, on both argument paths, so a parser
// that got the action right but left a stray value behind still fails.
TEST_P(ProbeOptionsParse, DecodesOptionsBeforeThePortOnly) {
  const OptionCase& c = GetParam();
  for (const auto& [path, args] : ArgumentPaths(c.args)) {
    SCOPED_TRACE(path);
    const ProbeOptions o = ParseProbeOptions(args);
    // Streaming o.error shows the parser's own message when the action differs. An unexpected
    // ProbeAction::Invalid is the usual cause.
    EXPECT_EQ(o.action, c.action) << o.error;
    EXPECT_EQ(o.args, c.rest);
    EXPECT_EQ(o.line, c.line);
    EXPECT_EQ(o.listen.waitMs, c.waitMs);
    EXPECT_EQ(o.listen.answers, c.answers);
    EXPECT_EQ(o.exitCode, c.exitCode);
    // A successful parse must leave error empty. The error table relies on a non-empty error going
    // together with ProbeAction::Invalid.
    EXPECT_EQ(o.error, "");
  }
}

// The lambda uses each row's name as the test-name suffix. gtest accepts only letters, digits and
// underscores there, and duplicates clash, so names in kCases must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeOptionsParse, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tail of every unknown-option message, compared character for character. The order of the
// options, the comma separators and the closing "--" must match what the parser prints.
const std::string kOptionList =
    "--list, --json, --all, --baud, --format, --timeout, --wait, --expect, --fail, --eol, "
    "--dtr, --rts, --stop-on-answer, --flow, --text-escapes, --escape, --exit-code, --help, "
    "--version, --";

// One row of the failure table: the arguments, the exact message the parser must return, and the
// exitCode it must still report. --exit-code changes how the failure is told even though parsing
// failed.
struct ErrorCase {
  const char* name;
  Args args;
  std::string error;
  bool exitCode;
};

// Each row must end in ProbeAction::Invalid with exactly this message. The value after an option
// is always taken, even when it is empty. The parser still scans for --exit-code after an earlier
// error, but only up to "--". A single "-" is a port, while "-h" is rejected. For a missing value
// at the end, as in {"--exit-code", "--expect"}, the message names the last option. The
// twenty-digit rows reject 18446744073709551617, that is 2^64 + 1, which a 64-bit accumulator
// would wrap to 1.
const ErrorCase kErrorCases[] = {
    {"UnknownOption",
     {"--speed", "9600", "COM3"},
     "unknown option --speed; the options are " + kOptionList,
     false},
    {"UnknownOptionWithValue",
     {"--speed=9600"},
     "unknown option --speed; the options are " + kOptionList,
     false},
    {"OptionsAreCaseSensitive",
     {"--BAUD", "9600"},
     "unknown option --BAUD; the options are " + kOptionList,
     false},
    {"MissingValue", {"--baud"}, "--baud needs a value: --baud N", false},
    {"MissingValueAtTheEnd",
     {"--exit-code", "--expect"},
     "--expect needs a value: --expect TEXT",
     true},
    {"BaudZero",
     {"--baud", "0"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"0\"",
     false},
    {"BaudTooLarge",
     {"--baud", "4294967296"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not "
     "\"4294967296\"",
     false},
    {"BaudNotANumber",
     {"--baud", "fast"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"fast\"",
     false},
    {"BaudSigned",
     {"--baud=+9600"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"+9600\"",
     false},
    {"BaudEmptyJoined",
     {"--baud="},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"\"",
     false},
    {"FormatNineBits",
     {"--format", "9N1"},
     "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, e.g. "
     "7E1, not \"9N1\"",
     false},
    {"FormatUnknownParity",
     {"--format", "8X1"},
     "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, e.g. "
     "7E1, not \"8X1\"",
     false},
    {"FormatThreeStopBits",
     {"--format", "8N3"},
     "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, e.g. "
     "7E1, not \"8N3\"",
     false},
    {"FormatTrailingText",
     {"--format", "8N1x"},
     "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, e.g. "
     "7E1, not \"8N1x\"",
     false},
    {"TimeoutNegative",
     {"--timeout", "-1"},
     "--timeout takes milliseconds, a whole number from 1 to 2147483647, not \"-1\"",
     false},
    {"TimeoutTooLarge",
     {"--timeout", "2147483648"},
     "--timeout takes milliseconds, a whole number from 1 to 2147483647, not \"2147483648\"",
     false},
    {"ExpectEmpty", {"--expect="}, "--expect takes a text that is not empty", false},
    {"TimeoutZero",
     {"--timeout", "0", "COM3"},
     "--timeout takes milliseconds, a whole number from 1 to 2147483647, not \"0\"",
     false},
    // Numbers of 20 digits that a 64-bit accumulator would wrap into range (to 1 and 0).
    {"BaudWrappingTwentyDigits",
     {"--baud", "18446744073709551617", "COM3"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not "
     "\"18446744073709551617\"",
     false},
    {"TimeoutWrappingTwentyDigits",
     {"--timeout=18446744073709551616"},
     "--timeout takes milliseconds, a whole number from 1 to 2147483647, not "
     "\"18446744073709551616\"",
     false},
    // An empty value is the value, never a reason to take the next argument in its place.
    {"EmptyExpectDoesNotTakeThePort",
     {"--exit-code", "--expect", "", "/dev/pts/0", "hello"},
     "--expect takes a text that is not empty",
     true},
    {"EmptyExpectOpensNoDefaultPort",
     {"--expect", "", "/dev/pts/0"},
     "--expect takes a text that is not empty",
     false},
    {"EmptyBaud",
     {"--baud", "", "COM3"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"\"",
     false},
    {"EmptyFormat",
     {"--format", "", "8N1"},
     "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, e.g. "
     "7E1, not \"\"",
     false},
    {"EmptyTimeout",
     {"--timeout", "", "500"},
     "--timeout takes milliseconds, a whole number from 1 to 2147483647, not \"\"",
     false},
    // A value that begins with "--" is an option the user forgot a value before; such a
    // value is only taken as --name=value.
    {"OptionInPlaceOfTheBaud",
     {"--baud", "--exit-code", "COM3"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not "
     "\"--exit-code\"",
     true},
    {"OptionInPlaceOfTheText",
     {"--expect", "--exit-code", "COM3"},
     "--expect takes a text; one that begins with \"--\" is written --expect=TEXT, not "
     "\"--exit-code\"",
     true},
    {"DoubleDashInPlaceOfTheText",
     {"--expect", "--", "COM3"},
     "--expect takes a text; one that begins with \"--\" is written --expect=TEXT, not \"--\"",
     false},
    {"FlagWithValue", {"--list=yes"}, "--list takes no value", false},
    {"EolUnknown", {"--eol", "CR"}, "--eol takes cr, lf, crlf or none, not \"CR\"", false},
    {"EolEmpty", {"--eol", "", "COM3"}, "--eol takes cr, lf, crlf or none, not \"\"", false},
    {"FailEmpty", {"--fail="}, "--fail takes a text that is not empty", false},
    {"FailOption",
     {"--fail", "--exit-code", "COM3"},
     "--fail takes a text; one that begins with \"--\" is written --fail=TEXT, not "
     "\"--exit-code\"",
     true},
    {"WaitZero",
     {"--wait", "0", "COM3"},
     "--wait takes milliseconds, a whole number from 1 to 2147483647, not \"0\"",
     false},
    {"WaitEmpty",
     {"--wait", "", "COM3"},
     "--wait takes milliseconds, a whole number from 1 to 2147483647, not \"\"",
     false},
    {"JsonWithoutList", {"--json", "COM3"}, "--json goes with --list", false},
    {"DtrUnknown", {"--dtr", "1"}, "--dtr takes on or off, not \"1\"", false},
    {"RtsUnknown", {"--rts=OFF"}, "--rts takes on or off, not \"OFF\"", false},
    // --exit-code anywhere among the options decides how the error is told.
    {"ExitCodeBeforeTheError",
     {"--exit-code", "--bogus"},
     "unknown option --bogus; the options are " + kOptionList,
     true},
    {"ExitCodeAfterTheError",
     {"--baud", "x", "--exit-code", "COM3"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"x\"",
     true},
    {"FlowUnknown",
     {"--flow", "hardware"},
     "--flow takes none, rtscts or xonxoff, not \"hardware\"",
     false},
    {"TextEscapeUnknown",
     {"--text-escapes", "COM3", "AT\\q"},
     "--text-escapes takes \\r, \\n, \\xNN (two hex digits) and \\\\ in the text, not "
     "\"AT\\q\"",
     false},
    {"AllWithAPortForAFilter",
     {"--all", "--timeout", "300", "/dev/ttyUSB1", "AT"},
     "--all takes a filter in the port's place: usb:VID:PID, usb:VID:PID:SERIAL, serial:TEXT or "
     "path:TEXT, not \"/dev/ttyUSB1\"",
     false},
    {"ShortOptionIsNoPort",
     {"-h"},
     "-h is no option: options begin with \"--\" (--help lists them); a port whose name begins "
     "with \"-\" goes after \"--\"",
     false},
    {"BaudWithABlank",
     {"--baud", "9600 "},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"9600 \"",
     false},
    {"ExitCodeAfterDoubleDashDoesNotCount",
     {"--baud", "x", "--", "--exit-code"},
     "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not \"x\"",
     false},
};

// Same purpose as the PrintTo for OptionCase: failure output shows the row's name.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ProbeOptionsError : public ::testing::TestWithParam<ErrorCase> {};

// Each failing row is checked on both the argv path and the command-line path. Quoting must not
// turn an empty or odd value into a different error.
TEST_P(ProbeOptionsError, NamesTheOptionAndWhatItAccepts) {
  const ErrorCase& c = GetParam();
  for (const auto& [path, args] : ArgumentPaths(c.args)) {
    SCOPED_TRACE(path);
    const ProbeOptions o = ParseProbeOptions(args);
    // Only the action, the message and exitCode are checked. The other fields of a failed parse
    // are left unspecified by this test.
    EXPECT_EQ(o.action, ProbeAction::Invalid);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.exitCode, c.exitCode);
  }
}

// Same naming rule as the success suite: names in kErrorCases must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeOptionsError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Options for benches and fleets; none of them changes anything unless given.
TEST(ProbeOptionsParse, LineEndsFailuresAndModemLines) {
  // Defaults shown by the first row: a carriage return as line end, no failure texts, DTR and RTS
  // on, and DTR not kept on close. The other rows each change one of these.
  const struct {
    Args args;
    std::string lineEnd;
    Args failures;
    bool dtr;
    bool rts;
    bool keepDtr;
  } cases[] = {
      {{"COM3", "AT"}, "\r", {}, true, true, false},
      {{"--eol", "cr"}, "\r", {}, true, true, false},
      {{"--eol", "lf"}, "\n", {}, true, true, false},
      {{"--eol=crlf"}, "\r\n", {}, true, true, false},
      {{"--eol", "none"}, "", {}, true, true, false},
      {{"--fail", "ERROR", "--fail=NO CARRIER", "--fail", "BUSY"},
       "\r",
       {"ERROR", "NO CARRIER", "BUSY"},
       true,
       true,
       false},
      {{"--dtr", "off"}, "\r", {}, false, true, false},
      {{"--rts=off", "--dtr", "on"}, "\r", {}, true, false, true},
      {{"--dtr", "on", "--rts", "off", "--dtr", "off"}, "\r", {}, false, false, false},
  };
  // Each row must parse to ProbeAction::Probe; ASSERT stops the row before the fields of a failed
  // parse are compared. --fail collects values in order, just as --expect does. args[0] is
  // streamed to help find the failing row, though several rows share it.
  for (const auto& c : cases) {
    const ProbeOptions o = ParseProbeOptions(c.args);
    ASSERT_EQ(o.action, ProbeAction::Probe) << o.error;
    EXPECT_EQ(o.listen.lineEnd, c.lineEnd) << c.args[0];
    EXPECT_EQ(o.listen.failures, c.failures) << c.args[0];
    // --fail adds failure texts without touching the expected answers, so listen.answers stays at
    // kUsualAnswers in every row.
    EXPECT_EQ(o.listen.answers, kUsualAnswers) << c.args[0];
    EXPECT_EQ(o.modemLines.dtr, c.dtr) << c.args[0];
    EXPECT_EQ(o.modemLines.rts, c.rts) << c.args[0];
    // keepDtrOnClose is true only in the row whose last --dtr is "on". In the row ending with
    // --dtr off the later value wins and clears it, so an explicit "on" is what asks to keep DTR.
    EXPECT_EQ(o.modemLines.keepDtrOnClose, c.keepDtr) << c.args[0];
  }
}

TEST(ProbeOptionsParse, WaitForThePort) {
  // Without --wait, openWaitMs is 0. --wait itself rejects 0 (see WaitZero), so 0 can only mean
  // the option was not given.
  EXPECT_EQ(ParseProbeOptions({"COM3"}).listen.openWaitMs, 0);
  const ProbeOptions o = ParseProbeOptions({"--wait", "2000", "COM3"});
  EXPECT_EQ(o.listen.openWaitMs, 2000);
  EXPECT_EQ(o.args, Args{"COM3"});
  // 2147483647 is the upper end of the range the --wait error message states, so the bound is
  // inclusive.
  EXPECT_EQ(ParseProbeOptions({"--wait=2147483647"}).listen.openWaitMs, 2147483647);
}

// --all is a flag. The parser keeps the filter and the text in args and does not check the filter
// against any ports.
TEST(ProbeOptionsParse, AllPorts) {
  EXPECT_FALSE(ParseProbeOptions({"COM3"}).all);
  const ProbeOptions o = ParseProbeOptions({"--all", "usb:0403:6001", "AT"});
  EXPECT_TRUE(o.all);
  EXPECT_EQ(o.action, ProbeAction::Probe);
  // The filter usb:0403:6001 stays in args as typed; matching it to ports happens outside the
  // parser.
  EXPECT_EQ(o.args, (Args{"usb:0403:6001", "AT"}));
}

TEST(ProbeOptionsParse, JsonListing) {
  // Both orders are tried: --json may come before or after --list, and either way it only sets the
  // json flag.
  for (const Args& args : {Args{"--list", "--json"}, Args{"--json", "--list"}}) {
    const ProbeOptions o = ParseProbeOptions(args);
    EXPECT_EQ(o.action, ProbeAction::List) << o.error;
    EXPECT_TRUE(o.json);
  }
  EXPECT_FALSE(ParseProbeOptions({"--list"}).json);
  // --json with --help gives Help, not the "--json goes with --list" error from the failure table,
  // so help is decided before that check.
  EXPECT_EQ(ParseProbeOptions({"--json", "--help"}).action, ProbeAction::Help);
}

// The options that came later change nothing unless given.
TEST(ProbeOptionsParse, LaterOptionsChangeNothingUnlessGiven) {
  // Without --text-escapes, backslashes in the text are kept as they are: "AT\\x1A" stays six
  // characters.
  const ProbeOptions plain = ParseProbeOptions({"COM3", "AT\\x1A"});
  EXPECT_FALSE(plain.listen.stopOnAnswer);
  EXPECT_FALSE(plain.listen.escapeEcho);
  EXPECT_FALSE(plain.textEscapes);
  EXPECT_EQ(plain.line.flow, LineFlow::None);
  EXPECT_EQ(plain.args, (Args{"COM3", "AT\\x1A"}));

  const ProbeOptions o = ParseProbeOptions({"--stop-on-answer", "--escape", "--flow", "rtscts",
                                            "--text-escapes", "COM3", "AT\\x1A\\r\\n\\\\"});
  ASSERT_EQ(o.action, ProbeAction::Probe) << o.error;
  EXPECT_TRUE(o.listen.stopOnAnswer);
  EXPECT_TRUE(o.listen.escapeEcho);
  EXPECT_EQ(o.line.flow, LineFlow::RtsCts);
  EXPECT_EQ(o.args, (Args{"COM3", "AT\x1A\r\n\\"}));
  EXPECT_EQ(ParseProbeOptions({"--flow=xonxoff"}).line.flow, LineFlow::XonXoff);
  // Setting --flow none gives a line equal to kDefaultLine, so None is the default flow and naming
  // it changes nothing else.
  EXPECT_EQ(ParseProbeOptions({"--flow", "none"}).line, kDefaultLine);
  // With --all the text follows the filter, or stands alone.
  EXPECT_EQ(ParseProbeOptions({"--all", "--text-escapes", "usb:0403:6001", "\\x00"}).args,
            (Args{"usb:0403:6001", std::string(1, '\0')}));
  // Under --all a lone argument is decoded as the text, leaving no filter. In the line above, the
  // first of two arguments is the filter and stays undecoded.
  EXPECT_EQ(ParseProbeOptions({"--all", "--text-escapes", "AT\\r"}).args, (Args{"AT\r"}));
}

TEST(DecodeTextEscapes, TurnsEscapesIntoBytes) {
  const struct {
    const char* text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"AT", true, "AT"},
      {"\\x1a\\x1A", true, "\x1a\x1a"},
      {"\\x00", true, std::string(1, '\0')},
      {"a\\\\b\\r\\n", true, "a\\b\r\n"},
      {"\\", false, ""},
      {"\\x1", false, ""},
      {"\\xg0", false, ""},
      {"\\t", false, ""},
  };
  for (const auto& c : cases) {
    // Seeding the output with "untouched" shows two things: a failed decode writes nothing, and a
    // successful one replaces the string, since "AT" comes back as "AT" and not "untouchedAT".
    std::string bytes = "untouched";
    EXPECT_EQ(DecodeTextEscapes(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.ok ? c.bytes : "untouched") << c.text;
  }
}

// Help and version win over --list, whatever the order.
TEST(ProbeOptionsParse, HelpAndVersionWinOverList) {
  // All four orders are checked. Together with HelpBeatsVersionBeforeIt this gives the ranking
  // Help, then Version, then List, whatever the position of each option.
  EXPECT_EQ(ParseProbeOptions({"--help", "--list"}).action, ProbeAction::Help);
  EXPECT_EQ(ParseProbeOptions({"--list", "--help"}).action, ProbeAction::Help);
  EXPECT_EQ(ParseProbeOptions({"--version", "--list"}).action, ProbeAction::Version);
  EXPECT_EQ(ParseProbeOptions({"--list", "--version"}).action, ProbeAction::Version);
}

// Each option must appear with its value placeholder, such as "--baud N". The separator is
// searched as "  --  " with spaces around it, because a bare "--" would match the start of every
// option.
TEST(ProbeUsage, ListsEveryOptionOnLinesEndingInCrLf) {
  const std::string usage = ProbeUsage();
  for (const char* option : {"--list",
                             "--json",
                             "--all",
                             "--baud N",
                             "--format DPS",
                             "--timeout MS",
                             "--wait MS",
                             "--expect TEXT",
                             "--fail TEXT",
                             "--eol cr|lf|crlf|none",
                             "--dtr on|off",
                             "--rts on|off",
                             "--stop-on-answer",
                             "--flow none|rtscts|xonxoff",
                             "--text-escapes",
                             "--escape",
                             "--exit-code",
                             "--help",
                             "--version",
                             "  --  "}) {
    // Streaming the option names exactly which entry is missing from the usage text.
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Every line ends in CR LF: no bare LF anywhere.
  for (size_t i = usage.find('\n'); i != std::string::npos; i = usage.find('\n', i + 1)) {
    // The check stops if the text begins with a line feed: for i == 0, usage[i - 1] would index
    // before the start of the string.
    ASSERT_GT(i, 0u);
    EXPECT_EQ(usage[i - 1], '\r') << "at " << i;
  }
  // The last two characters must be CR LF, so the usage text ends with a complete line.
  EXPECT_EQ(usage.substr(usage.size() - 2), "\r\n");
}

}  // namespace
