// Command-line pieces shared by Duskwatch and lineprobe: the platform's argument splitter,
// its text-to-number conversion, and the decision Duskwatch takes from its first two
// arguments. Portable: no <windows.h>; the Win32 callers do the lower-casing themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/power_action.h"

// Splits a command line (as GetCommandLineA returns it) the way the classic
// Windows run-times' ParamStr does, which is not the CommandLineToArgvW rule set:
// - arguments are separated by runs of blanks and control characters (every byte <= 0x20);
// - a double quote switches grouping on or off and is itself dropped, anywhere in a token:
//   a"b c"d is the one argument `ab cd`; an unclosed quote groups to the end of the line;
//   inside quotes every byte except '"' (blanks and control characters too) is kept;
// - backslashes are ordinary characters (no \" escape);
// - an argument that is empty once its quotes are removed ("" or a lone trailing ") is
//   dropped and does not count.
// The text ends at its first NUL byte, like the C string the platform hands over. Bytes are
// taken one at a time (single-byte ANSI code pages; no DBCS lead-byte handling).
// Returns every argument, the first one (the program name as typed) included, so that
// result[i] is ParamStr(i) for i >= 1. No element is empty and none contains '"'.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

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

// minutes * 60, or nothing when the product leaves the int32_t range
// (35791394 -> 2147483640; 35791395 overflows; likewise -35791394 / -35791395).
std::optional<int32_t> MinutesToSeconds(int32_t minutes);

// Minutes used when the wake-up option of /suspend or /hibernate is not a number.
constexpr int32_t kDefaultWakeUpMinutes = 120;

// The decision taken from the first two arguments, as data. The caller acts on it in this order: when `overflow`
// is set it reports the integer overflow and ends with exit code 1, calling nothing; else
// no action means tray mode; else it calls the action's operation.
struct CommandLineRequest {
  std::optional<PowerAction> action;
  // Shutdown, Logoff, Poweroff, Reboot: argument 2 lower-cased equals "/terminate".
  // Always false for the other actions.
  bool force = false;
  // Suspend, Hibernate: argument 2 is not empty, so SuspendWithWakeup/HibernateWithWakeup
  // is called with wakeUpSeconds instead of DoSuspend/DoHibernate.
  bool wakeUp = false;
  // The converted option (kDefaultWakeUpMinutes when it is not a number); 0 without wake-up.
  int32_t wakeUpMinutes = 0;
  // wakeUpMinutes * 60; 0 without wake-up or on overflow.
  int32_t wakeUpSeconds = 0;
  // wakeUpMinutes * 60 leaves the int32_t range: the program must stop before any action.
  bool overflow = false;
};

// Decodes Duskwatch's command line from its first two arguments ("" when missing).
// arg1Lower and arg2Lower are arguments 1 and 2 lower-cased by the caller (CharLowerBuffA
// on Windows); arg2Raw is argument 2 unchanged, used for the minutes of /suspend and
// /hibernate. Switches (ActionSwitch) match exactly, byte for byte and in full length, and
// are tested in this order: "/shutdown", "/logoff", "/poweroff", "/reboot", "/suspend",
// "/hibernate", "/lock".
CommandLineRequest DecodeCommandLine(const std::string& arg1Lower, const std::string& arg2Lower,
                                     const std::string& arg2Raw);
