// /check as the user reads it, with the fake power API answering each way and a real settings
// file: the printed lines and the exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "control/script_mode.h"
#include "core/power_rules.h"
#include "fakes/fake_power_api.h"

namespace {

// One row of the table: the check scope, the changes to a ready system, the lines that must appear
// somewhere in the output and the expected exit code.
struct CheckCase {
  const char* name;
  CheckScope scope;
  std::function<void(FakePowerApi&)> system;
  std::vector<std::string> lines;  // each must be printed
  int exitCode;
};

// Lets gtest print the case's name instead of the struct's raw bytes in failure messages.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckOutcomeTest : public testing::TestWithParam<CheckCase> {};

// Windows 10 on AC power with S3, wake timers allowed, the source registered.
void Ready(FakePowerApi& api) {
  api.version = OsVersion{2, 10, 0};
  api.activeSchemeStatus = ERROR_SUCCESS;
  api.regOpenStatus[EventSourceKeyPath("Duskwatch")] = ERROR_SUCCESS;
}

TEST_P(CheckOutcomeTest, PrintsOneLinePerCheckAndFailsWhenOneFails) {
  // The settings file is real: an INI in the temp folder named by the process id, so separate test
  // processes do not share it, holding only an empty [Settings] section.
  char folder[MAX_PATH];
  ::GetTempPathA(sizeof folder, folder);
  const std::string ini =
      std::string(folder) + "check-" + std::to_string(::GetCurrentProcessId()) + ".ini";
  std::ofstream(ini) << "[Settings]\n";

  FakePowerApi api;
  Ready(api);
  GetParam().system(api);
  // The fake answers only while the scope below is alive; the scope ends before the file is
  // removed and the output is checked.
  ScriptOutcome outcome;
  {
    ScopedPowerApi scope(api);
    outcome = CheckOutcome(GetParam().scope, ini);
  }
  std::remove(ini.c_str());
  for (const std::string& line : GetParam().lines) {
    EXPECT_NE(outcome.text.find(line), std::string::npos) << line << "\nin\n" << outcome.text;
  }
  EXPECT_EQ(outcome.exitCode, GetParam().exitCode) << outcome.text;
  // Every case must also report the settings file as readable and writable, whatever else fails.
  EXPECT_NE(outcome.text.find(ini + ": readable and writable"), std::string::npos);
  // /check only probes: it must never adjust privileges, create a registry key or suspend the
  // machine.
  EXPECT_EQ(api.CountCalls("AdjustTokenPrivileges") + api.CountCalls("RegCreateKeyExA") +
                api.CountCalls("SetSuspendState"),
            0u);
}

// The last argument names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Systems, CheckOutcomeTest,
    testing::Values(CheckCase{"Ready",
                              CheckScope::All,
                              [](FakePowerApi&) {},
                              {"OK      Shutdown privilege", "OK      Suspend", "OK      Hibernate",
                               "OK      Wake timers on AC power: allowed",
                               "OK      Event source \"Duskwatch\": registered",
                               "OK      Sleep state: S3"},
                              0},
                    CheckCase{"WakeTimersOffOnBattery",
                              CheckScope::Suspend,
                              [](FakePowerApi& api) {
                                // On battery with the battery wake-timer value at zero, the
                                // Suspend scope fails on the battery line and exits with 1.
                                api.acLineStatus = AC_LINE_OFFLINE;
                                api.dcWakeTimers = 0;
                              },
                              {"FAIL    Wake timers on battery: not allowed by the power plan"},
                              1},
                    CheckCase{"WindowsXpCannotBeAskedAboutWakeTimers",
                              CheckScope::All,
                              [](FakePowerApi& api) {
                                // Version 5.1 with no active-scheme answer: the wake-timer line
                                // reads UNKNOWN, which does not fail the run.
                                api.version = OsVersion{2, 5, 1};
                                api.activeSchemeStatus.reset();
                              },
                              {"UNKNOWN Wake timers on AC power: unknown"},
                              0},
                    CheckCase{"ModernStandbyFailsSuspendOnly",
                              CheckScope::Suspend,
                              [](FakePowerApi& api) {
                                // Without S3 and with this flag set, the Suspend scope fails with
                                // the sleep state reported as modern standby only.
                                api.capabilities.SystemS3 = FALSE;
                                api.capabilities.spare2[2] = TRUE;
                              },
                              {"FAIL    Sleep state: modern standby only"},
                              1},
                    CheckCase{"ModernStandbyDoesNotStopHibernate",
                              CheckScope::Hibernate,
                              [](FakePowerApi& api) {
                                // The same capabilities under the Hibernate scope still give OK
                                // for Hibernate and exit 0.
                                api.capabilities.SystemS3 = FALSE;
                                api.capabilities.spare2[2] = TRUE;
                              },
                              {"OK      Hibernate"},
                              0},
                    CheckCase{"NothingOfferedNoPrivilegeNoSource",
                              CheckScope::All,
                              [](FakePowerApi& api) {
                                // With no privileges held and no registry key opening, the
                                // privilege and event source checks fail along with both sleep
                                // offers.
                                api.isPwrSuspendAllowed = false;
                                api.isPwrHibernateAllowed = false;
                                api.heldPrivileges.clear();
                                api.regOpenStatus.clear();
                              },
                              {"FAIL    Shutdown privilege", "FAIL    Suspend", "FAIL    Hibernate",
                               "FAIL    Event source"},
                              1}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
