/*
 * Checks WarnSecondsFromText against a table of texts. Blank, non-numeric, partly numeric,
 * spaced-digit and hex texts give 0, and so do "+" and any zero. A whole decimal number with
 * blanks around it and an optional sign is clamped into 5 through 3600, even past any integer's
 * range: "4" gives 5, "-5" gives 5, "3601" gives 3600.
 */
#include "core/settings_values.h"

#include <gtest/gtest.h>

namespace {

struct WarnCase {
  const char* text;
  int seconds;
};

class WarnSeconds : public ::testing::TestWithParam<WarnCase> {};

TEST_P(WarnSeconds, ReadsOffOrClampsIntoRange) {
  EXPECT_EQ(WarnSecondsFromText(GetParam().text), GetParam().seconds)
      << "'" << GetParam().text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WarnSeconds,
    ::testing::Values(WarnCase{"", 0}, WarnCase{"  ", 0}, WarnCase{"abc", 0}, WarnCase{"0", 0},
                      WarnCase{"00", 0}, WarnCase{"-0", 0}, WarnCase{"12abc", 0},
                      WarnCase{"1 2", 0}, WarnCase{"0x10", 0}, WarnCase{"+", 0}, WarnCase{"60", 60},
                      WarnCase{" 300 ", 300}, WarnCase{"+10", 10}, WarnCase{"5", 5},
                      WarnCase{"4", 5}, WarnCase{"1", 5}, WarnCase{"3600", 3600},
                      WarnCase{"3601", 3600}, WarnCase{"99999999999999999999", 3600},
                      WarnCase{"-5", 5}, WarnCase{"-99999999999999999999", 5}));

}  // namespace
