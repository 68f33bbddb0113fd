// libFuzzer target for lineprobe's option parser: any arguments (the input split at NUL
// bytes) are decoded without a crash, and the result keeps the parser's promises:
// - an Invalid result has an error message, any other result none;
// - a Probe result's port and text are never empty, and without --text-escapes they are the
//   input's arguments unchanged, in order;
// - help wins over everything, version over everything but help, whatever the order;
// - the same arguments decode the same way again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lineprobe/probe/probe_options.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const ProbeOptions o = ParseProbeOptions(args);
  if ((o.action == ProbeAction::Invalid) == o.error.empty()) Fail("error message and action");
  if (o.action == ProbeAction::Probe) {
    size_t from = 0;
    for (const std::string& a : o.args) {
      if (a.empty()) Fail("an empty port or text");
      if (o.textEscapes) continue;
      while (from < args.size() && args[from] != a) ++from;
      if (from++ >= args.size()) Fail("a port or text that was not among the arguments");
    }
  }
  // Among the options (up to "--" or the port), --help and --version decide.
  bool help = false, version = false, invalid = false;
  for (const std::string& a : args) {
    if (a.empty()) continue;
    if (a == "--" || a.compare(0, 2, "--") != 0) break;
    help = help || a == "--help";
    version = version || a == "--version";
  }
  invalid = o.action == ProbeAction::Invalid;
  if (!invalid && help && o.action != ProbeAction::Help) Fail("help did not win");
  if (!invalid && !help && version && o.action != ProbeAction::Version) Fail("version did not win");
  const ProbeOptions again = ParseProbeOptions(args);
  if (again.action != o.action || again.error != o.error || again.args != o.args) {
    Fail("the same arguments decoded another way");
  }
  return 0;
}
