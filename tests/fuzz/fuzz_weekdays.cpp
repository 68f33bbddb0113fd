// libFuzzer target for the lists of days ("Mon-Fri", "Sat,Sun", "Fri-Mon"): ReadWeekdays and
// WeekdaysText.
// Invariants checked, not just "no crash":
// - any text: a list that reads is never empty (blank text is every day) and what it reads as
//   is written back in a form that reads as the same days and is written the same way again;
//   a list that does not read names the item that is no day;
// - round trip: every set of days but the empty one is written in a form that reads back as it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/weekdays.h"

namespace {

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "invariant broken: %s (text \"%s\")\n", what, text.c_str());
  std::abort();
}

void CheckAnyText(const std::string& text) {
  const WeekdaysRead read = ReadWeekdays(text);
  if (!read.ok) {
    if (!read.days.Empty()) Fail("an unreadable list holds days", text);
    if (read.badItem.size() > text.size()) Fail("the bad item is longer than the list", text);
    return;
  }
  if (read.days.Empty()) Fail("a readable list holds no day", text);
  const std::string written = WeekdaysText(read.days);
  const WeekdaysRead again = ReadWeekdays(written);
  if (!again.ok || again.days != read.days) Fail("the written form reads as other days", text);
  if (WeekdaysText(again.days) != written) Fail("the written form is not stable", text);
}

void CheckRoundTrip(uint8_t bits) {
  WeekdaySet days;
  for (int day = 0; day < kDaysPerWeek; ++day) {
    if (bits & (1 << day)) days.Add(static_cast<Weekday>(day));
  }
  if (days.Empty()) {
    if (!WeekdaysText(days).empty()) Fail("the empty set has a text", "");
    return;
  }
  const std::string text = WeekdaysText(days);
  const WeekdaysRead read = ReadWeekdays(text);
  if (!read.ok || read.days != days) Fail("a set does not read back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  CheckRoundTrip(in.ConsumeIntegral<uint8_t>());
  CheckAnyText(in.ConsumeRemainingBytesAsString());
  return 0;
}
