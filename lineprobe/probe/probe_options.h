// lineprobe's options: what the arguments before the port ask for. Portable and pure, so the
// whole command-line grammar is checked by a table of cases.
//
// Options come first and begin with "--"; the first argument that does not, or the argument
// "--", ends them, and everything after it is the port and the text as before. Without options
// the arguments are the port and the text unchanged.
#pragma once

#include <string>
#include <vector>

#include "lineprobe/probe/probe_line.h"
#include "lineprobe/probe/probe_run.h"

// What the program is asked to do.
enum class ProbeAction {
  Probe,    // open the port, type the text, listen, judge
  List,     // print the serial ports of this machine
  Help,     // print the usage
  Version,  // print the version
  Invalid,  // print `error` and open nothing
};

struct ProbeOptions {
  ProbeAction action = ProbeAction::Probe;
  LineSettings line = kDefaultLine;
  // The length of each wait, the texts that count as an answer or a failure, the line end.
  ListenSettings listen;
  // DTR and RTS while the port is open.
  ModemLines modemLines;
  // Tell the verdict through the exit code too.
  bool exitCode = false;
  // --list prints JSON lines.
  bool json = false;
  // Probe every listed port at once; `args` are then [filter] [text].
  bool all = false;
  // The text in `args` had its escapes (\r, \n, \xNN, \\) turned into bytes.
  bool textEscapes = false;
  // The port and the text (and anything after them), as the program without options takes
  // them: no element is empty.
  std::vector<std::string> args;
  // For Invalid: the message of the "Error: " line, naming the option and what it accepts.
  std::string error;
};

// Decodes `args` (without the program name, empty arguments kept). An empty argument is an
// option's value when it stands in a value's place, and is dropped everywhere else. A value
// that begins with "--" is taken only as "--name=value". Never throws.
// For Invalid, `exitCode` still tells whether "--exit-code" was among the options, so that the
// error can be told through the exit code as well.
ProbeOptions ParseProbeOptions(const std::vector<std::string>& args);

// The text "--help" prints: one line per option, CR LF line ends.
std::string ProbeUsage();

// `text` with its escapes turned into bytes: "\r", "\n", "\xNN" (two hex digits, either case)
// and "\\"; into `bytes`. Returns false, `bytes` untouched, for any other backslash.
bool DecodeTextEscapes(const std::string& text, std::string& bytes);
