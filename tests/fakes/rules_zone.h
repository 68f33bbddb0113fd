// A local time zone given by its offsets: a standard offset and the instants from which another
// one holds, as daylight saving time rules make them. Instants are seconds since 1601 (UTC).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/local_calendar.h"

class RulesZone : public LocalZone {
 public:
  // `changes`: (instant, offset from that instant on), in order.
  explicit RulesZone(int64_t offset, std::vector<std::pair<int64_t, int64_t>> changes = {})
      : offset_(offset), changes_(std::move(changes)) {}

  int64_t OffsetAt(int64_t instant) const override {
    int64_t offset = offset_;
    for (const auto& [from, next] : changes_) {
      if (instant >= from) offset = next;
    }
    return offset;
  }

  // Central Europe in 2026: UTC+1, summer time (UTC+2) from 29 March 01:00 UTC to
  // 25 October 01:00 UTC.
  static RulesZone Berlin2026() {
    return RulesZone(3600, {{Utc({2026, 3, 29}, 1, 0), 7200}, {Utc({2026, 10, 25}, 1, 0), 3600}});
  }
  // Eastern time in 2026: UTC-5, summer time (UTC-4) from 8 March 07:00 UTC to 1 November
  // 06:00 UTC.
  static RulesZone NewYork2026() {
    return RulesZone(-5 * 3600,
                     {{Utc({2026, 3, 8}, 7, 0), -4 * 3600}, {Utc({2026, 11, 1}, 6, 0), -5 * 3600}});
  }

  // The instant of a UTC date and time.
  static int64_t Utc(const CivilDate& date, int hour, int minute, int second = 0) {
    return LocalSeconds(date, hour, minute, second);
  }

 private:
  int64_t offset_;
  std::vector<std::pair<int64_t, int64_t>> changes_;
};
