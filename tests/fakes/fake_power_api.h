// A recording fake of PowerApi: it answers as configured and writes down every call, so that
// tests can check which system calls an action makes, with which arguments and in what order,
// and that every handle it was given went back.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "power/power_api.h"

// Handles are made-up addresses counted up from 0x1000. The fake never dereferences them; it only
// looks them up by address to name their kind in the log.
class FakePowerApi : public PowerApi {
 public:
  // ---- What the fake system answers. Defaults: Windows XP, everything succeeds. ----
  OsVersion version{2, 5, 1};
  // When false, OpenProcessToken returns null and no token handle becomes live.
  bool openTokenSucceeds = true;
  // With the defaults, any call that is not a TokenPrivileges query with a big enough buffer
  // returns false with ERROR_INSUFFICIENT_BUFFER. It still reports the needed size.
  bool tokenProbeSucceeds = false;  // a size probe with no buffer fails on a real system...
  DWORD tokenProbeLastError = ERROR_INSUFFICIENT_BUFFER;  // ...with this error
  bool lookupSucceeds = true;
  // LookupPrivilegeValueA writes this value only when lookupSucceeds. By default it equals the one
  // held privilege.
  LUID shutdownLuid{19, 0};
  // The privileges the token holds, as GetTokenInformation(TokenPrivileges) with a buffer
  // reports them.
  std::vector<LUID> heldPrivileges{LUID{19, 0}};
  // Only the first AdjustTokenPrivileges call uses this flag and writes previousStateLength into
  // returnLength. Every later call answers secondAdjustSucceeds and leaves returnLength as it was.
  bool firstAdjustSucceeds = true;
  DWORD previousStateLength = 16;  // what the first adjustment reports as returned length
  bool secondAdjustSucceeds = true;
  bool exitWindowsResult = true;
  bool lockResult = true;
  // Module() logs a module equal to this value as "powrprof" and any other as "other module". The
  // fake itself never tests the value.
  uintptr_t powrprofHandle = 0x7FF10000;             // what LoadLibraryA returns; < 32 is a failure
  std::optional<bool> isPwrSuspendAllowed = true;    // nullopt: not exported
  std::optional<bool> isPwrHibernateAllowed = true;  // nullopt: not exported
  std::optional<bool> setSuspendStateResult = true;  // nullopt: not exported
  // The power plan (Vista and later). The default is a system without one, as on Windows XP.
  std::optional<DWORD> activeSchemeStatus;            // PowerGetActiveScheme; nullopt: not exported
  std::optional<BYTE> acLineStatus = AC_LINE_ONLINE;  // GetSystemPowerStatus; nullopt: fails
  // On ERROR_SUCCESS the index is acWakeTimers for PowerReadACValueIndex and dcWakeTimers for any
  // other name.
  std::optional<DWORD> readValueStatus = ERROR_SUCCESS;  // both reads; nullopt: not exported
  DWORD acWakeTimers = 1;  // "Allow wake timers" as PowerReadACValueIndex reads it
  DWORD dcWakeTimers = 1;  // ...and PowerReadDCValueIndex
  // GetPwrCapabilities; nullopt: not exported. Its answer fills `capabilities`.
  std::optional<bool> pwrCapabilitiesResult = true;
  // Starts zero-filled and marks only S3 and S4 as present. It is copied out only when
  // pwrCapabilitiesResult is true.
  SYSTEM_POWER_CAPABILITIES capabilities = [] {
    SYSTEM_POWER_CAPABILITIES c{};
    c.SystemS3 = TRUE;
    c.SystemS4 = TRUE;
    return c;
  }();
  bool createTimerSucceeds = true;
  // SetWaitableTimer also fails for a null timer, whatever this flag says.
  bool setTimerSucceeds = true;
  LONG regCreateStatus = ERROR_SUCCESS;
  LONG regSetStatus = ERROR_SUCCESS;
  // RegOpenKeyExA by the key path it is asked for; a path not listed is not found.
  std::map<std::string, LONG> regOpenStatus;
  bool registerSucceeds = true;
  std::string dateTimeText = "1/15/2026 1:05:09 PM";
  std::string executablePath = "C:\\Program Files\\Duskwatch\\Duskwatch.exe";

  // ---- What was asked. ----
  // Every call in order, as "Name(arguments that matter)".
  std::vector<std::string> calls;

  struct Adjustment {
    bool disableAll;
    std::vector<BYTE> request;  // the bytes of the TOKEN_PRIVILEGES passed, bufferLength long
    DWORD bufferLength;
    bool previousStateGiven;
    // The value *returnLength held when the call came in, captured before the first call
    // overwrites it.
    DWORD returnLengthOnEntry;
  };
  std::vector<Adjustment> adjustments;

