// The settings under a policy: the real settings file beside the test program and the real
// Software\Policies\Duskwatch of the user under Wine.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale_time.h"
#include "settings/settings.h"
#include "support/policy_key.h"
#include "tray/settings_file_fixture.h"

namespace {

// Each test gets its own policy key through this member. The third test withdraws it part way
// through with Remove.
class SettingsPolicy : public SettingsFileTest {
 protected:
  ScopedPolicyKey policy_;
};

// Every key this file holds is one the policy sets in the first test, so any write to a fixed key
// would show up in the file text.
constexpr char kFile[] =
    "[Settings]\r\nAction=Lock\r\nTerminate=No\r\nTimerEnable=No\r\nTime=7:00:00 AM\r\n"
    "WarnSeconds=0\r\nDays=Sat,Sun\r\n";

// Reload returns an empty optional when nothing is unreadable. The fields then show the policy's
// values, and "22:00" is read as 10 PM.
TEST_F(SettingsPolicy, WhatThePolicyFixesStandsInForTheFileAndIsNeverWritten) {
  WriteFileText(kFile);
  policy_.SetText(kPolicyAction, "Reboot");
  policy_.SetText(kPolicyTime, "22:00");
  policy_.SetText(kPolicyDays, "Mon-Fri");
  policy_.SetNumber(kPolicyTimerEnable, 1);
  policy_.SetNumber(kPolicyTerminate, 1);
  policy_.SetNumber(kPolicyWarnSeconds, 300);
  Settings settings(PrivateProfileStore());
  ASSERT_FALSE(settings.Reload());

  const SettingsFields& fields = settings.Fields();
  EXPECT_EQ(fields.ConfiguredAction, "Reboot");
  EXPECT_EQ(FormatUserTime(fields.ActionTime), "10:00:00 PM");
  EXPECT_EQ(fields.Days, "Mon-Fri");
  EXPECT_TRUE(fields.TimerEnabled);
  EXPECT_TRUE(fields.ForceTerminate);
  EXPECT_EQ(fields.WarnSeconds, 300);

  // Every change of the user's to a fixed setting leaves the copy and the file as they are;
  // what the policy leaves free is written as always.
  settings.SetForceTerminate(false);
  settings.SetWarnSeconds(0);
  settings.SetAction("Lock");
  settings.SetDays("");
  settings.SetTime(0.25);
  settings.SetTimerEnabled(false, 0.25);
  settings.SaveChoices("Shutdown", false, false, 0.25);
  EXPECT_EQ(fields.ConfiguredAction, "Reboot");
  EXPECT_EQ(FormatUserTime(fields.ActionTime), "10:00:00 PM");
  EXPECT_TRUE(fields.TimerEnabled);
  EXPECT_TRUE(fields.ForceTerminate);
  EXPECT_EQ(fields.WarnSeconds, 300);
  EXPECT_FALSE(fields.ShowOnClick);
  // Only ShowOnClick=No is appended. Action, time and timer flag are fixed, and the days,
  // terminate and warning setters wrote nothing.
  EXPECT_EQ(ReadFileText(), std::string(kFile) + "ShowOnClick=No\r\n");
}

// Only the action is fixed here. SaveChoices writes TimerEnable, ShowOnClick and Time in that
// order and skips Action, and 0.5 of a day is written as 12:00:00 PM.
TEST_F(SettingsPolicy, TheFreeKeysOfTheWindowsChoicesAreWrittenInTheirOrder) {
  policy_.SetText(kPolicyAction, "Hibernate");
  Settings settings(PrivateProfileStore());
  settings.Reload();
  settings.SaveChoices("Shutdown", true, true, 0.5);
  EXPECT_EQ(Entries(),
            (std::vector<std::pair<std::string, std::string>>{
                {"TimerEnable", "Yes"}, {"ShowOnClick", "Yes"}, {"Time", "12:00:00 PM"}}));
  // The copy keeps the policy's action, not the "Shutdown" passed in.
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Hibernate");
  EXPECT_TRUE(settings.Fields().TimerEnabled);
}

// "soon" cannot be read, so the first Reload returns a message and no time is known.
TEST_F(SettingsPolicy, AFixedTimeStandsInForAnUnreadableOneAndAReloadFollowsThePolicy) {
  WriteFileText("[Settings]\r\nTime=soon\r\nAction=Lock\r\n");
  Settings settings(PrivateProfileStore());
  EXPECT_TRUE(settings.Reload().has_value());
  EXPECT_FALSE(settings.TimeKnown());

  policy_.SetText(kPolicyTime, "6:05");
  policy_.SetText(kPolicyAction, "Suspend");
  // The policy's 6:05 stands in for the unreadable file time, so this reload reports nothing.
  EXPECT_FALSE(settings.Reload().has_value());
  EXPECT_TRUE(settings.TimeKnown());
  EXPECT_EQ(FormatUserTime(settings.Fields().ActionTime), "6:05:00 AM");
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Suspend");

  // The policy withdrawn: the file's own settings are back at the next reload.
  ScopedPolicyKey::Remove();
  // With the policy removed, "soon" is the time again and the reload reports it once more.
  EXPECT_TRUE(settings.Reload().has_value());
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Lock");
  EXPECT_FALSE(settings.Policy().FixesAnything());
}

// Each policy value here is rejected on its own: an unknown action, a misspelt day, and 7200
// seconds. 7200 is dropped outright rather than clamped, so the file's 0 remains.
TEST_F(SettingsPolicy, AnUnreadablePolicyValueLeavesTheUsersSetting) {
  WriteFileText(kFile);
  policy_.SetText(kPolicyAction, "Power off");
  policy_.SetText(kPolicyDays, "Mon,Fir");
  policy_.SetNumber(kPolicyWarnSeconds, 7200);
  Settings settings(PrivateProfileStore());
  ASSERT_FALSE(settings.Reload());
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Lock");
  EXPECT_EQ(settings.Fields().Days, "Sat,Sun");
  EXPECT_EQ(settings.Fields().WarnSeconds, 0);
  // The action is free to change because the policy's action was unreadable and fixes nothing.
  settings.SetAction("Reboot");
  EXPECT_EQ(settings.Fields().ConfiguredAction, "Reboot");
}

}  // namespace
