// PowerApi over the real Win32 functions. Each member is one call, with no decisions of its
// own; the decisions live in power.cpp, nt_system.cpp, event_log.cpp and core/power_rules.
#include <vector>

#include "platform/date_time_text.h"
#include "platform/module_path.h"
#include "power/power_api.h"

// The fixed-layout Win32 records that the unit relies on, on both 32- and 64-bit builds.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
// One LUID (8 bytes) plus its attributes DWORD (4) after the count DWORD (4) gives 16, so a
// single-privilege record can be passed as is.
static_assert(sizeof(TOKEN_PRIVILEGES) == 16, "one-entry TOKEN_PRIVILEGES is 16 bytes");

namespace {

using PowerProbeFn = BOOLEAN(WINAPI*)();
using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
using PowerGetActiveSchemeFn = DWORD(WINAPI*)(HKEY, GUID**);
using PowerReadValueIndexFn = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD*);
using GetPwrCapabilitiesFn = BOOLEAN(WINAPI*)(SYSTEM_POWER_CAPABILITIES*);

// GetProcAddress gives a generic FARPROC; going through void(*)() tells the compiler the
// real signature is known to the caller.
template <typename Fn>
Fn ProcAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// Failures reach callers only as nullptr, nullopt, an empty value or a raw status code, with no
// retries or logging here.
class Win32PowerApi final : public PowerApi {
 public:
  OsVersion GetVersionExA() override {
    OSVERSIONINFOA info{};
    // The size field must be set before the call, or GetVersionExA rejects the record.
    info.dwOSVersionInfoSize = sizeof(info);
    // On failure the caller gets a value-initialized OsVersion, not a partial one.
    if (!::GetVersionExA(&info)) return {};
    return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
  }

