#include "core/schedule_occurrence.h"

#include <algorithm>
#include <limits>

namespace {

// How many days to search around a date for an occurrence: a whole week, plus the day either
// side that the zone's offset may move a local date.
constexpr int64_t kSearchDays = kDaysPerWeek + 2;

int64_t DayOf(int64_t localSeconds) {
  int64_t day = localSeconds / kSecondsPerDay;
  if (localSeconds % kSecondsPerDay < 0) --day;
  return day;
}

int64_t OccurrenceOn(int64_t day, uint16_t hour, uint16_t minute, const LocalZone& zone) {
  return InstantOfLocalTime(day * kSecondsPerDay + (hour * 60 + minute) * 60, zone).instant;
}

// The last second before the minute that `now` is in, on the local clock.
int64_t BeforeThisMinute(int64_t now, const LocalZone& zone) {
  int64_t intoMinute = LocalSecondsAt(now, zone) % 60;
  if (intoMinute < 0) intoMinute += 60;
  return now - intoMinute - 1;
}

// Whether `a` runs rather than `b` when they fall due together.
bool RunsBefore(const NumberedEntry& a, const NumberedEntry& b) {
  const int strengthA = ActionStrength(a.entry.action);
  const int strengthB = ActionStrength(b.entry.action);
  if (strengthA != strengthB) return strengthA > strengthB;
  if (a.entry.terminate != b.entry.terminate) return a.entry.terminate;
  if (a.entry.warnSeconds != b.entry.warnSeconds) return a.entry.warnSeconds > b.entry.warnSeconds;
  return a.number < b.number;
}

}  // namespace

std::optional<int64_t> NextOccurrence(uint16_t hour, uint16_t minute, WeekdaySet days,
                                      int64_t after, const LocalZone& zone) {
  if (days.Empty()) return std::nullopt;
  const int64_t first = DayOf(LocalSecondsAt(after, zone)) - 1;
  for (int64_t day = first; day <= first + kSearchDays; ++day) {
    if (!days.Contains(WeekdayOfDayNumber(day))) continue;
    const int64_t at = OccurrenceOn(day, hour, minute, zone);
    if (at > after) return at;
  }
  return std::nullopt;
}

std::optional<int64_t> LatestOccurrence(uint16_t hour, uint16_t minute, WeekdaySet days,
                                        int64_t atOrBefore, const LocalZone& zone) {
  if (days.Empty()) return std::nullopt;
  const int64_t last = DayOf(LocalSecondsAt(atOrBefore, zone)) + 1;
  for (int64_t day = last; day >= last - kSearchDays; --day) {
    if (!days.Contains(WeekdayOfDayNumber(day))) continue;
    const int64_t at = OccurrenceOn(day, hour, minute, zone);
    if (at <= atOrBefore) return at;
  }
  return std::nullopt;
}

const NumberedEntry& RunningEntry(const std::vector<NumberedEntry>& due) {
  return *std::min_element(due.begin(), due.end(), RunsBefore);
}

std::optional<int64_t> ScheduleWatch::RanAt(int number) const {
  std::optional<int64_t> latest;
  for (const auto& [ranNumber, at] : ran_) {
    if (ranNumber == number && (!latest || at > *latest)) latest = at;
  }
  return latest;
}

bool ScheduleWatch::HasRun(int number, int64_t at) const {
  return std::find(ran_.begin(), ran_.end(), std::make_pair(number, at)) != ran_.end();
}

void ScheduleWatch::MarkRan(int number, int64_t at) {
  if (!HasRun(number, at)) ran_.emplace_back(number, at);
  // Older occurrences than the clock can be set back over are forgotten.
  const int64_t keepFrom = *RanAt(number) - kRanKeptSeconds;
  ran_.erase(std::remove_if(ran_.begin(), ran_.end(),
                            [&](const std::pair<int, int64_t>& ran) {
                              return ran.first == number && ran.second < keepFrom;
                            }),
             ran_.end());
}

void ScheduleWatch::Plan(Watched& watched, int64_t after, const LocalZone& zone) const {
  const ScheduleEntry& entry = watched.numbered.entry;
  const int number = watched.numbered.number;
  // The first occurrence after `after` that has not run: one that ran stays run when the
  // clock is set back over it, and one that never ran before it comes anew.
  std::optional<int64_t> next = NextOccurrence(entry.hour, entry.minute, entry.days, after, zone);
  while (next && HasRun(number, *next)) {
    next = NextOccurrence(entry.hour, entry.minute, entry.days, *next, zone);
  }
  watched.nextAt = next.value_or(std::numeric_limits<int64_t>::max());
}

