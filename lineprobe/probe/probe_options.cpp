#include "lineprobe/probe/probe_options.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr const char kEndOfOptions[] = "--";

enum class OptionId {
  List,
  Baud,
  Format,
  Timeout,
  Wait,
  Expect,
  Fail,
  Eol,
  Dtr,
  Rts,
  Json,
  All,
  ExitCode,
  StopOnAnswer,
  Flow,
  TextEscapes,
  Escape,
  Help,
  Version
};

struct OptionRule {
  const char* name;
  OptionId id;
  // The value's placeholder in the usage, or null for an option without a value.
  const char* value;
  // What the option does, for the usage.
  const char* help;
};

constexpr OptionRule kOptions[] = {
    {"--list", OptionId::List, nullptr, "print the serial ports of this machine and end"},
    {"--json", OptionId::Json, nullptr, "with --list: one JSON object per port and line"},
    {"--all", OptionId::All, nullptr,
     "probe every listed port at once; a usb:/serial:/path: filter may take the port's place"},
    {"--baud", OptionId::Baud, "N", "line speed in baud (default 9600)"},
    {"--format", OptionId::Format, "DPS",
     "data bits 5-8, parity N/E/O/M/S, stop bits 1/1.5/2 (default 8N1)"},
    {"--timeout", OptionId::Timeout, "MS",
     "silence in ms that ends listening, at most 30 x MS in all (default 2000)"},
    {"--wait", OptionId::Wait, "MS",
     "wait up to MS for a port that is absent or held by another program"},
    {"--expect", OptionId::Expect, "TEXT",
     "a text that counts as an answer; repeatable (default OK and ***)"},
    {"--fail", OptionId::Fail, "TEXT",
     "a text that ends listening as a failure (exit code 3); repeatable"},
    {"--eol", OptionId::Eol, "cr|lf|crlf|none", "what is typed before and after the text (cr)"},
    {"--dtr", OptionId::Dtr, "on|off", "DTR while the port is open (on)"},
    {"--rts", OptionId::Rts, "on|off", "RTS while the port is open (on)"},
    {"--stop-on-answer", OptionId::StopOnAnswer, nullptr,
     "end listening as soon as an answer came, as a failure text does"},
    {"--flow", OptionId::Flow, "none|rtscts|xonxoff", "flow control (none)"},
    {"--text-escapes", OptionId::TextEscapes, nullptr,
     "the text may hold \\r, \\n, \\xNN and \\\\ for bytes (e.g. \\x1A for Ctrl+Z)"},
    {"--escape", OptionId::Escape, nullptr,
     "show the reply's control bytes other than CR, LF and tab as \\xNN"},
    {"--exit-code", OptionId::ExitCode, nullptr,
     "exit 0 found, 1 not found, 2 error, 3 failure text, 130 cancelled"},
    {"--help", OptionId::Help, nullptr, "print this help and end"},
    {"--version", OptionId::Version, nullptr, "print the version and end"},
};

struct LineEndName {
  const char* name;
  const char* bytes;
};

constexpr LineEndName kLineEnds[] = {{"cr", "\r"}, {"lf", "\n"}, {"crlf", "\r\n"}, {"none", ""}};

struct FlowName {
  const char* name;
  LineFlow flow;
};

constexpr FlowName kFlows[] = {
    {"none", LineFlow::None}, {"rtscts", LineFlow::RtsCts}, {"xonxoff", LineFlow::XonXoff}};

