// The decision Duskwatch takes from its first two arguments: which action its switch names,
// whether it is forced, and the wake-up minutes of /suspend and /hibernate. Portable: no
// <windows.h>; the Win32 caller does the lower-casing itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/power_action.h"

// minutes * 60, or nothing when the product leaves the int32_t range
// (35791394 -> 2147483640; 35791395 overflows; likewise -35791394 / -35791395).
std::optional<int32_t> MinutesToSeconds(int32_t minutes);

// Minutes used when the wake-up option of /suspend or /hibernate is not a number.
constexpr int32_t kDefaultWakeUpMinutes = 120;

// The decision taken from the first two arguments, as data. The caller acts on it in this order:
// when `overflow` is set it reports the integer overflow and ends with exit code 1, calling
// nothing; else no action means tray mode; else it calls the action's operation.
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
