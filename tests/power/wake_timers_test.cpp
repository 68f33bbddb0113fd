// The schedule's wake timers against the recording fake: one timer per entry, armed with resume
// for an absolute time, kept across re-arming, released when not wanted, and none where the
// power plan's "Allow wake timers" says no.
#include "power/wake_timers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_power_api.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// 2026-12-18 05:59 UTC and a day later, as due times.
constexpr int64_t kFriday0559 = 134420471400000000;
constexpr int64_t kDay = 86400LL * 10000000;

class WakeTimersTest : public ::testing::Test {
 protected:
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};

  std::vector<std::string> TimerCalls() const {
    return api_.CallsWithout({"GetVersionExA", "LoadLibraryA", "PowerGetActiveScheme",
                              "GetSystemPowerStatus", "PowerReadACValueIndex", "LocalFree"});
  }
};

TEST_F(WakeTimersTest, EachEntryHasItsOwnTimerArmedAnewAndReleasedWhenNoLongerWanted) {
  {
    WakeTimers timers;
    EXPECT_TRUE(timers.Arm({{2, kFriday0559}, {3, kFriday0559 + kDay}}));
    EXPECT_TRUE(timers.Arm({{3, kFriday0559 + 2 * kDay}}));
    EXPECT_THAT(api_.liveHandles, SizeIs(1));
    EXPECT_THAT(TimerCalls(), ElementsAre("CreateWaitableTimerA(0, null)",
                                          "SetWaitableTimer(timer, 134420471400000000, 0, 1)",
                                          "CreateWaitableTimerA(0, null)",
                                          "SetWaitableTimer(timer, 134421335400000000, 0, 1)",
                                          // Entry 3 keeps its timer; entry 2's goes.
                                          "SetWaitableTimer(timer, 134422199400000000, 0, 1)",
                                          "CloseHandle(timer)"));
  }
  EXPECT_THAT(api_.liveHandles, IsEmpty()) << "the last timer outlived its owner";
}

TEST_F(WakeTimersTest, NoneIsArmedWhileThePowerPlanDoesNotLetTimersWake) {
  api_.version = {2, 10, 0};
  api_.activeSchemeStatus = ERROR_SUCCESS;
  WakeTimers timers;
  EXPECT_TRUE(timers.Arm({{2, kFriday0559}}));
  EXPECT_THAT(api_.liveHandles, SizeIs(1));

  api_.acWakeTimers = 0;  // the user set "Allow wake timers" to Disable
  EXPECT_FALSE(timers.Arm({{2, kFriday0559}, {4, kFriday0559}}));
  EXPECT_THAT(api_.liveHandles, IsEmpty()) << "a timer kept that would not wake";
  EXPECT_EQ(api_.CountCalls("CreateWaitableTimerA"), 1u);

  api_.acWakeTimers = 1;
  EXPECT_TRUE(timers.Arm({{2, kFriday0559}}));
  EXPECT_THAT(api_.liveHandles, SizeIs(1));
  timers.ReleaseAll();
  EXPECT_THAT(api_.liveHandles, IsEmpty());
}

TEST_F(WakeTimersTest, ATimerThatCannotBeArmedIsNotKept) {
  api_.setTimerSucceeds = false;
  WakeTimers timers;
  EXPECT_TRUE(timers.Arm({{2, kFriday0559}}));
  EXPECT_THAT(api_.liveHandles, IsEmpty());
  api_.createTimerSucceeds = false;
  EXPECT_TRUE(timers.Arm({{2, kFriday0559}}));
  EXPECT_EQ(api_.CountCalls("SetWaitableTimer(null"), 0u) << "armed a timer never created";
}

}  // namespace
