#include "platform/policy_registry.h"

#include <windows.h>

#include <vector>

namespace {

// A policy text is short (a time, a list of days, an action); anything longer than this is not
// one and is not read.
constexpr DWORD kMaxPolicyText = 256;

std::optional<PolicyValue> ReadFrom(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kPolicyKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  std::optional<PolicyValue> value;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD number = 0;
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) ==
          ERROR_SUCCESS) {
        value = PolicyValue{std::nullopt, number};
      }
    } else if ((type == REG_SZ || type == REG_EXPAND_SZ) && size <= kMaxPolicyText) {
      // One more byte than the value holds: a text stored without its terminating NUL still
      // ends in one here.
      std::vector<char> text(size + 1, '\0');
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                           &size) == ERROR_SUCCESS) {
        value = PolicyValue{std::string(text.data()), std::nullopt};
      }
    }
  }
  RegCloseKey(key);
  return value;
}

}  // namespace

std::optional<PolicyValue> ReadPolicyValue(const char* name) {
  if (std::optional<PolicyValue> machine = ReadFrom(HKEY_LOCAL_MACHINE, name)) return machine;
  return ReadFrom(HKEY_CURRENT_USER, name);
}

PolicySettings ReadSystemPolicy() { return ReadPolicySettings(ReadPolicyValue); }
