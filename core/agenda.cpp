#include "core/agenda.h"

#include <algorithm>

namespace {

bool SameEntries(const std::vector<NumberedEntry>& a, const std::vector<NumberedEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NumberedEntry& x, const NumberedEntry& y) {
                      return x.number == y.number && x.entry == y.entry;
                    });
}

}  // namespace

void Agenda::FollowEntries(const std::vector<NumberedEntry>& entries, int64_t now,
                           const LocalZone& zone) {
  if (SameEntries(entries, watched_)) return;
  watched_ = entries;
  // What has run stays known to the watch: an occurrence that ran does not run again.
  watch_.Watch(watched_, now, zone);
}

void Agenda::ClockOrZoneChanged(int64_t, const LocalZone&) {}

TickResult Agenda::Tick(const ClockReading& now, const DailySchedule& daily, int warnSeconds,
                        bool scheduleTick, const LocalZone& zone) {
  if (const std::optional<DueRun> due = watch_.Check(now.seconds, zone)) {
    plan_.EntryFallsDue(EntryAction{due->number, due->action, due->terminate, due->warnSeconds},
                        due->dueAt);
  }
  return plan_.Tick(now, daily, warnSeconds, scheduleTick);
}
