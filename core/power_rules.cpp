/*
 * Pure functions that turn an OsVersion, a platform id, an exit action, a count of seconds or time
 * fields into the values and texts the Win32 power adapters act on. Each reads only its arguments,
 * so the functions share no state and need no order of calls.
 */
#include "core/power_rules.h"

bool IsWinXPVersion(const OsVersion& v) {
  return v.platform == kPlatformNT && v.major == 5 && v.minor == 1;
}

bool IsWin2000Version(const OsVersion& v) {
  return v.platform == kPlatformNT && v.major == 5 && v.minor == 0;
}

bool IsWinNTVersion(const OsVersion& v) { return v.platform == kPlatformNT; }

// Requires major 4 or higher, so platform 1 with a lower major version is not counted as Windows
// 9x.
bool IsWin9xVersion(const OsVersion& v) { return v.platform == kPlatformWindows && v.major >= 4; }

bool MayAskPowrprof(const OsVersion& v) {
  // Not only 5.0 and 5.1: every NT version from Windows 2000 on carries powrprof.dll, and
  // Windows Server 2003, Vista, 7, 8 and 10 do suspend and hibernate. Limiting the question
  // to 2000 and XP would tell users of later systems that their machine cannot sleep.
  return IsWin9xVersion(v) || (v.platform == kPlatformNT && v.major >= 5);
}

PrivilegePath ShutdownPrivilegePath(uint32_t platform) {
  switch (platform) {
    case kPlatformWindows:
      return PrivilegePath::NotNeeded;
    case kPlatformNT:
      return PrivilegePath::Adjust;
    default:
      return PrivilegePath::Unsupported;
  }
}

uint32_t ExitWindowsFlags(ExitAction action, bool force) {
  // Logoff's flag is 0, so it also serves as the start value; each of the four cases then
  // overwrites it.
  uint32_t flags = kEwxLogoff;
  switch (action) {
    case ExitAction::Logoff:
      flags = kEwxLogoff;
      break;
    case ExitAction::Shutdown:
      flags = kEwxShutdown;
      break;
    case ExitAction::Reboot:
      flags = kEwxReboot;
      break;
    case ExitAction::Poweroff:
      flags = kEwxPoweroff;
      break;
  }
  // Force is ORed in last; for example, a forced Reboot gives 0x2 | 0x4 = 0x6.
  return force ? (flags | kEwxForce) : flags;
}

// For example, 30 seconds gives -300,000,000, which is 30 s counted in 100 ns units before the
// sign.
int64_t WakeupDueTime(int32_t seconds) { return static_cast<int64_t>(seconds) * -10000000LL; }

bool IsLoadedModuleHandle(uintptr_t handle) { return handle >= 32; }

bool DateTimeTextShowsTime(unsigned hour, unsigned minute, unsigned second) {
  return hour != 0 || minute != 0 || second != 0;
}

std::string ComposeDateTimeText(const std::string& date, const std::string& time, unsigned hour,
                                unsigned minute, unsigned second) {
  // Only exactly 0:00:00 drops the time, so 0:00:01 already gives "date time".
  if (!DateTimeTextShowsTime(hour, minute, second)) return date;
  return date + " " + time;
}

std::string EventSourceKeyPath(const std::string& source) {
  return "System\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
}
