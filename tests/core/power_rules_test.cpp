/*
 * Pins down the pure decisions behind the system calls: which versions count as XP, 2000, NT or 9x
 * and may ask powrprof.dll, how the shutdown privilege is handled per platform id, the exit flags
 * and reason, the wake-up due time, the module-handle error range, the date-time text and the
 * event log key. Each of these is a plain function of numbers or strings. Tables of inputs and
 * expected outputs therefore cover them without touching the system.
 */
#include "core/power_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A version row holds the platform id, major and minor, then the expected answer of each probe, as
// the comment above the table spells out.
struct VersionCase {
  const char* name;
  OsVersion version;
  bool xp, w2000, nt, w9x, mayAskPowrprof;
};

// platform, major, minor -> IsWinXP, IsWin2000, IsWinNT, IsWin9x, may ask powrprof.dll
const VersionCase kVersionCases[] = {
    {"Win32s 3.1", {0, 3, 10}, false, false, false, false, false},
    {"Win32s reporting 5.1", {0, 5, 1}, false, false, false, false, false},
    {"Windows 95", {1, 4, 0}, false, false, false, true, true},
    {"Windows 98", {1, 4, 10}, false, false, false, true, true},
    {"Windows Me", {1, 4, 90}, false, false, false, true, true},
    {"platform 1 below major 4", {1, 3, 95}, false, false, false, false, false},
    {"NT 3.51", {2, 3, 51}, false, false, true, false, false},
    {"NT 4.0", {2, 4, 0}, false, false, true, false, false},
    {"Windows 2000", {2, 5, 0}, false, true, true, false, true},
    {"Windows XP", {2, 5, 1}, true, false, true, false, true},
    {"Server 2003 / XP x64", {2, 5, 2}, false, false, true, false, true},
    {"Vista", {2, 6, 0}, false, false, true, false, true},
    {"Windows 7", {2, 6, 1}, false, false, true, false, true},
    {"Windows 8", {2, 6, 2}, false, false, true, false, true},
    {"Windows 10", {2, 10, 0}, false, false, true, false, true},
    {"platform 3 (CE)", {3, 5, 1}, false, false, false, false, false},
    {"platform 3 reporting 4.10", {3, 4, 10}, false, false, false, false, false},
};

// Platform 1 is 9x only from major 4 on, and platform 2 is NT for every major. Platforms 0 and 3
// are none of the four, even when they report a version that NT or 9x would use, such as 5.1 or
// 4.10.
TEST(VersionProbes, DecideFromPlatformMajorAndMinor) {
  for (const VersionCase& c : kVersionCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsWinXPVersion(c.version), c.xp);
    EXPECT_EQ(IsWin2000Version(c.version), c.w2000);
    EXPECT_EQ(IsWinNTVersion(c.version), c.nt);
    EXPECT_EQ(IsWin9xVersion(c.version), c.w9x);
  }
}

// Every 9x row may ask, and NT may ask from major 5 on. NT 3.51, NT 4.0 and the other platforms
// may not.
TEST(VersionProbes, PowrprofIsAskedOnWin9xAndEveryNtFromWindows2000On) {
  for (const VersionCase& c : kVersionCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MayAskPowrprof(c.version), c.mayAskPowrprof);
  }
}

// Versions 5.2, 6.x and 10.0 match neither the XP nor the 2000 probe, yet they must still be
// allowed to ask. A rule built from those two probes alone would refuse them.
TEST(VersionProbes, LaterNtVersionsThatAreNeitherXpNor2000StillAskPowrprof) {
  for (const OsVersion v :
       {OsVersion{2, 5, 2}, OsVersion{2, 6, 0}, OsVersion{2, 6, 1}, OsVersion{2, 10, 0}}) {
    EXPECT_FALSE(IsWinXPVersion(v) || IsWin2000Version(v) || IsWin9xVersion(v));
    EXPECT_TRUE(MayAskPowrprof(v));
  }
}

// Only platform 1 needs no privilege and only platform 2 adjusts it. Every other id, including the
// largest 32-bit value, is unsupported.
TEST(ShutdownPrivilege, Win9xNeedsNoneNtAdjustsOthersCannot) {
  EXPECT_EQ(ShutdownPrivilegePath(0), PrivilegePath::Unsupported);
  EXPECT_EQ(ShutdownPrivilegePath(1), PrivilegePath::NotNeeded);
  EXPECT_EQ(ShutdownPrivilegePath(2), PrivilegePath::Adjust);
  EXPECT_EQ(ShutdownPrivilegePath(3), PrivilegePath::Unsupported);
  EXPECT_EQ(ShutdownPrivilegePath(0xFFFFFFFFu), PrivilegePath::Unsupported);
}

