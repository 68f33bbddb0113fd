// Pure decisions of the power unit: ExitWindowsEx flags, the wake-up due time, what the
// operating-system version allows, and the date-time text. No <windows.h>, so they are tested
// natively; the Win32 adapters in power/ only carry them out.
#pragma once

#include <cstdint>
#include <string>

// The three fields of OSVERSIONINFOA that the probes read.
struct OsVersion {
  uint32_t platform = 0;  // 0 VER_PLATFORM_WIN32s, 1 VER_PLATFORM_WIN32_WINDOWS, 2 ..._NT
  uint32_t major = 0;
  uint32_t minor = 0;
};

constexpr uint32_t kPlatformWindows = 1;
constexpr uint32_t kPlatformNT = 2;

// The version probes. Any platform other than 1 or 2 makes all four false.
bool IsWinXPVersion(const OsVersion& v);    // platform 2, version 5.1
bool IsWin2000Version(const OsVersion& v);  // platform 2, version 5.0
bool IsWinNTVersion(const OsVersion& v);    // platform 2, any version
bool IsWin9xVersion(const OsVersion& v);    // platform 1, major 4 or higher

// Whether SuspendAllowed and HibernateAllowed may load powrprof.dll and ask it: on Windows 9x
// and on Windows 2000 and every later NT version (5.2, 6.x, 10.0 all sleep and hibernate and
// export IsPwrSuspendAllowed / IsPwrHibernateAllowed). NT 4.0 and older have no powrprof.dll
// and no power management to ask about, nor do Win32s or unknown platforms.
bool MayAskPowrprof(const OsVersion& v);

// What EnableShutdownPrivilege does on a platform: Windows 9x has no token and needs no
// privilege; NT adjusts its token; anything else cannot shut down.
enum class PrivilegePath { NotNeeded, Adjust, Unsupported };
PrivilegePath ShutdownPrivilegePath(uint32_t platform);

// The four exit actions and their ExitWindowsEx flags.
enum class ExitAction { Logoff, Shutdown, Reboot, Poweroff };
constexpr uint32_t kEwxLogoff = 0x0;
constexpr uint32_t kEwxShutdown = 0x1;
constexpr uint32_t kEwxReboot = 0x2;
constexpr uint32_t kEwxForce = 0x4;
constexpr uint32_t kEwxPoweroff = 0x8;
uint32_t ExitWindowsFlags(ExitAction action, bool force);
// Second argument of every ExitWindowsEx call (the shutdown reason), never 0.
constexpr uint32_t kExitWindowsReason = 0x7FFFFFFF;

// Due time of the wake-up timer: seconds widened to 64 bits times -10,000,000, i.e. 100 ns
// units relative to the moment of arming. Seconds <= 0 give a value >= 0, which the timer
// reads as an absolute time long past, so it is due at once.
int64_t WakeupDueTime(int32_t seconds);

// LoadLibraryA's old convention: a module handle below 32 is an error code, not a module.
bool IsLoadedModuleHandle(uintptr_t handle);

// The date-time text from the formatted date and time: "date time", or the date alone when
// hour, minute and second are all zero.
bool DateTimeTextShowsTime(unsigned hour, unsigned minute, unsigned second);
std::string ComposeDateTimeText(const std::string& date, const std::string& time, unsigned hour,
                                unsigned minute, unsigned second);

// Registry key (under HKEY_LOCAL_MACHINE) of an Application event log source.
std::string EventSourceKeyPath(const std::string& source);
