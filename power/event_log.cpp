#include "power/event_log.h"

#include "core/power_rules.h"
#include "power/power_api.h"

namespace {

constexpr char kMessageFileValue[] = "EventMessageFile";

// Points the source's registration at messageFile. A key that cannot be opened (no right to
// write under HKEY_LOCAL_MACHINE) is not an error: the report then relies on whatever
// registration exists.
void RegisterMessageFile(PowerApi& api, const std::string& source, const std::string& messageFile) {
  HKEY opened = nullptr;
  if (api.RegCreateKeyExA(HKEY_LOCAL_MACHINE, EventSourceKeyPath(source).c_str(),
                          REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) {
    return;
  }
  const UniqueRegistryKey key(api, opened);
  // The data is the ANSI text with its terminating NUL.
  const LONG status = api.RegSetValueExA(key.Get(), kMessageFileValue, REG_EXPAND_SZ,
                                         reinterpret_cast<const BYTE*>(messageFile.c_str()),
                                         static_cast<DWORD>(messageFile.size() + 1));
  if (status != ERROR_SUCCESS) {
    throw EventLogError(std::string("Failed to set data for '") + kMessageFileValue + "'");
  }
}

}  // namespace

void WriteEventLogEntry(const std::string& source, const std::string& messageFile, uint16_t type,
                        uint32_t id, const std::string& text) {
  PowerApi& api = CurrentPowerApi();
  if (!IsWinNTVersion(api.GetVersionExA())) return;  // Windows 9x has no event log.
  RegisterMessageFile(api, source, messageFile);

  const UniqueEventSource eventSource(api, api.RegisterEventSourceA(nullptr, source.c_str()));
  // Reported even without a handle: the system then rejects it, and that is all right, since
  // nobody is told about a lost entry.
  const char* strings[] = {text.c_str()};
  api.ReportEventA(eventSource.Get(), type, 0, id, nullptr, 1, 0, strings, nullptr);
}
