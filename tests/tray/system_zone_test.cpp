// The system's zone under Wine: its offset agrees with the local and the UTC clock.
#include "tray/system_zone.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tray/configured_action.h"

namespace {

int64_t Seconds(const SYSTEMTIME& time) {
  FILETIME file;
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return static_cast<int64_t>(uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime) / 10000000;
}

TEST(SystemZone, ItsOffsetNowIsTheDistanceBetweenTheLocalAndTheUtcClock) {
  SYSTEMTIME local;
  SYSTEMTIME utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  const int64_t now = SystemClock().Seconds();
  // The two readings may straddle a second.
  EXPECT_NEAR(static_cast<double>(SystemZone().OffsetAt(now)),
              static_cast<double>(Seconds(local) - Seconds(utc)), 1.0);
  // The local time of the clock's instant is the local clock's time of day.
  const LocalDateTime split = SplitLocalSeconds(LocalSecondsAt(now, SystemZone()));
  EXPECT_EQ(split.hour, SystemClock().Now().hour);
  EXPECT_EQ(split.date, (CivilDate{local.wYear, local.wMonth, local.wDay}));
}

TEST(SystemZone, TakesTheOffsetOfTheDateAskedAboutNotTodays) {
  TIME_ZONE_INFORMATION zone;
  const DWORD id = GetTimeZoneInformation(&zone);
  ASSERT_NE(id, TIME_ZONE_ID_INVALID);
  const int64_t january = SystemZone().OffsetAt(LocalSeconds({2026, 1, 15}, 12, 0));
  const int64_t july = SystemZone().OffsetAt(LocalSeconds({2026, 7, 15}, 12, 0));
  EXPECT_EQ(january, -60 * int64_t{zone.Bias + zone.StandardBias});
  // A zone with daylight saving time (north of the equator) is ahead by its bias in July.
  const bool daylight = zone.DaylightDate.wMonth != 0;
  EXPECT_EQ(july - january, daylight ? -60 * int64_t{zone.DaylightBias - zone.StandardBias} : 0);
}

}  // namespace