  // A returned token belongs to the caller, who releases it through CloseHandle; nullptr means the
  // token could not be opened.
  HANDLE OpenProcessToken(DWORD access) override {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), access, &token)) return nullptr;
    return token;
  }

  bool GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, void* buffer,
                           DWORD length, DWORD* returnLength, DWORD* lastError) override {
    const BOOL ok = ::GetTokenInformation(token, infoClass, buffer, length, returnLength);
    *lastError = ok ? 0 : ::GetLastError();
    return ok != FALSE;
  }

  bool LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) override {
    return ::LookupPrivilegeValueA(systemName, name, luid) != FALSE;
  }

  bool AdjustTokenPrivileges(HANDLE token, bool disableAll, TOKEN_PRIVILEGES* newState,
                             DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                             DWORD* returnLength) override {
    return ::AdjustTokenPrivileges(token, disableAll ? TRUE : FALSE, newState, bufferLength,
                                   previousState, returnLength) != FALSE;
  }

  bool ExitWindowsEx(UINT flags, DWORD reason) override {
    return ::ExitWindowsEx(flags, reason) != FALSE;
  }

  bool LockWorkStation() override { return ::LockWorkStation() != FALSE; }

  HMODULE LoadLibraryA(const char* name) override { return ::LoadLibraryA(name); }

  // nullopt means the export is missing, which callers can tell apart from a probe that answers
  // false. The name must be an export that takes no arguments and returns BOOLEAN, because every
  // name is called through that signature.
  std::optional<bool> CallPowerProbe(HMODULE module, const char* name) override {
    const FARPROC proc = ::GetProcAddress(module, name);
    if (proc == nullptr) return std::nullopt;
    return ProcAs<PowerProbeFn>(proc)() != FALSE;
  }

  std::optional<bool> CallSetSuspendState(HMODULE module, bool hibernate, bool forceCritical,
                                          bool disableWakeEvent) override {
    const FARPROC proc = ::GetProcAddress(module, "SetSuspendState");
    if (proc == nullptr) return std::nullopt;
    // The order is hibernate, forceCritical, disableWakeEvent, matching the SetSuspendState
    // export.
    return ProcAs<SetSuspendStateFn>(proc)(hibernate ? TRUE : FALSE, forceCritical ? TRUE : FALSE,
                                           disableWakeEvent ? TRUE : FALSE) != FALSE;
  }

  std::optional<DWORD> CallPowerGetActiveScheme(HMODULE module, GUID** scheme) override {
    const FARPROC proc = ::GetProcAddress(module, "PowerGetActiveScheme");
    if (proc == nullptr) return std::nullopt;
    // A null root key reads the system's active scheme. The result is the Win32 status, where zero
    // is success, and the GUID the system allocates is freed through LocalFree.
    return ProcAs<PowerGetActiveSchemeFn>(proc)(nullptr, scheme);
  }

  std::optional<DWORD> CallPowerReadValueIndex(HMODULE module, const char* name, const GUID* scheme,
                                               const GUID* subgroup, const GUID* setting,
                                               DWORD* index) override {
    // The name chooses which export of this signature runs, so one wrapper serves each of them.
    const FARPROC proc = ::GetProcAddress(module, name);
    if (proc == nullptr) return std::nullopt;
    return ProcAs<PowerReadValueIndexFn>(proc)(nullptr, scheme, subgroup, setting, index);
  }

  std::optional<bool> CallGetPwrCapabilities(HMODULE module,
                                             SYSTEM_POWER_CAPABILITIES* capabilities) override {
    const FARPROC proc = ::GetProcAddress(module, "GetPwrCapabilities");
    if (proc == nullptr) return std::nullopt;
    // Three outcomes: nullopt for no export, false for a failed call, and true once the record has
    // been filled.
    return ProcAs<GetPwrCapabilitiesFn>(proc)(capabilities) != FALSE;
  }

  void LocalFree(HLOCAL memory) override { ::LocalFree(memory); }

  std::optional<BYTE> GetSystemPowerStatus() override {
    SYSTEM_POWER_STATUS status{};
    if (!::GetSystemPowerStatus(&status)) return std::nullopt;
    // Only the AC line byte is kept: 0 means offline, 1 online, 255 unknown.
    return status.ACLineStatus;
  }

  HANDLE CreateWaitableTimerA(bool manualReset, const char* name) override {
    // Default security and a handle that is not inherited. A false manualReset gives a
    // synchronization timer.
    return ::CreateWaitableTimerA(nullptr, manualReset ? TRUE : FALSE, name);
  }

  bool SetWaitableTimer(HANDLE timer, int64_t dueTime, LONG period, bool resume) override {
    LARGE_INTEGER due{};
    // A positive due time is an absolute UTC time and a negative one is relative, both in 100 ns
    // units. A period of 0 fires once, and no completion routine is attached.
    due.QuadPart = dueTime;
    return ::SetWaitableTimer(timer, &due, period, nullptr, nullptr, resume ? TRUE : FALSE) !=
           FALSE;
  }

  void CloseHandle(HANDLE handle) override { ::CloseHandle(handle); }

  LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access,
                       HKEY* key) override {
    HKEY opened = nullptr;
    const LONG status =
        ::RegCreateKeyExA(root, subKey, 0, nullptr, options, access, nullptr, &opened, nullptr);
    // The caller's key is written only on success and left untouched otherwise. Whether the key
    // was created or already existed is not reported.
    if (status == ERROR_SUCCESS) *key = opened;
    return status;
  }

  LONG RegOpenKeyExA(HKEY root, const char* subKey, REGSAM access, HKEY* key) override {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyExA(root, subKey, 0, access, &opened);
    if (status == ERROR_SUCCESS) *key = opened;
    return status;
  }

  LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data,
                      DWORD size) override {
    return ::RegSetValueExA(key, name, 0, type, data, size);
  }

  void RegCloseKey(HKEY key) override { ::RegCloseKey(key); }

  HANDLE RegisterEventSourceA(const char* server, const char* source) override {
    return ::RegisterEventSourceA(server, source);
  }

  bool ReportEventA(HANDLE eventSource, WORD type, WORD category, DWORD eventId, PSID userSid,
                    WORD stringCount, DWORD dataSize, const char** strings, void* data) override {
    return ::ReportEventA(eventSource, type, category, eventId, userSid, stringCount, dataSize,
                          strings, data) != FALSE;
  }

  void DeregisterEventSource(HANDLE eventSource) override { ::DeregisterEventSource(eventSource); }

  std::string DateTimeText() override { return CurrentDateTimeText(); }

  std::string ExecutablePath() override {
    const std::string module = RunningModulePath();
    if (module.empty()) return {};
    // The path the process was started under, made absolute.
    const DWORD needed = ::GetFullPathNameA(module.c_str(), 0, nullptr, nullptr);
    // The first call returns the size including the terminating null, and the second the
    // characters written without it. For example, a needed size of 20 is followed by a written
    // count of 19.
    if (needed == 0) return module;
    std::vector<char> full(needed);
    const DWORD written =
        ::GetFullPathNameA(module.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A failed second call, or a count that no longer fits because the path changed in between,
    // falls back to the unresolved module path.
    if (written == 0 || written >= full.size()) return module;
    return std::string(full.data(), written);
  }
};

}  // namespace

PowerApi& Win32PowerApiInstance() {
  // One instance for the whole process, created on first use.
  static Win32PowerApi api;
  return api;
}
