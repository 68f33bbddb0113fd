/*
 * Checks, over a table of area names, that SettingChangeConcernsTime treats a settings change as
 * touching the clock only when the area is null or is "intl" in lower case or with a capital first
 * letter. The empty name, a longer or shorter name, one letter off, and other area names all give
 * false.
 */
#include "core/setting_change.h"

#include <gtest/gtest.h>

namespace {

struct AreaCase {
  const char* area;
  bool concernsTime;
};

class SettingChangeAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(SettingChangeAreas, OnlyTheRegionalSettingsOrNoAreaConcernTheClock) {
  // A null area cannot be streamed, so the failure message prints "(none)" in its place.
  EXPECT_EQ(SettingChangeConcernsTime(GetParam().area), GetParam().concernsTime)
      << (GetParam().area ? GetParam().area : "(none)");
}

INSTANTIATE_TEST_SUITE_P(Table, SettingChangeAreas,
                         ::testing::Values(AreaCase{nullptr, true}, AreaCase{"intl", true},
                                           AreaCase{"Intl", true}, AreaCase{"Environment", false},
                                           AreaCase{"ImmersiveColorSet", false},
                                           AreaCase{"Policy", false}, AreaCase{"", false},
                                           AreaCase{"intl2", false}, AreaCase{"int", false},
                                           AreaCase{"Xntl", false}));

}  // namespace
