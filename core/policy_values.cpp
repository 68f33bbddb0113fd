#include "core/policy_values.h"

#include "core/ascii_text.h"
#include "core/power_action.h"
#include "core/schedule_entry.h"
#include "core/settings_values.h"

namespace {

// The text of a value, blanks dropped; nothing for a number or an empty text (an installer
// writes an empty text for a property the admin left out).
std::optional<std::string> TextOf(const std::optional<PolicyValue>& value) {
  if (!value || !value->text) return std::nullopt;
  std::string text(TrimBlanks(*value->text));
  if (text.empty()) return std::nullopt;
  return text;
}

// A number: a REG_DWORD, or a text of decimal digits alone (no sign, at most nine digits).
std::optional<uint32_t> NumberOf(const std::optional<PolicyValue>& value) {
  if (!value) return std::nullopt;
  if (value->number) return value->number;
  const std::optional<std::string> text = TextOf(value);
  if (!text || text->size() > 9) return std::nullopt;
  uint32_t number = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return number;
}

// 0 or 1 (Group Policy's enabled and disabled values); any other number fixes nothing.
std::optional<bool> SwitchOf(const std::optional<PolicyValue>& value) {
  const std::optional<uint32_t> number = NumberOf(value);
  if (!number || *number > 1) return std::nullopt;
  return *number == 1;
}

}  // namespace

PolicySettings ReadPolicySettings(const PolicyLookup& lookup) {
  PolicySettings policy;

  if (const std::optional<std::string> action = TextOf(lookup(kPolicyAction))) {
    for (const PowerActionInfo& info : kPowerActions) {
      if (SameIgnoringCase(*action, info.name)) policy.action = info.name;
    }
  }

  if (const std::optional<std::string> time = TextOf(lookup(kPolicyTime))) {
    uint16_t hour = 0;
    uint16_t minute = 0;
    if (ReadScheduleTime(*time, hour, minute)) {
      policy.hour = hour;
      policy.minute = minute;
    }
  }

  if (const std::optional<std::string> days = TextOf(lookup(kPolicyDays))) {
    const WeekdaysRead read = ReadWeekdays(*days);
    if (read.ok) policy.days = read.days;
  }

  policy.timerEnabled = SwitchOf(lookup(kPolicyTimerEnable));
  policy.terminate = SwitchOf(lookup(kPolicyTerminate));

  // Within the range the file takes, as the file reads it (1 to 4 give the shortest warning);
  // a number beyond it is a mistake, not a wish for the longest warning, so it fixes nothing.
  if (const std::optional<uint32_t> seconds = NumberOf(lookup(kPolicyWarnSeconds))) {
    if (*seconds <= static_cast<uint32_t>(kWarnSecondsMax)) {
      policy.warnSeconds = WarnSecondsFromText(std::to_string(*seconds));
    }
  }

  policy.noCancel = SwitchOf(lookup(kPolicyNoCancel)).value_or(false);
  return policy;
}
