// The seam between the power unit and Windows: every system call that the actions, probes,
// shutdown privilege and event log writer make goes through PowerApi. The product uses the
// Win32 implementation; tests put a recording fake in its place with ScopedPowerApi, so that
// the functions of power.h stay plain free functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/power_rules.h"
#include "platform/scoped_override.h"

class PowerApi {
 public:
  virtual ~PowerApi() = default;

  // kernel32 GetVersionExA with dwOSVersionInfoSize 148. All zero (platform 0) if it fails.
  virtual OsVersion GetVersionExA() = 0;

  // OpenProcessToken(GetCurrentProcess(), access). The token handle, or nullptr on failure;
  // the caller releases it with CloseHandle.
  virtual HANDLE OpenProcessToken(DWORD access) = 0;
  // GetTokenInformation. On failure *lastError receives GetLastError(); on success it is 0.
  virtual bool GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, void* buffer,
                                   DWORD length, DWORD* returnLength, DWORD* lastError) = 0;
  // LookupPrivilegeValueA(systemName, name, luid).
  virtual bool LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) = 0;
  // AdjustTokenPrivileges, arguments as Win32 takes them; true when it returned nonzero.
  virtual bool AdjustTokenPrivileges(HANDLE token, bool disableAll, TOKEN_PRIVILEGES* newState,
                                     DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                                     DWORD* returnLength) = 0;

  // user32 ExitWindowsEx(flags, reason); true when it returned nonzero.
  virtual bool ExitWindowsEx(UINT flags, DWORD reason) = 0;
  // user32 LockWorkStation; true when it returned nonzero.
  virtual bool LockWorkStation() = 0;

  // LoadLibraryA(name). A result below 32 is a failure. Each call adds a reference that is
  // never given back: see power.cpp.
  virtual HMODULE LoadLibraryA(const char* name) = 0;
  // GetProcAddress(module, name) of a BOOLEAN WINAPI (void) function of powrprof.dll
  // (IsPwrSuspendAllowed, IsPwrHibernateAllowed), then calls it. nullopt when not exported,
  // else whether it answered nonzero.
  virtual std::optional<bool> CallPowerProbe(HMODULE module, const char* name) = 0;
  // GetProcAddress(module, "SetSuspendState"), then calls it with the three flags. nullopt
  // when not exported, else whether it returned nonzero. Returns after the system resumed.
  virtual std::optional<bool> CallSetSuspendState(HMODULE module, bool hibernate,
                                                  bool forceCritical, bool disableWakeEvent) = 0;

  // GetProcAddress(module, "PowerGetActiveScheme"), then calls it with no root key. nullopt
  // when not exported (before Vista), else the Win32 status it returned; on ERROR_SUCCESS
  // *scheme receives memory that the caller releases with LocalFree.
  virtual std::optional<DWORD> CallPowerGetActiveScheme(HMODULE module, GUID** scheme) = 0;
  // GetProcAddress(module, name) of PowerReadACValueIndex or PowerReadDCValueIndex, then calls
  // it with no root key and the three GUIDs. nullopt when not exported, else the Win32 status
  // it returned; *index is meaningful only on ERROR_SUCCESS.
  virtual std::optional<DWORD> CallPowerReadValueIndex(HMODULE module, const char* name,
                                                       const GUID* scheme, const GUID* subgroup,
                                                       const GUID* setting, DWORD* index) = 0;
  // GetProcAddress(module, "GetPwrCapabilities"), then calls it. nullopt when not exported,
  // else whether it answered nonzero; *capabilities is meaningful only then.
  virtual std::optional<bool> CallGetPwrCapabilities(HMODULE module,
                                                     SYSTEM_POWER_CAPABILITIES* capabilities) = 0;
  // LocalFree of memory that a system call allocated. The result is not used.
  virtual void LocalFree(HLOCAL memory) = 0;
  // kernel32 GetSystemPowerStatus: its ACLineStatus (AC_LINE_OFFLINE, AC_LINE_ONLINE,
  // AC_LINE_BACKUP_POWER or AC_LINE_UNKNOWN), or nullopt when the call failed.
  virtual std::optional<BYTE> GetSystemPowerStatus() = 0;

  // CreateWaitableTimerA(no security attributes, manualReset, name). nullptr on failure;
  // the caller releases it with CloseHandle.
  virtual HANDLE CreateWaitableTimerA(bool manualReset, const char* name) = 0;
  // SetWaitableTimer(timer, &dueTime, period, no completion routine, no argument, resume).
  virtual bool SetWaitableTimer(HANDLE timer, int64_t dueTime, LONG period, bool resume) = 0;
  // CloseHandle of a token or timer handle. The result is not used.
  virtual void CloseHandle(HANDLE handle) = 0;

  // RegCreateKeyExA(root, subKey, 0, no class, options, access, default security, key, no
  // disposition). The Win32 status; *key is set only on ERROR_SUCCESS.
  virtual LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access,
                               HKEY* key) = 0;
  // RegOpenKeyExA(root, subKey, 0, access, key): opens an existing key, creates nothing. The
  // Win32 status; *key is set only on ERROR_SUCCESS.
  virtual LONG RegOpenKeyExA(HKEY root, const char* subKey, REGSAM access, HKEY* key) = 0;
  // RegSetValueExA(key, name, 0, type, data, size). The Win32 status.
  virtual LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data,
                              DWORD size) = 0;
  // RegCloseKey. The result is not used.
  virtual void RegCloseKey(HKEY key) = 0;

  // RegisterEventSourceA(server, source). nullptr on failure.
  virtual HANDLE RegisterEventSourceA(const char* server, const char* source) = 0;
  // ReportEventA with the arguments as given; true when it returned nonzero.
  virtual bool ReportEventA(HANDLE eventSource, WORD type, WORD category, DWORD eventId,
                            PSID userSid, WORD stringCount, DWORD dataSize, const char** strings,
                            void* data) = 0;
  // DeregisterEventSource. The result is not used.
  virtual void DeregisterEventSource(HANDLE eventSource) = 0;

  // The current local date and time as the user's short date, a blank and the user's long
  // time; the date alone at exactly midnight (see platform/date_time_text.h).
  virtual std::string DateTimeText() = 0;
  // Full, absolute path of the running executable (GetModuleFileNameA).
  virtual std::string ExecutablePath() = 0;
};

