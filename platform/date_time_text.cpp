/*
 * Builds date and time text in the user's regional formats through the system formatters.
 * FormatWith calls a formatter twice, once for the buffer size and once for the text.
 * FormatDateTimeText joins the short date with UserTimeText, or returns the date alone when
 * DateTimeTextShowsTime rejects the hour, minute and second.
 */
#include "platform/date_time_text.h"

#include <vector>

#include "core/power_rules.h"

namespace {

// Both formatters follow the same two-call protocol: size first, then the text.
template <typename Format>
std::string FormatWith(Format format) {
  const int size = format(nullptr, 0);
  // The formatters return 0 on failure, so a part that cannot be formatted comes back empty.
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size));
  const int written = format(buffer.data(), size);
  if (written <= 0) return {};
  // The count includes the terminating NUL: a returned 9 keeps the first 8 characters.
  return std::string(buffer.data(), static_cast<size_t>(written - 1));  // without the NUL
}

}  // namespace

std::string FormatDateTimeText(const SYSTEMTIME& time) {
  const std::string date = FormatWith([&time](char* out, int size) {
    return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, out, size);
  });
  if (!DateTimeTextShowsTime(time.wHour, time.wMinute, time.wSecond)) return date;
  return ComposeDateTimeText(date, UserTimeText(time), time.wHour, time.wMinute, time.wSecond);
}

std::string UserTimeText(const SYSTEMTIME& time, DWORD flags) {
  return FormatWith([&time, flags](char* out, int size) {
    return GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &time, nullptr, out, size);
  });
}

std::string CurrentDateTimeText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return FormatDateTimeText(now);
}
