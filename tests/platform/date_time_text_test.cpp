// The date-time text under Wine's default regional formats (en-US: M/d/yyyy, h:mm:ss tt).
#include "platform/date_time_text.h"

#include <gtest/gtest.h>

#include <regex>

#include "power/power_api.h"

namespace {

// Only the date and time fields are filled, and wDayOfWeek stays 0; the expected texts below come
// out without it.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
              WORD millisecond = 0) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = millisecond;
  return t;
}

class DateTimeTextEnUs : public ::testing::Test {
 protected:
  // Every expectation in this fixture is written for the en-US short date, so a prefix with other
  // regional formats fails here at once instead of in each check.
  void SetUp() override {
    char shortDate[80] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, shortDate, sizeof shortDate);
    ASSERT_STREQ(shortDate, "M/d/yyyy")
        << "these checks expect a prefix with the default en-US formats";
  }
};

TEST_F(DateTimeTextEnUs, IsShortDateBlankLongTime) {
  EXPECT_EQ(FormatDateTimeText(At(2026, 1, 15, 13, 5, 9)), "1/15/2026 1:05:09 PM");
  EXPECT_EQ(FormatDateTimeText(At(2026, 12, 31, 23, 59, 59, 999)), "12/31/2026 11:59:59 PM");
  // Hour 0 with a nonzero second is shown as 12 AM, not as hour 0, and the time is still printed
  // because it is not midnight.
  EXPECT_EQ(FormatDateTimeText(At(2026, 7, 4, 0, 0, 1)), "7/4/2026 12:00:01 AM");
}

TEST_F(DateTimeTextEnUs, IsTheDateAloneAtMidnight) {
  EXPECT_EQ(FormatDateTimeText(At(2026, 1, 15, 0, 0, 0)), "1/15/2026");
  // Only hours, minutes and seconds count.
  EXPECT_EQ(FormatDateTimeText(At(2026, 1, 15, 0, 0, 0, 500)), "1/15/2026");
}

TEST_F(DateTimeTextEnUs, NowMatchesTheRegionalPattern) {
  // Month 1-12 and day 1-31 without leading zeros, a four-digit year, then an optional 12-hour
  // time with AM or PM; the optional part lets a date alone at midnight match.
  const std::regex pattern(
      R"(^(1[0-2]|[1-9])/([1-9]|[12][0-9]|3[01])/[0-9]{4}( (1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9] (AM|PM))?$)");
  const std::string now = CurrentDateTimeText();
  EXPECT_TRUE(std::regex_match(now, pattern)) << now;
  const std::string viaApi = Win32PowerApiInstance().DateTimeText();
  EXPECT_TRUE(std::regex_match(viaApi, pattern)) << viaApi;
}

}  // namespace
