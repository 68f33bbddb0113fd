// Command-line pieces shared by Duskwatch and lineprobe: the platform's argument splitter and
// its text-to-number conversion. Portable: no <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Splits a command line (as GetCommandLineA returns it) the way the classic
// Windows run-times' ParamStr does, which is not the CommandLineToArgvW rule set:
// - arguments are separated by runs of blanks and control characters (every byte <= 0x20);
// - a double quote switches grouping on or off and is itself dropped, anywhere in a token:
//   a"b c"d is the one argument `ab cd`; an unclosed quote groups to the end of the line;
//   inside quotes every byte except '"' (blanks and control characters too) is kept;
// - backslashes are ordinary characters (no \" escape);
// - an argument that is empty once its quotes are removed ("" or a lone trailing ") is
//   dropped and does not count; with EmptyArguments::Keep it stays, as an empty element.
// The text ends at its first NUL byte, like the C string the platform hands over. Bytes are
// taken one at a time (single-byte ANSI code pages; no DBCS lead-byte handling).
// Returns every argument, the first one (the program name as typed) included, so that
// result[i] is ParamStr(i) for i >= 1. No element contains '"', and none is empty unless
// EmptyArguments::Keep asks for them.
enum class EmptyArguments { Drop, Keep };
std::vector<std::string> SplitCommandLine(const std::string& commandLine,
                                          EmptyArguments empty = EmptyArguments::Drop);

// args[i], or the empty text when there is no such argument (a missing argument reads as "").
std::string ParamStr(const std::vector<std::string>& args, size_t i);

// The run-time's standard conversion of text to a signed 32-bit integer (Val/StrToInt style):
// - leading spaces (0x20 only, as Val skips; a tab or other control character is not
//   skipped and makes the text fail);
// - then at most one sign, "+" or "-", with nothing between it and what follows;
// - then either decimal digits, or hexadecimal digits (0-9, a-f, A-F) after a "$", "x",
//   "X", "0x" or "0X" prefix;
// - at least one digit; nothing may follow the digits (no trailing blanks);
// - the value must fit in int32_t. Hexadecimal digits are a magnitude to which the sign is
//   applied, and the signed result must fit as well: "$7FFFFFFF" and "-$80000000" convert,
//   "$80000000" and "$FFFFFFFF" do not (stricter than run-times that wrap them).
// Returns true and sets `value` when the whole text converts; otherwise returns false and
// leaves `value` untouched.
bool TryParseInt32(const std::string& text, int32_t& value);

// TryParseInt32's value, or `defaultValue` when the text does not convert.
int32_t StrToIntDef(const std::string& text, int32_t defaultValue);