const OptionRule* FindOption(const std::string& name) {
  for (const OptionRule& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// A decimal number of digits only (no sign, no blanks) no larger than `max`.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  value = v;
  return true;
}

std::string AcceptedOptions() {
  std::string list;
  for (const OptionRule& o : kOptions) {
    if (!list.empty()) list += ", ";
    list += o.name;
  }
  return list + ", --";
}

// A value that looks like an option: taken only when joined, as in --expect=--x.
bool LooksLikeAnOption(const std::string& value) { return value.compare(0, 2, kEndOfOptions) == 0; }

// The message for a value `option` does not take.
std::string ValueError(const OptionRule& option, const std::string& value) {
  const std::string quoted = "\"" + value + "\"";
  switch (option.id) {
    case OptionId::Baud:
      return "--baud takes a line speed in baud, a whole number from 1 to 4294967295, not " +
             quoted;
    case OptionId::Format:
      return "--format takes data bits 5-8, parity N, E, O, M or S and stop bits 1, 1.5 or 2, "
             "e.g. 7E1, not " +
             quoted;
    case OptionId::Timeout:
      return "--timeout takes milliseconds, a whole number from 1 to 2147483647, not " + quoted;
    case OptionId::Wait:
      return "--wait takes milliseconds, a whole number from 1 to 2147483647, not " + quoted;
    case OptionId::Expect:
    case OptionId::Fail:
      // An empty text would be found in every reply, silence included.
      if (value.empty()) return std::string(option.name) + " takes a text that is not empty";
      return std::string(option.name) + " takes a text; one that begins with \"--\" is written " +
             option.name + "=TEXT, not " + quoted;
    case OptionId::Eol:
      return "--eol takes cr, lf, crlf or none, not " + quoted;
    case OptionId::Flow:
      return "--flow takes none, rtscts or xonxoff, not " + quoted;
    case OptionId::Dtr:
    case OptionId::Rts:
      return std::string(option.name) + " takes on or off, not " + quoted;
    default:
      return std::string(option.name) + " takes no value";
  }
}

struct ParseState {
  ProbeOptions options;
  // The first --expect replaces the usual answers, the later ones add to it.
  bool answersGiven = false;
};

// Applies `option` with `value` (empty for an option without one). Returns the error
// message, or an empty string when the value was taken.
std::string Apply(const OptionRule& option, const std::string& value, ParseState& state) {
  ProbeOptions& options = state.options;
  uint64_t number = 0;
  switch (option.id) {
    // Of --help, --version and --list the first in this order wins, whatever their order.
    case OptionId::Help:
      options.action = ProbeAction::Help;
      return {};
    case OptionId::Version:
      if (options.action != ProbeAction::Help) options.action = ProbeAction::Version;
      return {};
    case OptionId::List:
      if (options.action == ProbeAction::Probe) options.action = ProbeAction::List;
      return {};
    case OptionId::ExitCode:
      options.exitCode = true;
      return {};
    case OptionId::Json:
      options.json = true;
      return {};
    case OptionId::StopOnAnswer:
      options.listen.stopOnAnswer = true;
      return {};
    case OptionId::TextEscapes:
      options.textEscapes = true;
      return {};
    case OptionId::Escape:
      options.listen.escapeEcho = true;
      return {};
    case OptionId::Flow:
      for (const FlowName& f : kFlows) {
        if (value == f.name) {
          options.line.flow = f.flow;
          return {};
        }
      }
      return ValueError(option, value);
    case OptionId::All:
      options.all = true;
      return {};
    case OptionId::Baud:
      if (!ParseDecimal(value, UINT32_MAX, number) || number == 0) {
        return ValueError(option, value);
      }
      options.line.baud = static_cast<uint32_t>(number);
      return {};
    case OptionId::Format:
      if (!ParseLineFormat(value, options.line)) return ValueError(option, value);
      return {};
    case OptionId::Timeout:
      // A wait of 0 ms would be a poll that never sees an answer.
      if (!ParseDecimal(value, INT32_MAX, number) || number == 0) {
        return ValueError(option, value);
      }
      options.listen.waitMs = static_cast<int>(number);
      return {};
    case OptionId::Wait:
      if (!ParseDecimal(value, INT32_MAX, number) || number == 0) {
        return ValueError(option, value);
      }
      options.listen.openWaitMs = static_cast<int>(number);
      return {};
    case OptionId::Expect:
      if (value.empty()) return ValueError(option, value);
      if (!state.answersGiven) options.listen.answers.clear();
      state.answersGiven = true;
      options.listen.answers.push_back(value);
      return {};
    case OptionId::Fail:
      if (value.empty()) return ValueError(option, value);
      options.listen.failures.push_back(value);
      return {};
    case OptionId::Eol:
      for (const LineEndName& e : kLineEnds) {
        if (value == e.name) {
          options.listen.lineEnd = e.bytes;
          return {};
        }
      }
      return ValueError(option, value);
    case OptionId::Dtr:
    case OptionId::Rts: {
      if (value != "on" && value != "off") return ValueError(option, value);
      bool& line = option.id == OptionId::Dtr ? options.modemLines.dtr : options.modemLines.rts;
      line = value == "on";
      // Asked to keep DTR up: it stays up when the port closes as well.
      if (option.id == OptionId::Dtr) options.modemLines.keepDtrOnClose = line;
      return {};
    }
  }
  return {};
}

}  // namespace

