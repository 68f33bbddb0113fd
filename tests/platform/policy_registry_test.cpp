#include "platform/policy_registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Software\Policies\Duskwatch of both roots, made for a test and removed after it, so that
// each test starts with no policy at all.
class PolicyRegistry : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }

  static void Remove() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, kPolicyKey);
  }
  static HKEY Open(HKEY root) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
  }
  static void SetText(HKEY root, const char* name, const std::string& text, DWORD type = REG_SZ) {
    HKEY key = Open(root);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetNumber(HKEY root, const char* name, DWORD number) {
    HKEY key = Open(root);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetBytes(HKEY root, const char* name, const std::string& bytes, DWORD type) {
    HKEY key = Open(root);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(PolicyRegistry, WithoutTheKeyNothingIsFixed) {
  EXPECT_FALSE(ReadPolicyValue(kPolicyAction).has_value());
  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_FALSE(policy.FixesAnything());
  EXPECT_FALSE(policy.noCancel);
}

TEST_F(PolicyRegistry, TheMachineWinsValueByValueAndTheUserFillsTheRest) {
  SetText(HKEY_LOCAL_MACHINE, kPolicyAction, "Reboot");
  SetNumber(HKEY_LOCAL_MACHINE, kPolicyWarnSeconds, 120);
  SetText(HKEY_CURRENT_USER, kPolicyAction, "Lock");
  SetText(HKEY_CURRENT_USER, kPolicyTime, "06:30");
  SetNumber(HKEY_CURRENT_USER, kPolicyTimerEnable, 1);

  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_EQ(policy.action, "Reboot");
  EXPECT_EQ(policy.warnSeconds, 120);
  EXPECT_EQ(policy.hour, 6);
  EXPECT_EQ(policy.minute, 30);
  EXPECT_EQ(policy.timerEnabled, true);
  EXPECT_FALSE(policy.days.has_value());
}

TEST_F(PolicyRegistry, ReadsTextsAndNumbersOfTheTypesAnInstallerAndGroupPolicyWrite) {
  SetText(HKEY_CURRENT_USER, kPolicyDays, "Mon-Fri", REG_EXPAND_SZ);
  SetText(HKEY_CURRENT_USER, kPolicyTerminate, "1");
  SetNumber(HKEY_CURRENT_USER, kPolicyNoCancel, 1);
  // A text stored without its terminating NUL, and a value of a type no policy uses.
  SetBytes(HKEY_CURRENT_USER, kPolicyTime, "21:15", REG_SZ);
  SetBytes(HKEY_CURRENT_USER, kPolicyWarnSeconds, std::string("\x3c\0\0\0", 4), REG_BINARY);

  const PolicySettings policy = ReadSystemPolicy();
  EXPECT_EQ(policy.days, ReadWeekdays("Mon-Fri").days);
  EXPECT_EQ(policy.terminate, true);
  EXPECT_TRUE(policy.noCancel);
  EXPECT_EQ(policy.hour, 21);
  EXPECT_EQ(policy.minute, 15);
  EXPECT_FALSE(policy.warnSeconds.has_value());
}

}  // namespace
