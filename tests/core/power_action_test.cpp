/*
 * Checks the table of power actions from four sides: each action's stored name and command-line
 * switch, and the exact-match lookup back from a name; the calls RunAction makes for an action and
 * a force flag; which button a stored name selects given what the system offers; and when a window
 * fades in. The fake records every call it receives as a string. Each expected list is therefore
 * also a trace of order, so a probe call must come before the action it guards.
 */
#include "core/power_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_choices.h"
#include "fakes/fake_power_actions.h"

namespace {

using Calls = std::vector<std::string>;

// A round trip over all seven actions: the name and the switch go out, and the name must lead back
// to the same enum value.
TEST(PowerActionNames, EachStoredNameAndSwitchLeadsBackToItsAction) {
  const struct {
    PowerAction action;
    const char* name;
    const char* switchText;
  } cases[] = {
      {PowerAction::Logoff, "Logoff", "/logoff"},
      {PowerAction::Poweroff, "Poweroff", "/poweroff"},
      {PowerAction::Reboot, "Reboot", "/reboot"},
      {PowerAction::Shutdown, "Shutdown", "/shutdown"},
      {PowerAction::Suspend, "Suspend", "/suspend"},
      {PowerAction::Hibernate, "Hibernate", "/hibernate"},
      {PowerAction::Lock, "Lock", "/lock"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ActionName(c.action), c.name);
    EXPECT_STREQ(ActionSwitch(c.action), c.switchText);
    EXPECT_EQ(ActionFromName(c.name), c.action) << c.name;
  }
}

// ActionFromName does no trimming, no case folding, no prefix matching and no switch form. The
// last entry is "Reboot", an embedded NUL and "x", built with an explicit length of 8 so the NUL
// is kept. It must not match as if the string ended at the NUL.
TEST(PowerActionNames, OnlyTheExactNameMatches) {
  const std::vector<std::string> names = {"logoff",    "SHUTDOWN", "",
                                          "Shutdown ", " Lock",    "Lockx",
                                          "Log",       "/reboot",  std::string("Reboot\0x", 8)};
  for (const std::string& name : names) {
    EXPECT_EQ(ActionFromName(name), std::nullopt) << "'" << name << "'";
  }
}

// One row holds the action, the force flag passed through, the answer both availability probes
// give, and the exact sequence of calls the fake must record.
struct RunCase {
  PowerAction action;
  bool force;
  bool allowed;  // what the suspend and hibernate probes answer
  Calls expected;
};

class RunActionTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunActionTest, CallsTheActionByTheTrayRules) {
  const RunCase& c = GetParam();
  FakePowerActions actions;
  // One flag sets both probes, so a row can only say "both allowed" or "neither". The expected
  // lists show that only the probe of the action being run is asked.
  actions.suspendAllowed = c.allowed;
  actions.hibernateAllowed = c.allowed;
  RunAction(c.action, c.force, actions);
  EXPECT_EQ(actions.calls(), c.expected) << ActionName(c.action);
}

// Force reaches the fake only for the four exit actions. Suspend and Hibernate always ask their
// probe first and are called without any flag, and a refused probe leaves that call as the whole
// trace.
INSTANTIATE_TEST_SUITE_P(
    Table, RunActionTest,
    ::testing::Values(RunCase{PowerAction::Logoff, true, true, {"Logoff(true)"}},
                      RunCase{PowerAction::Logoff, false, true, {"Logoff(false)"}},
                      RunCase{PowerAction::Poweroff, true, true, {"Poweroff(true)"}},
                      RunCase{PowerAction::Reboot, false, true, {"Reboot(false)"}},
                      RunCase{PowerAction::Shutdown, true, true, {"Shutdown(true)"}},
                      // Lock goes through DoLock (entry 9), whatever the force flag.
                      RunCase{PowerAction::Lock, true, true, {"Lock"}},
                      // Never forced, never timed, and only where allowed.
                      RunCase{PowerAction::Suspend, true, true, {"SuspendAllowed", "Suspend"}},
                      RunCase{PowerAction::Suspend, false, false, {"SuspendAllowed"}},
                      RunCase{
                          PowerAction::Hibernate, true, true, {"HibernateAllowed", "Hibernate"}},
                      RunCase{PowerAction::Hibernate, true, false, {"HibernateAllowed"}}));

// Shutdown is selected unless the stored text is an exact action name whose availability flag
// allows it. The rows with one false flag show the flags are read as lock, suspend, hibernate in
// that order. A false flag only matters for its own action, which is why Suspend with only the
// middle flag set still wins.
TEST(ActionButtonFor, SelectsTheStoredActionWhenTheSystemOffersIt) {
  const ActionAvailability all{true, true, true};
  const ActionAvailability none{false, false, false};
  const struct {
    const char* stored;
    ActionAvailability availability;
    PowerAction selected;
  } cases[] = {
      {"Logoff", none, PowerAction::Logoff},
      {"Poweroff", none, PowerAction::Poweroff},
      {"Reboot", none, PowerAction::Reboot},
      {"Shutdown", none, PowerAction::Shutdown},
      {"Lock", all, PowerAction::Lock},
      {"Suspend", all, PowerAction::Suspend},
      {"Hibernate", all, PowerAction::Hibernate},
      // Not offered: the design selection stays.
      {"Lock", {false, true, true}, PowerAction::Shutdown},
      {"Suspend", {true, false, true}, PowerAction::Shutdown},
      {"Hibernate", {true, true, false}, PowerAction::Shutdown},
      // Each probe counts for its own action only.
      {"Suspend", {false, true, false}, PowerAction::Suspend},
      {"logoff", all, PowerAction::Shutdown},
      {"", all, PowerAction::Shutdown},
      {"Reboot ", all, PowerAction::Shutdown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActionButtonFor(c.stored, c.availability), c.selected) << "'" << c.stored << "'";
  }
}

// An action whose table entry takes a force flag is available even when every probe says no; any
// other action follows its probe. Every action is available with a default-constructed
// ActionAvailability, so its members must default to true.
TEST(IsActionAvailable, ExitActionsAlwaysTheOthersByTheirProbe) {
  const ActionAvailability none{false, false, false};
  for (const PowerActionInfo& info : kPowerActions) {
    EXPECT_EQ(IsActionAvailable(info.action, none), info.takesForce) << info.name;
    EXPECT_TRUE(IsActionAvailable(info.action, ActionAvailability{})) << info.name;
  }
}

// True only when both arguments are true; any other combination gives no fade.
TEST(FadesIn, OnlyWithAlphaBlendOnWindowsXP) {
  EXPECT_TRUE(FadesIn(true, true));
  EXPECT_FALSE(FadesIn(true, false));
  EXPECT_FALSE(FadesIn(false, true));
  EXPECT_FALSE(FadesIn(false, false));
}

}  // namespace