ProbeOptions ParseProbeOptions(const std::vector<std::string>& args) {
  ParseState state;
  ProbeOptions& options = state.options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument where an option could be is dropped, as it is where the port goes.
    if (arg.empty()) continue;
    if (arg == kEndOfOptions) {
      ++i;
      break;
    }
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      // "-h", "-v": meant as an option, not a port named so (which goes after "--").
      options.action = ProbeAction::Invalid;
      options.error = arg + " is no option: options begin with \"--\" (--help lists them); a "
                            "port whose name begins with \"-\" goes after \"--\"";
      return options;
    }
    if (arg.compare(0, 2, kEndOfOptions) != 0) break;

    // "--name=value" and "--name value" are the same.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRule* option = FindOption(name);
    std::string error;
    if (!option) {
      error = "unknown option " + name + "; the options are " + AcceptedOptions();
    } else if (option->value && equals != std::string::npos) {
      error = Apply(*option, arg.substr(equals + 1), state);
    } else if (option->value) {
      // The next argument is the value, even when it is empty: an empty value is refused,
      // never replaced by the argument after it.
      if (i + 1 >= args.size()) {
        error = name + " needs a value: " + name + " " + option->value;
      } else if (LooksLikeAnOption(args[i + 1])) {
        error = ValueError(*option, args[i + 1]);
      } else {
        error = Apply(*option, args[++i], state);
      }
    } else if (equals != std::string::npos) {
      error = name + " takes no value";
    } else {
      error = Apply(*option, {}, state);
    }

    if (!error.empty()) {
      options.action = ProbeAction::Invalid;
      options.error = error;
      // The rest is not read, but an "--exit-code" among the options still decides how the
      // error is told.
      for (size_t j = i + 1; j < args.size() && args[j] != kEndOfOptions; ++j) {
        if (args[j] == "--exit-code") options.exitCode = true;
      }
      return options;
    }
  }
  if (options.json && options.action == ProbeAction::Probe) {
    options.action = ProbeAction::Invalid;
    options.error = "--json goes with --list";
    return options;
  }
  // Empty arguments are dropped and do not count, so the next one becomes the port or the text.
  for (; i < args.size(); ++i) {
    if (!args[i].empty()) options.args.push_back(args[i]);
  }
  if (options.textEscapes && options.action == ProbeAction::Probe) {
    // The text follows the port, or with --all the filter when there is one.
    const size_t at =
        options.all ? (!options.args.empty() && IsPortIdentity(options.args[0]) ? 1 : 0) : 1;
    if (at < options.args.size() && !DecodeTextEscapes(options.args[at], options.args[at])) {
      options.action = ProbeAction::Invalid;
      options.error = "--text-escapes takes \\r, \\n, \\xNN (two hex digits) and \\\\ in the text, "
                      "not \"" +
                      options.args[at] + "\"";
      return options;
    }
  }
  // With --all a port in the port's place would be typed as the text to every port: only an
  // identity filters.
  if (options.all && options.action == ProbeAction::Probe && options.args.size() >= 2 &&
      !IsPortIdentity(options.args[0])) {
    options.action = ProbeAction::Invalid;
    options.error = "--all takes a filter in the port's place: usb:VID:PID, usb:VID:PID:SERIAL, "
                    "serial:TEXT or path:TEXT, not \"" +
                    options.args[0] + "\"";
    return options;
  }
  return options;
}

bool DecodeTextEscapes(const std::string& text, std::string& bytes) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size()) return false;
    const char c = text[++i];
    if (c == 'r') {
      out += '\r';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == '\\') {
      out += '\\';
    } else if (c == 'x' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      return false;
    }
  }
  bytes = out;
  return true;
}

std::string ProbeUsage() {
  std::string text =
      "Usage: lineprobe [options] [--] [port [text]]\r\n"
      "Opens the port (default COM1), types the text, echoes the reply and writes\r\n"
      "\"NOT FOUND ON PORT <port>\" when no expected text came back.\r\n"
      "Options (before the port):\r\n";
  for (const OptionRule& o : kOptions) {
    std::string left = std::string("  ") + o.name;
    if (o.value) left += std::string(" ") + o.value;
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    text += left + o.help + "\r\n";
  }
  text += "  --                  end of options: the next argument is the port\r\n";
  return text;
}