  struct ValueWrite {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<ValueWrite> valueWrites;

  struct Report {
    // A report with a null source is still recorded, but ReportEventA then returns false.
    bool sourceRegistered;  // false: reported with the null handle
    WORD type;
    WORD category;
    DWORD id;
    bool sidGiven;
    std::vector<std::string> strings;
    DWORD dataSize;
    bool dataGiven;
  };
  std::vector<Report> reports;

  // Handles (token, timer, key, event source) handed out and not yet given back.
  std::map<void*, std::string> liveHandles;

  // The calls without the given names (e.g. without the many "GetVersionExA").
  std::vector<std::string> CallsWithout(const std::vector<std::string>& names) const {
    std::vector<std::string> kept;
    for (const std::string& call : calls) {
      // The name is everything before '('. A call without one, such as "LockWorkStation", is kept
      // whole because find gives npos and substr then takes the full string.
      const std::string name = call.substr(0, call.find('('));
      if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(call);
    }
    return kept;
  }
  // How many calls begin with `prefix`.
  size_t CountCalls(const std::string& prefix) const {
    // Prefix match: "ReportEventA(" counts every report, and "PowerRead" counts both the AC and
    // the DC reads.
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.compare(0, prefix.size(), prefix) == 0;
    }));
  }
  // Position of the first call that begins with `prefix`, or calls.size().
  size_t IndexOf(const std::string& prefix) const {
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    }
    // Returning calls.size() for a missing call puts it after every present one when tests compare
    // positions.
    return calls.size();
  }
  // The reported entries as "type:id", in order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (const Report& r : reports) {
      // For example, type 1 with id 100 gives "1:100".
      entries.push_back(std::to_string(r.type) + ":" + std::to_string(r.id));
    }
    return entries;
  }

  // ---- PowerApi ----
  OsVersion GetVersionExA() override {
    calls.push_back("GetVersionExA");
    return version;
  }

  HANDLE OpenProcessToken(DWORD access) override {
    calls.push_back("OpenProcessToken(" + Hex(access) + ")");
    return openTokenSucceeds ? NewHandle<HANDLE>("token") : nullptr;
  }

  bool GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, void* buffer,
                           DWORD length, DWORD* returnLength, DWORD* lastError) override {
    calls.push_back("GetTokenInformation(" + Kind(token) + ", " +
                    std::to_string(static_cast<int>(infoClass)) + ", " + Ptr(buffer) + ", " +
                    std::to_string(length) + ")");
    // One DWORD count plus one LUID_AND_ATTRIBUTES per held privilege. With the default single
    // privilege that is 4 + 12 = 16 bytes.
    const DWORD needed =
        static_cast<DWORD>(sizeof(DWORD) + heldPrivileges.size() * sizeof(LUID_AND_ATTRIBUTES));
    // Every held privilege is reported with Attributes 0, so none shows as enabled.
    if (buffer != nullptr && infoClass == TokenPrivileges && length >= needed) {
      auto* privileges = static_cast<TOKEN_PRIVILEGES*>(buffer);
      privileges->PrivilegeCount = static_cast<DWORD>(heldPrivileges.size());
      for (size_t i = 0; i < heldPrivileges.size(); ++i) {
        privileges->Privileges[i].Luid = heldPrivileges[i];
        privileges->Privileges[i].Attributes = 0;
      }
      *returnLength = needed;
      *lastError = 0;
      return true;
    }
    *returnLength = needed;
    *lastError = tokenProbeSucceeds ? 0 : tokenProbeLastError;
    return tokenProbeSucceeds;
  }

  bool LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) override {
    calls.push_back(std::string("LookupPrivilegeValueA(") + (systemName ? systemName : "null") +
                    ", " + name + ")");
    if (lookupSucceeds) *luid = shutdownLuid;
    return lookupSucceeds;
  }

  bool AdjustTokenPrivileges(HANDLE token, bool disableAll, TOKEN_PRIVILEGES* newState,
                             DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                             DWORD* returnLength) override {
    calls.push_back("AdjustTokenPrivileges(" + Kind(token) + ", " + std::to_string(bufferLength) +
                    ", " + Ptr(previousState) + ")");
    // *returnLength is read on every call, so the caller must always pass a valid pointer.
    Adjustment a{disableAll, {}, bufferLength, previousState != nullptr, *returnLength};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(newState);
    a.request.assign(bytes, bytes + sizeof(TOKEN_PRIVILEGES));
    // Decided before the push, so only the very first adjustment counts as first.
    const bool first = adjustments.empty();
    adjustments.push_back(a);
    if (first) {
      *returnLength = previousStateLength;
      return firstAdjustSucceeds;
    }
    return secondAdjustSucceeds;
  }

  bool ExitWindowsEx(UINT flags, DWORD reason) override {
    calls.push_back("ExitWindowsEx(" + std::to_string(flags) + ", " + Hex(reason) + ")");
    return exitWindowsResult;
  }

  bool LockWorkStation() override {
    calls.push_back("LockWorkStation");
    return lockResult;
  }

  HMODULE LoadLibraryA(const char* name) override {
    calls.push_back(std::string("LoadLibraryA(") + name + ")");
    return reinterpret_cast<HMODULE>(powrprofHandle);
  }

  std::optional<bool> CallPowerProbe(HMODULE module, const char* name) override {
    calls.push_back(std::string(name) + "(" + Module(module) + ")");
    if (std::strcmp(name, "IsPwrSuspendAllowed") == 0) return isPwrSuspendAllowed;
    if (std::strcmp(name, "IsPwrHibernateAllowed") == 0) return isPwrHibernateAllowed;
    return std::nullopt;
  }

  std::optional<bool> CallSetSuspendState(HMODULE module, bool hibernate, bool forceCritical,
                                          bool disableWakeEvent) override {
    calls.push_back("SetSuspendState(" + Module(module) + ", " + std::to_string(hibernate) + ", " +
                    std::to_string(forceCritical) + ", " + std::to_string(disableWakeEvent) + ")");
    return setSuspendStateResult;
  }

  std::optional<DWORD> CallPowerGetActiveScheme(HMODULE module, GUID** scheme) override {
    calls.push_back("PowerGetActiveScheme(" + Module(module) + ")");
    // An optional compared with a value is false when empty, so a missing export hands out no
    // scheme handle.
    if (activeSchemeStatus == DWORD{ERROR_SUCCESS}) *scheme = NewHandle<GUID*>("scheme");
    return activeSchemeStatus;
  }

  std::optional<DWORD> CallPowerReadValueIndex(HMODULE module, const char* name, const GUID* scheme,
                                               const GUID* subgroup, const GUID* setting,
                                               DWORD* index) override {
    // The scheme is logged by its kind, so one from PowerGetActiveScheme shows as "scheme".
    // Subgroup and setting are logged as GUID text.
    calls.push_back(std::string(name) + "(" + Module(module) + ", " +
                    Kind(const_cast<GUID*>(scheme)) + ", " + GuidText(*subgroup) + ", " +
                    GuidText(*setting) + ")");
    if (readValueStatus == DWORD{ERROR_SUCCESS}) {
      *index = std::strcmp(name, "PowerReadACValueIndex") == 0 ? acWakeTimers : dcWakeTimers;
    }
    return readValueStatus;
  }

  std::optional<bool> CallGetPwrCapabilities(HMODULE module,
                                             SYSTEM_POWER_CAPABILITIES* caps) override {
    calls.push_back("GetPwrCapabilities(" + Module(module) + ")");
    // An optional compared with true is false for both nullopt and false, so caps is filled only
    // on a true answer.
    if (pwrCapabilitiesResult == true) *caps = capabilities;
    return pwrCapabilitiesResult;
  }

  void LocalFree(HLOCAL memory) override {
    calls.push_back("LocalFree(" + Kind(memory) + ")");
    Release(memory);
  }

  std::optional<BYTE> GetSystemPowerStatus() override {
    calls.push_back("GetSystemPowerStatus");
    return acLineStatus;
  }

  HANDLE CreateWaitableTimerA(bool manualReset, const char* name) override {
    calls.push_back("CreateWaitableTimerA(" + std::to_string(manualReset) + ", " +
                    (name ? name : "null") + ")");
    return createTimerSucceeds ? NewHandle<HANDLE>("timer") : nullptr;
  }

  bool SetWaitableTimer(HANDLE timer, int64_t dueTime, LONG period, bool resume) override {
    calls.push_back("SetWaitableTimer(" + Kind(timer) + ", " + std::to_string(dueTime) + ", " +
                    std::to_string(period) + ", " + std::to_string(resume) + ")");
    return timer != nullptr && setTimerSucceeds;
  }

  void CloseHandle(HANDLE handle) override {
    calls.push_back("CloseHandle(" + Kind(handle) + ")");
    Release(handle);
  }

  LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM access,
                       HKEY* key) override {
    calls.push_back(std::string("RegCreateKeyExA(") +
                    (root == HKEY_LOCAL_MACHINE ? "HKLM" : "other root") + ", " + subKey + ", " +
                    std::to_string(options) + ", " + Hex(access) + ")");
    if (regCreateStatus == ERROR_SUCCESS) *key = NewHandle<HKEY>("key");
    return regCreateStatus;
  }

  LONG RegOpenKeyExA(HKEY root, const char* subKey, REGSAM access, HKEY* key) override {
    calls.push_back(std::string("RegOpenKeyExA(") +
                    (root == HKEY_LOCAL_MACHINE ? "HKLM" : "other root") + ", " + subKey + ", " +
                    Hex(access) + ")");
    const auto it = regOpenStatus.find(subKey);
    // A path not in the map falls back to ERROR_FILE_NOT_FOUND.
    const LONG status = it == regOpenStatus.end() ? LONG{ERROR_FILE_NOT_FOUND} : it->second;
    if (status == ERROR_SUCCESS) *key = NewHandle<HKEY>("key");
    return status;
  }

  LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const BYTE* data,
                      DWORD size) override {
    calls.push_back("RegSetValueExA(" + Kind(key) + ", " + name + ", " + std::to_string(type) +
                    ", " + std::to_string(size) + ")");
    // Copies size bytes of data so tests can check the exact bytes written, whatever status is
    // returned.
    valueWrites.push_back({name, type, std::vector<BYTE>(data, data + size)});
    return regSetStatus;
  }

  void RegCloseKey(HKEY key) override {
    calls.push_back("RegCloseKey(" + Kind(key) + ")");
    Release(key);
  }

  HANDLE RegisterEventSourceA(const char* server, const char* source) override {
    calls.push_back(std::string("RegisterEventSourceA(") + (server ? server : "null") + ", " +
                    source + ")");
    return registerSucceeds ? NewHandle<HANDLE>("source") : nullptr;
  }

  bool ReportEventA(HANDLE eventSource, WORD type, WORD category, DWORD eventId, PSID userSid,
                    WORD stringCount, DWORD dataSize, const char** strings, void* data) override {
    calls.push_back("ReportEventA(" + Kind(eventSource) + ", " + std::to_string(type) + ", " +
                    std::to_string(eventId) + ")");
    // The SID and the raw data are recorded only as present or absent, together with dataSize.
    Report r{eventSource != nullptr, type, category, eventId,
             userSid != nullptr,     {},   dataSize, data != nullptr};
    for (WORD i = 0; i < stringCount; ++i) r.strings.emplace_back(strings[i]);
    reports.push_back(r);
    return eventSource != nullptr;
  }

  void DeregisterEventSource(HANDLE eventSource) override {
    calls.push_back("DeregisterEventSource(" + Kind(eventSource) + ")");
    Release(eventSource);
  }

  // Neither of these is logged, so they never show up in calls.
  std::string DateTimeText() override { return dateTimeText; }
  std::string ExecutablePath() override { return executablePath; }

 private:
  template <typename Handle>
  Handle NewHandle(const std::string& kind) {
    // Increments before use, so the first handle is 0x1004 and no handle is ever null or reused.
    nextHandle_ += 4;
    void* h = reinterpret_cast<void*>(nextHandle_);
    liveHandles[h] = kind;
    // kinds_ is never cleared, so a released handle still logs by its kind. A double CloseHandle
    // logs "CloseHandle(token)" and then the not-held marker.
    kinds_[h] = kind;
    return static_cast<Handle>(h);
  }
  std::string Kind(void* handle) const {
    if (handle == nullptr) return "null";
    const auto it = kinds_.find(handle);
    return it == kinds_.end() ? "unknown" : it->second;
  }
  std::string Module(HMODULE module) const {
    return reinterpret_cast<uintptr_t>(module) == powrprofHandle ? "powrprof" : "other module";
  }
  void Release(void* handle) {
    if (liveHandles.erase(handle) == 0) calls.push_back("(released a handle not held)");
  }
  static std::string Hex(unsigned long value) {
    char text[16];
    // For example, an access of 40 logs as "0x28".
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
  }
  static std::string Ptr(const void* p) { return p ? "buffer" : "null"; }
  // The registry form of a GUID, upper case, without braces.
  static std::string GuidText(const GUID& g) {
    // The formatted GUID is 36 characters plus the terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
  }

  uintptr_t nextHandle_ = 0x1000;
  std::map<void*, std::string> kinds_;
};
