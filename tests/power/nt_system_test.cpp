// EnableShutdownPrivilege against the recording fake, and once against the real system.
#include "power/nt_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "fakes/fake_power_api.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh fake for the system calls, and TearDown fails the test if a token or
// other handle the fake handed out is still open.
class ShutdownPrivilege : public ::testing::Test {
 protected:
  FakePowerApi api_;
  ScopedPowerApi scope_{api_};

  void TearDown() override { EXPECT_THAT(api_.liveHandles, IsEmpty()) << "a handle leaked"; }
};

TEST_F(ShutdownPrivilege, OnNtOpensProbesLooksUpAndAdjustsTwice) {
  EXPECT_TRUE(EnableShutdownPrivilege());
  // The version check comes first, then opening the token and a size probe with no buffer. Next
  // the shutdown privilege's LUID is looked up and AdjustTokenPrivileges is called twice with the
  // same 16-byte request, first without and then with a previous-state buffer. Closing the token
  // comes last.
  EXPECT_THAT(api_.calls,
              ElementsAre("GetVersionExA", "OpenProcessToken(0x28)",
                          "GetTokenInformation(token, 3, null, 0)",
                          "LookupPrivilegeValueA(null, SeShutdownPrivilege)",
                          "AdjustTokenPrivileges(token, 16, null)",
                          "AdjustTokenPrivileges(token, 16, buffer)", "CloseHandle(token)"));
}

TEST_F(ShutdownPrivilege, RequestIsSixteenBytesOneEnabledShutdownLuid) {
  // Every byte of this LUID is distinct, so the comparison below shows that LowPart and HighPart
  // each land in their own place, low byte first.
  api_.shutdownLuid = LUID{0x12345678, 0x0000ABCD};
  ASSERT_TRUE(EnableShutdownPrivilege());
  ASSERT_EQ(api_.adjustments.size(), 2u);
  const BYTE expected[16] = {1,    0,    0,    0,     // PrivilegeCount
                             0x78, 0x56, 0x34, 0x12,  // Luid.LowPart
                             0xCD, 0xAB, 0,    0,     // Luid.HighPart
                             2,    0,    0,    0};    // SE_PRIVILEGE_ENABLED
  // Both adjustments must send the same request and neither may ask to disable all privileges.
  for (const auto& adjustment : api_.adjustments) {
    EXPECT_FALSE(adjustment.disableAll);
    ASSERT_EQ(adjustment.request.size(), 16u);
    EXPECT_EQ(std::memcmp(adjustment.request.data(), expected, 16), 0);
  }
}

TEST_F(ShutdownPrivilege, FirstAdjustmentHasNoPreviousStateAndStartsItsLengthAtZero) {
  ASSERT_TRUE(EnableShutdownPrivilege());
  const auto& first = api_.adjustments.at(0);
  // The buffer length 16 is the size of the request, and the return length starts at 0 before the
  // call.
  EXPECT_EQ(first.bufferLength, 16u);
  EXPECT_FALSE(first.previousStateGiven);
  EXPECT_EQ(first.returnLengthOnEntry, 0u);
}

TEST_F(ShutdownPrivilege, SecondAdjustmentUsesTheReturnedLengthAsBuffer) {
  // The length the first adjustment reports, 28 here, sizes the previous-state buffer of the
  // second call.
  api_.previousStateLength = 28;
  ASSERT_TRUE(EnableShutdownPrivilege());
  const auto& second = api_.adjustments.at(1);
  EXPECT_EQ(second.bufferLength, 28u);
  EXPECT_TRUE(second.previousStateGiven);
}

TEST_F(ShutdownPrivilege, ReturnedLengthZeroGivesAnEmptyPreviousStateBuffer) {
  // A reported length of 0 gives no previous-state buffer at all, and the call still succeeds.
  api_.previousStateLength = 0;
  EXPECT_TRUE(EnableShutdownPrivilege());
  const auto& second = api_.adjustments.at(1);
  EXPECT_EQ(second.bufferLength, 0u);
  EXPECT_FALSE(second.previousStateGiven);
}

TEST_F(ShutdownPrivilege, ResultIsTheSecondAdjustment) {
  // The result is that of the second adjustment alone, and the token is closed even when that
  // adjustment fails.
  api_.secondAdjustSucceeds = false;
  EXPECT_FALSE(EnableShutdownPrivilege());
  EXPECT_EQ(api_.CountCalls("CloseHandle(token)"), 1u);
}

TEST_F(ShutdownPrivilege, EachFailingStepStopsThereAndGivesFalse) {
  struct Case {
    const char* name;
    void (*breakIt)(FakePowerApi&);
    const char* lastCall;  // the last call before the token is closed
  };
  // The size probe must fail in one particular way: a probe that succeeds, and one that fails with
  // ERROR_ACCESS_DENIED, both end the call at the probe.
  const Case cases[] = {
      {"open", [](FakePowerApi& a) { a.openTokenSucceeds = false; }, "OpenProcessToken"},
      {"probe succeeds", [](FakePowerApi& a) { a.tokenProbeSucceeds = true; },
       "GetTokenInformation"},
      {"probe other error", [](FakePowerApi& a) { a.tokenProbeLastError = ERROR_ACCESS_DENIED; },
       "GetTokenInformation"},
      {"lookup", [](FakePowerApi& a) { a.lookupSucceeds = false; }, "LookupPrivilegeValueA"},
      {"first adjustment", [](FakePowerApi& a) { a.firstAdjustSucceeds = false; },
       "AdjustTokenPrivileges"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePowerApi api;
    c.breakIt(api);
    ScopedPowerApi scope(api);
    EXPECT_FALSE(EnableShutdownPrivilege());
    // CloseHandle is dropped, so the last remaining call is the step that failed; rfind(name, 0)
    // == 0 checks that it starts with the expected name.
    const auto calls = api.CallsWithout({"CloseHandle"});
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind(c.lastCall, 0), 0u) << calls.back();
    // At most the first adjustment can have been made before a failure.
    EXPECT_LE(api.adjustments.size(), 1u);
    EXPECT_THAT(api.liveHandles, IsEmpty());
  }
}

TEST_F(ShutdownPrivilege, Win9xNeedsNoTokenAtAll) {
  // Platform 1 has no tokens: the call returns true after the version check alone, whatever the
  // version.
  for (const OsVersion v : {OsVersion{1, 4, 0}, OsVersion{1, 4, 10}, OsVersion{1, 3, 0}}) {
    api_.calls.clear();
    api_.version = v;
    EXPECT_TRUE(EnableShutdownPrivilege());
    EXPECT_THAT(api_.calls, ElementsAre("GetVersionExA"));
  }
}

TEST_F(ShutdownPrivilege, OtherPlatformsCannotHaveIt) {
  // Any platform other than 1 and 2 gives false and makes no call beyond the version check.
  for (const uint32_t platform : {0u, 3u, 4u}) {
    api_.calls.clear();
    api_.version = {platform, 5, 1};
    EXPECT_FALSE(EnableShutdownPrivilege());
    EXPECT_THAT(api_.calls, ElementsAre("GetVersionExA"));
  }
}

// The real token: harmless, it only enables a privilege in this test process.
TEST(ShutdownPrivilegeReal, CanBeEnabledInThisProcess) { EXPECT_TRUE(EnableShutdownPrivilege()); }

}  // namespace
