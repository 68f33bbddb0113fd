// libFuzzer target for SplitCommandLine (and DecodeCommandLine over its result).
// Invariants checked, not just "no crash":
// - no argument is empty, none contains '"', none contains NUL;
// - the arguments, concatenated, are a subsequence of the input;
// - quoting every argument and joining with one blank splits back to the same list;
// - the decision taken from arguments 1 and 2 is self-consistent.
#include "core/command_line.h"
#include "core/duskwatch_switches.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void CheckDecision(const std::vector<std::string>& args) {
  const std::string arg1 = ParamStr(args, 1);
  const std::string arg2 = ParamStr(args, 2);
  const CommandLineRequest r = DecodeCommandLine(AsciiLower(arg1), AsciiLower(arg2), arg2);
  const bool exitAction = r.action == PowerAction::Shutdown || r.action == PowerAction::Logoff ||
                          r.action == PowerAction::Poweroff || r.action == PowerAction::Reboot;
  const bool sleepAction = r.action == PowerAction::Suspend || r.action == PowerAction::Hibernate;
  if (r.action && AsciiLower(arg1) != ActionSwitch(*r.action)) {
    Fail("action does not match argument 1");
  }
  if (r.force && !(exitAction && AsciiLower(arg2) == "/terminate")) Fail("force without cause");
  if (exitAction && AsciiLower(arg2) == "/terminate" && !r.force) Fail("missing force");
  if (r.wakeUp != (sleepAction && !arg2.empty())) Fail("wake-up decision");
  if (r.overflow && !r.wakeUp) Fail("overflow without wake-up");
  if (r.wakeUp) {
    int32_t parsed = 0;
    const int32_t minutes = TryParseInt32(arg2, parsed) ? parsed : kDefaultWakeUpMinutes;
    if (r.wakeUpMinutes != minutes) Fail("minutes");
    const int64_t product = int64_t{minutes} * 60;
    const bool fits = product >= INT32_MIN && product <= INT32_MAX;
    if (r.overflow == fits) Fail("overflow flag");
    if (!r.overflow && r.wakeUpSeconds != product) Fail("seconds");
  } else if (r.wakeUpSeconds != 0 || r.wakeUpMinutes != 0) {
    Fail("seconds without wake-up");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = SplitCommandLine(line);

  size_t at = 0;  // subsequence check
  for (const std::string& arg : args) {
    if (arg.empty()) Fail("empty argument");
    if (arg.find('"') != std::string::npos) Fail("quote in argument");
    if (arg.find('\0') != std::string::npos) Fail("NUL in argument");
    for (char c : arg) {
      at = line.find(c, at);
      if (at == std::string::npos) Fail("argument bytes not taken from the input in order");
      ++at;
    }
  }

  std::string requoted;
  for (const std::string& arg : args) requoted += "\"" + arg + "\" ";
  if (SplitCommandLine(requoted) != args) Fail("re-quoted line splits differently");

  CheckDecision(args);
  return 0;
}