// The Win32 implementation; one per process.
PowerApi& Win32PowerApiInstance();

// The implementation in use: the innermost ScopedPowerApi's, else the Win32 one.
PowerApi& CurrentPowerApi();

// Puts another implementation in place for its lifetime (tests), then restores the previous
// one.
using ScopedPowerApi = ScopedOverride<PowerApi>;

// Owner of one resource obtained through a PowerApi, released through the same PowerApi.
// Move-only; a null value owns nothing.
template <typename Handle, void (PowerApi::*Release)(Handle)>
class ApiOwner {
 public:
  ApiOwner(PowerApi& api, Handle handle) : api_(&api), handle_(handle) {}
  ~ApiOwner() { Reset(); }
  ApiOwner(ApiOwner&& other) noexcept : api_(other.api_), handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  ApiOwner& operator=(ApiOwner&& other) noexcept {
    if (this != &other) {
      Reset();
      api_ = other.api_;
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }
  ApiOwner(const ApiOwner&) = delete;
  ApiOwner& operator=(const ApiOwner&) = delete;

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset() {
    if (handle_ != nullptr) (api_->*Release)(handle_);
    handle_ = nullptr;
  }

 private:
  PowerApi* api_;
  Handle handle_;
};

using UniqueApiHandle = ApiOwner<HANDLE, &PowerApi::CloseHandle>;  // token, timer
using UniqueRegistryKey = ApiOwner<HKEY, &PowerApi::RegCloseKey>;  // source key
using UniqueEventSource = ApiOwner<HANDLE, &PowerApi::DeregisterEventSource>;
using UniqueLocalMemory = ApiOwner<HLOCAL, &PowerApi::LocalFree>;  // active power scheme
