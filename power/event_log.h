// The Application event log writer of Duskwatch.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Event types used by Duskwatch (EVENTLOG_SUCCESS, EVENTLOG_ERROR_TYPE).
constexpr uint16_t kEventTypeSuccess = 0;
constexpr uint16_t kEventTypeError = 1;

// Raised when the source key is open but "EventMessageFile" cannot be written. Nothing in the
// power unit catches it: it ends the action and reaches the action's caller.
class EventLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Off the NT platform: does nothing. On NT: points "EventMessageFile" (REG_EXPAND_SZ) of
// HKLM\System\CurrentControlSet\Services\EventLog\Application\<source> at messageFile (at every
// call; silently skipped when the key cannot be opened or created), registers the source,
// reports one event (category 0, no SID, one insertion string `text`, no data) even when the
// registration failed, and releases the source. Throws EventLogError("Failed to set data for
// 'EventMessageFile'") when the value cannot be set; then nothing is reported.
void WriteEventLogEntry(const std::string& source, const std::string& messageFile, uint16_t type,
                        uint32_t id, const std::string& text);
