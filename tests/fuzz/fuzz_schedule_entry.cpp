// libFuzzer target for the "[Schedule N]" sections: ReadScheduleSections, ReadScheduleEntry,
// ScheduleEntryValues and ReadScheduleTime, with sections and values made from the input.
// Invariants checked, not just "no crash":
// - any sections: each present section is listed once, by number in order, within
//   kFirstScheduleNumber..kLastScheduleNumber; an unreadable one says why, a readable one
//   does not;
// - a readable entry has a time of day in range and a day to run on, and what stores it
//   (ScheduleEntryValues) reads back as the same entry;
// - any time text: a "Time" that reads is within 00:00..23:59 and is written back as a text
//   that reads as the same time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/schedule_entry.h"

namespace {

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s (%s)\n", what, detail.c_str());
  std::abort();
}

std::string Describe(const SectionValues& values) {
  std::string text;
  for (const auto& [key, value] : values) text += key + "=" + value + "; ";
  return text;
}

SectionValues MakeValues(FuzzedDataProvider& in) {
  SectionValues values;
  for (const char* key : kScheduleKeys) {
    if (in.ConsumeBool()) values[key] = in.ConsumeRandomLengthString(24);
  }
  return values;
}

void CheckEntry(const SectionValues& values) {
  const ScheduleEntryRead read = ReadScheduleEntry(values);
  if (!read.entry) {
    if (read.problem.empty()) Fail("an unreadable entry says not why", Describe(values));
    return;
  }
  const ScheduleEntry& entry = *read.entry;
  if (entry.hour > 23 || entry.minute > 59) Fail("a time out of range was read", Describe(values));
  if (entry.days.Empty()) Fail("an entry runs on no day", Describe(values));
  SectionValues stored;
  for (const auto& [key, value] : ScheduleEntryValues(entry)) stored[key] = value;
  const ScheduleEntryRead back = ReadScheduleEntry(stored);
  if (!back.entry || !(*back.entry == entry)) {
    Fail("a stored entry reads back as another",
         Describe(values) + " stored as " + Describe(stored));
  }
}

void CheckTime(const std::string& text) {
  uint16_t hour = 99;
  uint16_t minute = 99;
  if (!ReadScheduleTime(text, hour, minute)) return;
  if (hour > 23 || minute > 59) Fail("a time out of range was read", text);
  uint16_t hourBack = 99;
  uint16_t minuteBack = 99;
  if (!ReadScheduleTime(ScheduleTimeText(hour, minute), hourBack, minuteBack) || hourBack != hour ||
      minuteBack != minute) {
    Fail("a time is written back as another", text);
  }
}

void CheckSections(FuzzedDataProvider& in) {
  std::map<std::string, SectionValues> file;
  const int count = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) {
    const int number = in.ConsumeIntegralInRange(kFirstScheduleNumber - 2, kLastScheduleNumber + 2);
    file[ScheduleSectionName(number)] = MakeValues(in);
  }
  const std::vector<ScheduleSection> sections =
      ReadScheduleSections([&file](const std::string& name) {
        const auto found = file.find(name);
        return found == file.end() ? SectionValues{} : found->second;
      });
  int previous = kFirstScheduleNumber - 1;
  for (const ScheduleSection& section : sections) {
    const std::string name = ScheduleSectionName(section.number);
    if (section.number <= previous || section.number > kLastScheduleNumber) {
      Fail("sections out of order or out of range", name);
    }
    previous = section.number;
    const auto found = file.find(name);
    if (found == file.end() || found->second.empty()) Fail("a section that is not there", name);
    if (section.entry.has_value() == !section.problem.empty()) {
      Fail("a section is both readable and not, or neither", name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      CheckEntry(MakeValues(in));
      break;
    case 1:
      CheckSections(in);
      break;
    default:
      CheckTime(in.ConsumeRemainingBytesAsString());
      break;
  }
  return 0;
}
