#include "platform/locale_time.h"

#include <windows.h>

#include <stdexcept>

#include "platform/date_time_text.h"
#include "platform/system_time.h"

namespace {

// One locale value of the user; false (and `value` untouched) when the system has none.
bool ReadLocaleValue(LCTYPE type, std::string& value) {
  char buffer[128];
  int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(sizeof buffer));
  if (length <= 0) return false;
  value.assign(buffer, static_cast<size_t>(length - 1));  // length counts the terminating NUL
  return true;
}

}  // namespace

TimeRules UserTimeRules() {
  TimeRules rules;
  std::string value;
  // An empty separator would let the hour's digits run into the minutes'; keep ":" then.
  if (ReadLocaleValue(LOCALE_STIME, value) && !value.empty()) rules.separator = value;
  if (ReadLocaleValue(LOCALE_SDECIMAL, value) && !value.empty()) rules.decimal = value;
  // Regions with a 24-hour clock often have empty designators; empty is a real answer here.
  ReadLocaleValue(LOCALE_S1159, rules.am);
  ReadLocaleValue(LOCALE_S2359, rules.pm);
  if (ReadLocaleValue(LOCALE_STIMEFORMAT, value) && !value.empty()) rules.format = value;
  return rules;
}

namespace {

std::string FormatTimeOfDay(const TimeOfDay& parts, DWORD flags) {
  // The date members are not used for a time, but a valid date keeps strict formatters
  // from rejecting the structure.
  SYSTEMTIME date{};
  date.wYear = 2000;
  date.wMonth = 1;
  date.wDay = 1;
  const std::string text = UserTimeText(SystemTimeWithTimeOfDay(date, parts), flags);
  if (text.empty()) throw std::runtime_error("Unable to format the time of day");
  return text;
}

}  // namespace

std::string FormatUserTime(double time) { return FormatTimeOfDay(SplitTimeOfDay(time), 0); }

std::string FormatUserHourMinute(const TimeOfDay& time) {
  return FormatTimeOfDay(time, TIME_NOSECONDS);
}

bool ParseUserTime(const std::string& text, double& time) {
  TimeOfDay parts;
  if (!ParseTimeText(text, UserTimeRules(), parts)) return false;
  time = TimeOfDayToFraction(parts);
  return true;
}
