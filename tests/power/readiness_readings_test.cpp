// The readings of /check, against the recording fake answering each way, and once against
// Wine's real system.
#include "power/readiness_readings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/power_rules.h"
#include "fakes/fake_power_api.h"

namespace {

// The application key is the source key's parent, everything before the last backslash; with no
// backslash, rfind gives npos and the whole path comes back.
const std::string kSourceKey = EventSourceKeyPath("Duskwatch");
const std::string kApplicationKey = kSourceKey.substr(0, kSourceKey.rfind('\\'));

// system shapes the fake before the reading, and expect checks the result; std::function lets each
// row carry its own lambdas.
struct ReadingCase {
  const char* name;
  std::function<void(FakePowerApi&)> system;
  std::function<void(const ReadinessReadings&)> expect;
};

// This lets gtest print the case name instead of the struct's raw bytes when a parameter is shown.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class ReadinessReadingsTest : public testing::TestWithParam<ReadingCase> {};

// The scope closes in the inner block, so the readings are judged after the fake is no longer in
// use; any handle still open by then was leaked by ReadSystemReadiness itself.
TEST_P(ReadinessReadingsTest, ReadsWithoutChangingAnything) {
  FakePowerApi api;
  GetParam().system(api);
  ReadinessReadings readings;
  {
    ScopedPowerApi scope(api);
    readings = ReadSystemReadiness();
  }
  GetParam().expect(readings);
  // Nothing is enabled, created, written, armed or slept, and every handle went back.
  for (const char* change : {"AdjustTokenPrivileges", "RegCreateKeyExA", "RegSetValueExA",
                             "RegisterEventSourceA", "ReportEventA", "CreateWaitableTimerA",
                             "SetWaitableTimer", "SetSuspendState", "ExitWindowsEx"}) {
    EXPECT_EQ(api.CountCalls(change), 0u) << change;
  }
  EXPECT_TRUE(api.liveHandles.empty());
}

// The last argument names each generated test after its row, so row names must stay valid
// identifiers without spaces.
INSTANTIATE_TEST_SUITE_P(
    Systems, ReadinessReadingsTest,
    testing::Values(
        ReadingCase{"WindowsXpWithEverything",
                    [](FakePowerApi& api) { api.regOpenStatus[kSourceKey] = ERROR_SUCCESS; },
                    [](const ReadinessReadings& r) {
                      // The fake's defaults give the rest of this picture; only the source key is
                      // made openable here.
                      EXPECT_EQ(r.privilege, PrivilegeReading::Held);
                      EXPECT_TRUE(r.suspendOffered);
                      EXPECT_TRUE(r.hibernateOffered);
                      EXPECT_FALSE(r.wakeTimersAllowed.has_value()) << "XP has no power plans";
                      // onAcPower is optional, so comparing with true also requires it to be set.
                      EXPECT_EQ(r.onAcPower, true);
                      EXPECT_EQ(r.eventSource, EventSourceReading::Registered);
                      ASSERT_TRUE(r.sleepStates.has_value());
                      EXPECT_TRUE(r.sleepStates->s3);
                      EXPECT_FALSE(r.sleepStates->modernStandby);
                    }},
        ReadingCase{
            "PrivilegeAmongOthers",
            [](FakePowerApi& api) {
              // The matching LUID is {19, 0}: it sits third, behind a lookalike with the same low
              // part but high part 1. The reading must compare both parts and scan past
              // non-matches.
              api.heldPrivileges = {LUID{5, 0}, LUID{19, 1}, LUID{19, 0}, LUID{23, 0}};
            },
            [](const ReadinessReadings& r) { EXPECT_EQ(r.privilege, PrivilegeReading::Held); }},
        ReadingCase{
            "PrivilegeNotHeld",
            [](FakePowerApi& api) {
              api.heldPrivileges = {LUID{5, 0}, LUID{19, 1}};
            },
            [](const ReadinessReadings& r) { EXPECT_EQ(r.privilege, PrivilegeReading::Missing); }},
        ReadingCase{
            "TokenCannotBeOpened", [](FakePowerApi& api) { api.openTokenSucceeds = false; },
            [](const ReadinessReadings& r) { EXPECT_EQ(r.privilege, PrivilegeReading::Unknown); }},
        ReadingCase{
            "PrivilegeNameUnknown", [](FakePowerApi& api) { api.lookupSucceeds = false; },
            [](const ReadinessReadings& r) { EXPECT_EQ(r.privilege, PrivilegeReading::Unknown); }},
        ReadingCase{"Windows98",
                    [](FakePowerApi& api) {
                      // Platform 1 needs no privilege and has no event log.
                      api.version = OsVersion{1, 4, 10};
                    },
                    [](const ReadinessReadings& r) {
                      EXPECT_EQ(r.privilege, PrivilegeReading::NotNeeded);
                      EXPECT_EQ(r.eventSource, EventSourceReading::NoEventLog);
                    }},
        ReadingCase{"NotOffered",
                    [](FakePowerApi& api) {
                      // An export that answers false and an export that is missing both read as
                      // not offered.
                      api.isPwrSuspendAllowed = false;
                      api.isPwrHibernateAllowed = std::nullopt;
                    },
                    [](const ReadinessReadings& r) {
                      EXPECT_FALSE(r.suspendOffered);
                      EXPECT_FALSE(r.hibernateOffered);
                    }},
        ReadingCase{"PlanForbidsWakeTimersOnBattery",
                    [](FakePowerApi& api) {
                      // On battery the DC index decides, here 0, so wake timers read as not
                      // allowed even though the AC index is 1.
                      api.version = OsVersion{2, 10, 0};
                      api.activeSchemeStatus = ERROR_SUCCESS;
                      api.acLineStatus = AC_LINE_OFFLINE;
                      api.acWakeTimers = 1;
                      api.dcWakeTimers = 0;
                    },
                    [](const ReadinessReadings& r) {
                      EXPECT_EQ(r.wakeTimersAllowed, false);
                      EXPECT_EQ(r.onAcPower, false);
                    }},
        ReadingCase{"PlanAllowsWakeTimersOnAc",
                    [](FakePowerApi& api) {
                      // The default power status is on AC, so the AC index of 1 gives true.
                      api.version = OsVersion{2, 10, 0};
                      api.activeSchemeStatus = ERROR_SUCCESS;
                      api.acWakeTimers = 1;
                      api.dcWakeTimers = 0;
                    },
                    [](const ReadinessReadings& r) { EXPECT_EQ(r.wakeTimersAllowed, true); }},
        ReadingCase{"PowerSourceUnknown",
                    [](FakePowerApi& api) { api.acLineStatus = AC_LINE_UNKNOWN; },
                    [](const ReadinessReadings& r) { EXPECT_FALSE(r.onAcPower.has_value()); }},
        ReadingCase{"SourceKeyUnreadableStillExists",
                    [](FakePowerApi& api) { api.regOpenStatus[kSourceKey] = ERROR_ACCESS_DENIED; },
                    [](const ReadinessReadings& r) {
                      // A refused open still shows that the source key is there, so it counts as
                      // registered.
                      EXPECT_EQ(r.eventSource, EventSourceReading::Registered);
                    }},
        ReadingCase{"SourceCanBeRegistered",
                    [](FakePowerApi& api) { api.regOpenStatus[kApplicationKey] = ERROR_SUCCESS; },
                    [](const ReadinessReadings& r) {
                      // With no source key, a parent that can be opened for creating subkeys makes
                      // the source registrable; a refused parent makes it not.
                      EXPECT_EQ(r.eventSource, EventSourceReading::Registrable);
                    }},
        ReadingCase{
            "SourceCannotBeRegistered",
            [](FakePowerApi& api) { api.regOpenStatus[kApplicationKey] = ERROR_ACCESS_DENIED; },
            [](const ReadinessReadings& r) {
              EXPECT_EQ(r.eventSource, EventSourceReading::NotRegistrable);
            }},
        ReadingCase{"ModernStandbyOnly",
                    [](FakePowerApi& api) {
                      // S3 off with the AoAc flag on reads as modern standby only.
                      api.capabilities.SystemS3 = FALSE;
                      api.capabilities.spare2[2] = TRUE;  // AoAc
                    },
                    [](const ReadinessReadings& r) {
                      ASSERT_TRUE(r.sleepStates.has_value());
                      EXPECT_FALSE(r.sleepStates->s3);
                      EXPECT_TRUE(r.sleepStates->modernStandby);
                    }},
        ReadingCase{"CapabilitiesRefused",
                    [](FakePowerApi& api) { api.pwrCapabilitiesResult = false; },
                    [](const ReadinessReadings& r) { EXPECT_FALSE(r.sleepStates.has_value()); }},
        ReadingCase{"NoPowrprof", [](FakePowerApi& api) { api.powrprofHandle = 2; },
                    [](const ReadinessReadings& r) {
                      // Handle 2 is below 32, so powrprof counts as unloaded and neither sleep
                      // states nor suspend can be read.
                      EXPECT_FALSE(r.sleepStates.has_value());
                      EXPECT_FALSE(r.suspendOffered);
                    }}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

TEST(ReadinessReadingsTest, EventSourceKeysAreOpenedForReadingOnly) {
  FakePowerApi api;
  ScopedPowerApi scope(api);
  ReadSystemReadiness();
  // The recorded call carries the access mask in hex; each key is opened once, with only that
  // mask.
  EXPECT_EQ(api.CountCalls("RegOpenKeyExA(HKLM, " + kSourceKey + ", 0x1)"), 1u);  // KEY_QUERY_VALUE
  EXPECT_EQ(api.CountCalls("RegOpenKeyExA(HKLM, " + kApplicationKey + ", 0x4)"),
            1u);  // CREATE_SUB_KEY
}

// Wine's own answers: it cannot read a power plan (PowerGetActiveScheme fails), offers
// hibernate but not suspend, and reports S4 without S3.
TEST(ReadinessReadingsOnWine, ThePowerPlanReadingIsUnknown) {
  // No fake scope here, so the reading goes to Wine's real system.
  const ReadinessReadings r = ReadSystemReadiness();
  EXPECT_FALSE(r.wakeTimersAllowed.has_value());
  EXPECT_EQ(r.privilege, PrivilegeReading::Held);
  EXPECT_FALSE(r.suspendOffered);
  EXPECT_TRUE(r.hibernateOffered);
  ASSERT_TRUE(r.sleepStates.has_value());
  EXPECT_FALSE(r.sleepStates->s3);
  // The rendered report for the full scope must show the unset plan reading as an UNKNOWN
  // wake-timers line.
  const std::string text = ReadinessText(ReadinessLines(r, CheckScope::All));
  EXPECT_NE(text.find("UNKNOWN Wake timers"), std::string::npos) << text;
}

}  // namespace
