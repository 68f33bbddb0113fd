// Software\Policies\Duskwatch of the machine and the user, as a test sets it: gone when the
// owner is made and again when it goes, so that no test sees another's policy.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/policy_values.h"

class ScopedPolicyKey {
 public:
  ScopedPolicyKey() { Remove(); }
  ~ScopedPolicyKey() { Remove(); }
  ScopedPolicyKey(const ScopedPolicyKey&) = delete;
  ScopedPolicyKey& operator=(const ScopedPolicyKey&) = delete;

  static void Remove() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, kPolicyKey);
  }

  // REG_SZ (or `type`) with its terminating NUL.
  void SetText(const char* name, const std::string& text, HKEY root = HKEY_CURRENT_USER,
               DWORD type = REG_SZ) {
    SetBytes(name, std::string(text.c_str(), text.size() + 1), type, root);
  }
  void SetNumber(const char* name, DWORD number, HKEY root = HKEY_CURRENT_USER) {
    SetBytes(name, std::string(reinterpret_cast<const char*>(&number), sizeof number), REG_DWORD,
             root);
  }
  // The bytes as given, of any type.
  void SetBytes(const char* name, const std::string& bytes, DWORD type,
                HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(root, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};