void ScheduleWatch::Watch(const std::vector<NumberedEntry>& entries, int64_t now,
                          const LocalZone& zone) {
  // Forget what ran under numbers that are gone, so that a new entry under a freed number
  // starts afresh.
  ran_.erase(std::remove_if(ran_.begin(), ran_.end(),
                            [&entries](const std::pair<int, int64_t>& ran) {
                              return std::none_of(entries.begin(), entries.end(),
                                                  [&ran](const NumberedEntry& numbered) {
                                                    return numbered.number == ran.first;
                                                  });
                            }),
             ran_.end());
  watched_.clear();
  const int64_t from = BeforeThisMinute(now, zone);
  for (const NumberedEntry& numbered : entries) {
    if (!numbered.entry.enabled) continue;
    Watched watched{numbered, 0};
    Plan(watched, from, zone);
    watched_.push_back(watched);
  }
  // Read from the minute's start: a replan before the next reading (a sleep) keeps this
  // minute's occurrence.
  checkedAt_ = from;
  checkedOffset_ = zone.OffsetAt(now);
}

void ScheduleWatch::Replan(int64_t now, const LocalZone& zone) {
  // After the clock went back, from the minute of the new time on; otherwise from the last
  // reading, so that nothing between it and now is passed over.
  const int64_t after = now < checkedAt_ ? BeforeThisMinute(now, zone)
                                         : std::min(checkedAt_, BeforeThisMinute(now, zone));
  for (Watched& watched : watched_) Plan(watched, after, zone);
  // Read up to where the occurrences were planned from: another replan before the next reading
  // (a sleep right after the zone changed) keeps what this one brought.
  checkedAt_ = after;
  checkedOffset_ = zone.OffsetAt(now);
}

std::optional<DueRun> ScheduleWatch::Check(int64_t now, const LocalZone& zone) {
  // The clock set back, or another zone: the occurrences planned are not the clock's now.
  const int64_t offset = zone.OffsetAt(now);
  if (now < checkedAt_ || offset != checkedOffset_) Replan(now, zone);
  checkedAt_ = now;
  checkedOffset_ = offset;

  std::vector<NumberedEntry> due;
  std::vector<int64_t> dueAt;
  for (Watched& watched : watched_) {
    if (watched.nextAt > now) continue;
    const ScheduleEntry& entry = watched.numbered.entry;
    // The latest of the occurrences passed since the last reading is the one that runs.
    int64_t at =
        LatestOccurrence(entry.hour, entry.minute, entry.days, now, zone).value_or(watched.nextAt);
    if (HasRun(watched.numbered.number, at)) at = watched.nextAt;
    due.push_back(watched.numbered);
    dueAt.push_back(at);
    MarkRan(watched.numbered.number, at);
    Plan(watched, now, zone);
  }
  if (due.empty()) return std::nullopt;

  const NumberedEntry& running = RunningEntry(due);
  DueRun run;
  run.number = running.number;
  run.action = running.entry.action;
  run.terminate = running.entry.terminate;
  run.warnSeconds = running.entry.warnSeconds;
  for (size_t i = 0; i < due.size(); ++i) {
    run.served.push_back(due[i].number);
    run.servedAt.push_back(dueAt[i]);
    if (due[i].number == running.number) run.dueAt = dueAt[i];
  }
  return run;
}

std::optional<Upcoming> ScheduleWatch::Next() const {
  std::optional<int64_t> earliest;
  for (const Watched& watched : watched_) {
    if (!earliest || watched.nextAt < *earliest) earliest = watched.nextAt;
  }
  if (!earliest || *earliest == std::numeric_limits<int64_t>::max()) return std::nullopt;
  std::vector<NumberedEntry> atOnce;
  for (const Watched& watched : watched_) {
    if (watched.nextAt == *earliest) atOnce.push_back(watched.numbered);
  }
  const NumberedEntry& running = RunningEntry(atOnce);
  return Upcoming{running.number, running.entry.action, *earliest};
}

std::vector<Upcoming> ScheduleWatch::WakeOccurrences() const {
  std::vector<Upcoming> wakes;
  for (const Watched& watched : watched_) {
    if (!watched.numbered.entry.wake) continue;
    if (watched.nextAt == std::numeric_limits<int64_t>::max()) continue;
    wakes.push_back(
        Upcoming{watched.numbered.number, watched.numbered.entry.action, watched.nextAt});
  }
  return wakes;
}

int64_t WakeInstant(int64_t at, int64_t now) {
  return at - kWakeLeadSeconds > now ? at - kWakeLeadSeconds : at;
}

int64_t AbsoluteDueTime(int64_t instant) { return instant * 10000000; }

std::string OccurrenceText(PowerAction action, Weekday day, const std::string& timeText) {
  return std::string(ActionName(action)) + " " + WeekdayAbbreviation(day) + " " + timeText;
}
