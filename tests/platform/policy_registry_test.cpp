/*
 * Checks how ReadPolicyValue and ReadSystemPolicy merge the machine and user policy values and
 * which registry types they accept. Each test sets its values through a ScopedPolicyKey, then
 * reads them back. The machine's value wins value by value, and the user's fills what the machine
 * leaves unset.
 */
#include "platform/policy_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "support/policy_key.h"

namespace {

TEST(PolicyRegistry, WithoutTheKeyNothingIsFixed) {
  // A scope that sets no values: no single value reads back, and the merged policy fixes nothing.
  ScopedPolicyKey none;
  EXPECT_FALSE(ReadPolicyValue(kPolicyAction).has_value());
  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_FALSE(policy.FixesAnything());
  EXPECT_FALSE(policy.noCancel);
}

TEST(PolicyRegistry, TheMachineWinsValueByValueAndTheUserFillsTheRest) {
  ScopedPolicyKey key;
  key.SetText(kPolicyAction, "Reboot", HKEY_LOCAL_MACHINE);
  key.SetNumber(kPolicyWarnSeconds, 120, HKEY_LOCAL_MACHINE);
  // The user's Lock loses to the machine's Reboot, but the user's time and timer switch are taken
  // because the machine sets neither; no days are set anywhere, so days stays empty.
  key.SetText(kPolicyAction, "Lock");
  key.SetText(kPolicyTime, "06:30");
  key.SetNumber(kPolicyTimerEnable, 1);

  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_EQ(policy.action, "Reboot");
  EXPECT_EQ(policy.warnSeconds, 120);
  EXPECT_EQ(policy.hour, 6);
  EXPECT_EQ(policy.minute, 30);
  EXPECT_EQ(policy.timerEnabled, true);
  EXPECT_FALSE(policy.days.has_value());
}

TEST(PolicyRegistry, ReadsTextsAndNumbersOfTheTypesAnInstallerAndGroupPolicyWrite) {
  ScopedPolicyKey key;
  // REG_EXPAND_SZ is read as text just as REG_SZ is, and the number switch may arrive as the text
  // "1".
  key.SetText(kPolicyDays, "Mon-Fri", HKEY_CURRENT_USER, REG_EXPAND_SZ);
  key.SetText(kPolicyTerminate, "1");
  key.SetNumber(kPolicyNoCancel, 1);
  // A text stored without its terminating NUL, and a value of a type no policy uses.
  key.SetBytes(kPolicyTime, "21:15", REG_SZ);
  // A value stored as REG_BINARY is not a type the reader takes, so warnSeconds stays empty rather
  // than being decoded.
  key.SetBytes(kPolicyWarnSeconds, std::string("\x3c\0\0\0", 4), REG_BINARY);

  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_EQ(policy.days, ReadWeekdays("Mon-Fri").days);
  EXPECT_EQ(policy.terminate, true);
  EXPECT_TRUE(policy.noCancel);
  EXPECT_EQ(policy.hour, 21);
  EXPECT_EQ(policy.minute, 15);
  EXPECT_FALSE(policy.warnSeconds.has_value());
}

}  // namespace
