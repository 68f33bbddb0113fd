#include "power/readiness_readings.h"

#include <string>
#include <vector>

#include "core/power_rules.h"
#include "power/power.h"
#include "power/power_api.h"

namespace {

constexpr char kEventSource[] = "Duskwatch";

// Whether the token holds SeShutdownPrivilege, enabled or not: a held privilege can be
// enabled by the action itself, one that is missing cannot be had at all.
PrivilegeReading ReadPrivilege(PowerApi& api) {
  switch (ShutdownPrivilegePath(api.GetVersionExA().platform)) {
    case PrivilegePath::NotNeeded:
      return PrivilegeReading::NotNeeded;
    case PrivilegePath::Unsupported:
      return PrivilegeReading::Missing;
    case PrivilegePath::Adjust:
      break;
  }
  const UniqueApiHandle token(api, api.OpenProcessToken(TOKEN_QUERY));
  if (!token) return PrivilegeReading::Unknown;
  DWORD needed = 0;
  DWORD lastError = 0;
  if (api.GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &needed, &lastError) ||
      lastError != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DWORD)) {
    return PrivilegeReading::Unknown;
  }
  // DWORD elements keep the TOKEN_PRIVILEGES inside aligned.
  std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!api.GetTokenInformation(token.Get(), TokenPrivileges, buffer.data(), needed, &needed,
                               &lastError)) {
    return PrivilegeReading::Unknown;
  }
  LUID shutdown{};
  if (!api.LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &shutdown)) {
    return PrivilegeReading::Unknown;
  }
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& luid = privileges->Privileges[i].Luid;
    if (luid.LowPart == shutdown.LowPart && luid.HighPart == shutdown.HighPart) {
      return PrivilegeReading::Held;
    }
  }
  return PrivilegeReading::Missing;
}

// The source's key exists (even one this user may not read), or this user may create it
// under the Application log's key. Opens keys, creates none.
EventSourceReading ReadEventSource(PowerApi& api) {
  if (!IsWinNTVersion(api.GetVersionExA())) return EventSourceReading::NoEventLog;
  const std::string path = EventSourceKeyPath(kEventSource);
  HKEY opened = nullptr;
  const LONG status = api.RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), KEY_QUERY_VALUE, &opened);
  if (status == ERROR_SUCCESS) {
    const UniqueRegistryKey key(api, opened);
    return EventSourceReading::Registered;
  }
  if (status == ERROR_ACCESS_DENIED) return EventSourceReading::Registered;
  const std::string parent = path.substr(0, path.rfind('\\'));
  if (api.RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), KEY_CREATE_SUB_KEY, &opened) ==
      ERROR_SUCCESS) {
    const UniqueRegistryKey key(api, opened);
    return EventSourceReading::Registrable;
  }
  return EventSourceReading::NotRegistrable;
}

std::optional<SleepStatesReading> ReadSleepStates(PowerApi& api) {
  if (!MayAskPowrprof(api.GetVersionExA())) return std::nullopt;
  const HMODULE powrprof = api.LoadLibraryA("powrprof.dll");
  if (!IsLoadedModuleHandle(reinterpret_cast<uintptr_t>(powrprof))) return std::nullopt;
  SYSTEM_POWER_CAPABILITIES capabilities{};
  if (api.CallGetPwrCapabilities(powrprof, &capabilities) != true) return std::nullopt;
  SleepStatesReading states;
  states.s1 = capabilities.SystemS1 != FALSE;
  states.s2 = capabilities.SystemS2 != FALSE;
  states.s3 = capabilities.SystemS3 != FALSE;
  // AoAc (connected or modern standby) in the headers of Windows 8 and later, the third byte
  // of what older headers call spare2; older systems leave it zero.
  states.modernStandby = capabilities.spare2[2] != 0;
  return states;
}

std::optional<bool> ReadOnAcPower(PowerApi& api) {
  const std::optional<BYTE> line = api.GetSystemPowerStatus();
  if (line == BYTE{AC_LINE_ONLINE}) return true;
  if (line == BYTE{AC_LINE_OFFLINE}) return false;
  return std::nullopt;
}

}  // namespace

ReadinessReadings ReadSystemReadiness() {
  PowerApi& api = CurrentPowerApi();
  ReadinessReadings readings;
  readings.privilege = ReadPrivilege(api);
  readings.suspendOffered = SuspendAllowed();
  readings.hibernateOffered = HibernateAllowed();
  readings.wakeTimersAllowed = WakeTimersAllowed();
  readings.onAcPower = ReadOnAcPower(api);
  readings.eventSource = ReadEventSource(api);
  readings.sleepStates = ReadSleepStates(api);
  return readings;
}
