/*
 * Tests the conversion from a SYSTEMTIME's time of day to a fraction of a day and back: known
 * times to fractions, fractions to times with the date left alone, and every whole second of a day
 * round-tripping.
 */
#include "platform/system_time.h"

#include <gtest/gtest.h>

namespace {
// Fixes one date so only the time fields vary and the tests can check that the date passes
// through.
SYSTEMTIME Clock(WORD h, WORD m, WORD s, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 17;
  t.wDayOfWeek = 4;
  t.wHour = h;
  t.wMinute = m;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}
}  // namespace

TEST(SystemTime, DayFractionOfKnownTimes) {
  EXPECT_DOUBLE_EQ(DayFractionFromSystemTime(Clock(0, 0, 0)), 0.0);
  EXPECT_DOUBLE_EQ(DayFractionFromSystemTime(Clock(12, 0, 0)), 0.5);
  EXPECT_DOUBLE_EQ(DayFractionFromSystemTime(Clock(6, 0, 0)), 0.25);
  EXPECT_DOUBLE_EQ(DayFractionFromSystemTime(Clock(11, 11, 0)), (11 * 60 + 11) / 1440.0);
  // 23:59:59.999 is 86399999 of the 86400000 milliseconds in a day, just under 1.
  EXPECT_DOUBLE_EQ(DayFractionFromSystemTime(Clock(23, 59, 59, 999)), 86399999 / 86400000.0);
}

TEST(SystemTime, TimeOfDayIsReplacedAndTheDateKept) {
  const struct {
    double fraction;
    WORD h, m, s, ms;
  } cases[] = {
      {0.0, 0, 0, 0, 0},
      {0.5, 12, 0, 0, 0},
      {(11 * 60 + 53) / 1440.0, 11, 53, 0, 0},
      {(23 * 3600 + 5 * 60) / 86400.0, 23, 5, 0, 0},
      {86399999 / 86400000.0, 23, 59, 59, 999},
      {1.25, 6, 0, 0, 0},  // whole days are dropped
  };
  for (const auto& c : cases) {
    // The input 01:02:03.004 is overwritten each time; 1.25 loses its whole day and leaves 0.25,
    // or 06:00.
    const SYSTEMTIME out = SystemTimeWithDayFraction(Clock(1, 2, 3, 4), c.fraction);
    EXPECT_EQ(out.wHour, c.h) << c.fraction;
    EXPECT_EQ(out.wMinute, c.m) << c.fraction;
    EXPECT_EQ(out.wSecond, c.s) << c.fraction;
    EXPECT_EQ(out.wMilliseconds, c.ms) << c.fraction;
    EXPECT_EQ(out.wYear, 2026);
    EXPECT_EQ(out.wDay, 17);
  }
}

TEST(SystemTime, EverySecondOfTheDayRoundTrips) {
  for (int second = 0; second < 86400; ++second) {
    const SYSTEMTIME t = Clock(static_cast<WORD>(second / 3600),
                               static_cast<WORD>(second / 60 % 60), static_cast<WORD>(second % 60));
    const SYSTEMTIME back = SystemTimeWithDayFraction(t, DayFractionFromSystemTime(t));
    // ASSERT stops at the first failing second instead of reporting thousands.
    ASSERT_EQ(back.wHour * 3600 + back.wMinute * 60 + back.wSecond, second);
    ASSERT_EQ(back.wMilliseconds, 0);
  }
}