TEST(ExitWindowsFlags, EachActionWithAndWithoutForce) {
  struct Case {
    ExitAction action;
    bool force;
    uint32_t flags;
  };
  // Force adds 4 to each action's value: Logoff 0, Shutdown 1, Reboot 2 and Poweroff 8 become 4,
  // 5, 6 and 8 + 4 = 12.
  const Case cases[] = {
      {ExitAction::Logoff, false, 0},   {ExitAction::Logoff, true, 4},
      {ExitAction::Shutdown, false, 1}, {ExitAction::Shutdown, true, 5},
      {ExitAction::Reboot, false, 2},   {ExitAction::Reboot, true, 6},
      {ExitAction::Poweroff, false, 8}, {ExitAction::Poweroff, true, 12},
  };
  for (const Case& c : cases) {
    // The trace labels each row as twice the action's enum value plus the force bit, so a failure
    // names its row.
    SCOPED_TRACE(static_cast<int>(c.action) * 2 + c.force);
    EXPECT_EQ(ExitWindowsFlags(c.action, c.force), c.flags);
  }
}

// The reason passed is 2147483647, the largest signed 32-bit value; zero would fail this test.
TEST(ExitWindowsFlags, ReasonIsMaxInt32NotZero) { EXPECT_EQ(kExitWindowsReason, 2147483647u); }

// Seconds are multiplied by 10,000,000 and negated. For example, 7200 s gives -72,000,000,000, and
// one day of 86,400 s gives -864,000,000,000.
TEST(WakeupDueTime, IsRelativeHundredNanosecondUnits) {
  EXPECT_EQ(WakeupDueTime(7200), -72000000000LL);
  EXPECT_EQ(WakeupDueTime(1), -10000000LL);
  EXPECT_EQ(WakeupDueTime(60 * 60 * 24), -864000000000LL);
}

// With the largest int32 the product is about 2.1e16, far beyond 32 bits. The result must equal
// the 64-bit product and stay negative, which holds only when the multiplication is done in 64
// bits.
TEST(WakeupDueTime, WidensBeforeMultiplyingSoLargeSecondsDoNotOverflow) {
  const int32_t max = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(WakeupDueTime(max), static_cast<int64_t>(max) * -10000000LL);
  EXPECT_LT(WakeupDueTime(max), 0);
}

// Zero and negative counts are not clamped: -1 s gives +10,000,000, a non-negative value that the
// test name calls an absolute time already past. The int32 minimum also stays exact and
// non-negative.
TEST(WakeupDueTime, ZeroOrNegativeSecondsGiveAnAbsoluteTimeAlreadyPast) {
  EXPECT_EQ(WakeupDueTime(0), 0);
  EXPECT_EQ(WakeupDueTime(-1), 10000000LL);
  EXPECT_GE(WakeupDueTime(std::numeric_limits<int32_t>::min()), 0);
  EXPECT_EQ(WakeupDueTime(std::numeric_limits<int32_t>::min()),
            static_cast<int64_t>(std::numeric_limits<int32_t>::min()) * -10000000LL);
}

// Values 0 through 31 are error codes; 32 and up count as a loaded handle.
TEST(ModuleHandle, BelowThirtyTwoIsAnErrorCode) {
  EXPECT_FALSE(IsLoadedModuleHandle(0));
  EXPECT_FALSE(IsLoadedModuleHandle(2));
  EXPECT_FALSE(IsLoadedModuleHandle(31));
  EXPECT_TRUE(IsLoadedModuleHandle(32));
  EXPECT_TRUE(IsLoadedModuleHandle(0x7FF10000u));
}

// The time text follows the date after one space whenever hour, minute or second is non-zero, even
// one second after midnight. Both texts are used exactly as given, in whatever regional form.
TEST(DateTimeText, DateBlankTimeOutsideMidnight) {
  EXPECT_EQ(ComposeDateTimeText("1/15/2026", "1:05:09 PM", 13, 5, 9), "1/15/2026 1:05:09 PM");
  EXPECT_EQ(ComposeDateTimeText("1/15/2026", "12:00:01 AM", 0, 0, 1), "1/15/2026 12:00:01 AM");
  EXPECT_EQ(ComposeDateTimeText("1/15/2026", "12:01:00 AM", 0, 1, 0), "1/15/2026 12:01:00 AM");
  EXPECT_EQ(ComposeDateTimeText("1/15/2026", "1:00:00 AM", 1, 0, 0), "1/15/2026 1:00:00 AM");
  EXPECT_EQ(ComposeDateTimeText("15.01.2026", "23:59:59", 23, 59, 59), "15.01.2026 23:59:59");
}

// Only 0:00:00 exactly drops the time, leaving the date text alone.
TEST(DateTimeText, DateAloneAtMidnight) {
  EXPECT_FALSE(DateTimeTextShowsTime(0, 0, 0));
  EXPECT_EQ(ComposeDateTimeText("1/15/2026", "12:00:00 AM", 0, 0, 0), "1/15/2026");
}

// The source name is appended under the Application log's key, with backslashes between parts and
// no hive prefix.
TEST(EventSourceKeyPath, IsTheSourceUnderTheApplicationLog) {
  EXPECT_EQ(EventSourceKeyPath("Duskwatch"),
            "System\\CurrentControlSet\\Services\\EventLog\\Application\\Duskwatch");
}

}  // namespace
