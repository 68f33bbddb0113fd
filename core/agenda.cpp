#include "core/agenda.h"

#include <algorithm>

namespace {

bool SameEntries(const std::vector<NumberedEntry>& a, const std::vector<NumberedEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NumberedEntry& x, const NumberedEntry& y) {
                      return x.number == y.number && x.entry == y.entry;
                    });
}

EntryAction ActionOf(const NumberedEntry& numbered) {
  return EntryAction{numbered.number, numbered.entry.action, numbered.entry.terminate,
                     numbered.entry.warnSeconds};
}

}  // namespace

void Agenda::FollowEntries(const std::vector<NumberedEntry>& entries, int64_t now,
                           const LocalZone& zone) {
  if (SameEntries(entries, watched_)) return;
  // R3 and R5: a run of an entry that is gone or off goes; one that is on runs it as it is.
  const ClockReading reading{now, TimeOfDay{}};
  for (const NumberedEntry& old : watched_) {
    const auto current =
        std::find_if(entries.begin(), entries.end(),
                     [&old](const NumberedEntry& e) { return e.number == old.number; });
    if (current == entries.end() || !current->entry.enabled) {
      plan_.DropEntry(old.number);
    } else if (!(current->entry == old.entry)) {
      plan_.FollowEntry(ActionOf(*current), reading);
    }
  }
  watched_ = entries;
  // What has run stays known to the watch: an occurrence that ran does not run again.
  watch_.Watch(watched_, now, zone);
}

void Agenda::SetRule(DailyRule rule, int64_t now, const LocalZone& zone) {
  if (rule == rule_) return;
  const int64_t local = LocalSecondsAt(now, zone);
  const int64_t minuteStart = now - local % 60;
  const int minuteOfDay = static_cast<int>(local % kSecondsPerDay / 60);
  if (rule_ == DailyRule::kOccurrences) {
    // Entry 1 leaves the entries: what it has pending is the daily schedule's now, and its
    // occurrence of this minute is the minute the schedule has taken.
    plan_.ReleaseEntry(kMainScheduleNumber);
    const std::optional<int64_t> ran = watch_.RanAt(kMainScheduleNumber);
    if (ran && *ran == minuteStart) plan_.TakeMinute(minuteOfDay);
    dailyRan_ = ran;
  } else {
    // What entry 1 ran before stays run; the schedule's minutes taken under the old rule are
    // entry 1's occurrences that have run, this one and the last (R4: the clock set back over
    // it does not bring it again).
    if (dailyRan_) watch_.MarkRan(kMainScheduleNumber, *dailyRan_);
    if (plan_.TakenMinute() == minuteOfDay) watch_.MarkRan(kMainScheduleNumber, minuteStart);
    if (const std::optional<int64_t> taken = plan_.LastScheduleMinute()) {
      watch_.MarkRan(kMainScheduleNumber, *taken);
    }
  }
  rule_ = rule;
}

void Agenda::ClockOrZoneChanged(int64_t now, const LocalZone& zone) {
  watch_.Replan(now, zone);
  plan_.ClockMoved(now);
}

TickResult Agenda::Tick(const ClockReading& now, const DailySchedule& daily, int warnSeconds,
                        bool scheduleTick, const LocalZone& zone) {
  if (const std::optional<DueRun> due = watch_.Check(now.seconds, zone)) {
    // R4: every entry due runs, each as a run of its own; a countdown that serves several
    // runs the strongest action once.
    for (size_t i = 0; i < due->served.size(); ++i) {
      const auto numbered =
          std::find_if(watched_.begin(), watched_.end(),
                       [&](const NumberedEntry& e) { return e.number == due->served[i]; });
      if (numbered == watched_.end()) continue;
      plan_.EntryFallsDue(ActionOf(*numbered), due->servedAt[i]);
    }
  }
  return plan_.Tick(now, rule_ == DailyRule::kEveryTick ? daily : DailySchedule{}, warnSeconds,
                    scheduleTick);
}
