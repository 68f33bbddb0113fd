#include "power/nt_system.h"

#include <vector>

#include "core/power_rules.h"
#include "power/power_api.h"

bool EnableShutdownPrivilege() {
  PowerApi& api = CurrentPowerApi();
  switch (ShutdownPrivilegePath(api.GetVersionExA().platform)) {
    case PrivilegePath::NotNeeded:
      return true;
    case PrivilegePath::Unsupported:
      return false;
    case PrivilegePath::Adjust:
      break;
  }

  const UniqueApiHandle token(api, api.OpenProcessToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY));
  if (!token) return false;

  // A size probe: a token always has privileges, so asking with no buffer must fail with
  // ERROR_INSUFFICIENT_BUFFER. Anything else means the token cannot be read.
  DWORD needed = 0;
  DWORD lastError = 0;
  if (api.GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &needed, &lastError)) {
    return false;
  }
  if (lastError != ERROR_INSUFFICIENT_BUFFER) return false;

  LUID shutdownLuid{};
  if (!api.LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &shutdownLuid)) return false;

  TOKEN_PRIVILEGES request{};
  request.PrivilegeCount = 1;
  request.Privileges[0].Luid = shutdownLuid;
  request.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;

  // The first adjustment enables the privilege and reports how large the previous state is;
  // the second repeats it with a buffer of that size and decides the result. The last error
  // is not consulted, so a request the system accepts without granting (ERROR_NOT_ALL_ASSIGNED)
  // still counts as success, and ExitWindowsEx itself then reports the refusal.
  DWORD returnLength = 0;
  if (!api.AdjustTokenPrivileges(token.Get(), false, &request, sizeof(request), nullptr,
                                 &returnLength)) {
    return false;
  }
  std::vector<BYTE> previousState(returnLength);
  auto* previous =
      previousState.empty() ? nullptr : reinterpret_cast<TOKEN_PRIVILEGES*>(previousState.data());
  // The privilege stays enabled: the previous state is never restored.
  return api.AdjustTokenPrivileges(token.Get(), false, &request, returnLength, previous,
                                   &returnLength);
}
