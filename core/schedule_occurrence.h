// When the entries of the schedule fall due: the next occurrence of an entry, which entries a
// reading of the clock finds due (one run for those of one minute, the strongest action
// serving the rest), the next occurrence to name in the icon's tip, and when to wake the
// machine for an entry. Instants and the zone as in core/local_calendar.h.
// Portable: no <windows.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/local_calendar.h"
#include "core/schedule_entry.h"

// The first instant after `after` at which hour:minute comes on one of `days` on the local
// clock (see InstantOfLocalTime for the times daylight saving time skips or repeats). Nothing
// for an empty set of days.
std::optional<int64_t> NextOccurrence(uint16_t hour, uint16_t minute, WeekdaySet days,
                                      int64_t after, const LocalZone& zone);
// The last instant at or before `atOrBefore` at which it comes.
std::optional<int64_t> LatestOccurrence(uint16_t hour, uint16_t minute, WeekdaySet days,
                                        int64_t atOrBefore, const LocalZone& zone);

// An entry with the number of its section (kMainScheduleNumber for the daily schedule).
struct NumberedEntry {
  int number = 0;
  ScheduleEntry entry;
};

// What falls due at one reading of the clock: the entry whose action runs and every entry it
// serves (itself included), as one run with one countdown and one event.
struct DueRun {
  int number = 0;  // the entry that runs
  PowerAction action = PowerAction::Shutdown;
  bool terminate = false;
  int warnSeconds = 0;
  int64_t dueAt = 0;  // its occurrence; long past when the machine slept or the clock jumped
  std::vector<int> served;
  std::vector<int64_t> servedAt;  // the occurrence of each of `served`
};

// Of entries falling due together, the one that runs: the strongest action (ActionStrength);
// with the same action a forced run over one that asks, then the longer warning, then the
// lower number. `due` is not empty.
const NumberedEntry& RunningEntry(const std::vector<NumberedEntry>& due);

// An entry's next occurrence.
struct Upcoming {
  int number = 0;
  PowerAction action = PowerAction::Shutdown;
  int64_t at = 0;
};

// Watches the enabled entries between readings of the clock. Each occurrence runs once: an
// entry whose occurrence has run does not run it again when the clock is set back over it, or
// when the entries are watched anew after an edit.
class ScheduleWatch {
 public:
  // Watches `entries` from `now` on; an occurrence in the minute that `now` is in still falls
  // due (as a schedule set for this very minute runs at its next tick). Disabled entries are
  // left out. What has run stays known by section number.
  void Watch(const std::vector<NumberedEntry>& entries, int64_t now, const LocalZone& zone);

  // The run that falls due since the last reading, or nothing. Several occurrences of one entry
  // missed while the machine slept or the clock jumped count as one, the latest; entries of
  // different times missed together run as one, as entries of one minute do. After the clock
  // was set back, occurrences come anew from the minute of the new time on, except those that
  // have run.
  std::optional<DueRun> Check(int64_t now, const LocalZone& zone);

  // Works out every entry's next occurrence anew in `zone` (the clock was set, or the zone
  // changed): from the minute `now` is in when the clock went back, otherwise from the last
  // reading. An occurrence that has run stays run. Check does it itself when it sees the
  // clock go back or the zone's offset change.
  void Replan(int64_t now, const LocalZone& zone);

  // The latest occurrence of entry `number` that has run, if any.
  std::optional<int64_t> RanAt(int number) const;
  // Whether entry `number` has run its occurrence at `at`.
  bool HasRun(int number, int64_t at) const;
  // Records that entry `number` has run its occurrence at `at`: it does not run it again.
  void MarkRan(int number, int64_t at);

  // The next occurrence across the watched entries; at one instant, the entry that would run.
  std::optional<Upcoming> Next() const;
  // The next occurrence of each watched entry that wakes the machine.
  std::vector<Upcoming> WakeOccurrences() const;

 private:
  struct Watched {
    NumberedEntry numbered;
    int64_t nextAt = 0;
  };
  void Plan(Watched& watched, int64_t after, const LocalZone& zone) const;

  std::vector<Watched> watched_;
  // Section number and an occurrence that has run, kept for two days after the latest.
  std::vector<std::pair<int, int64_t>> ran_;
  static constexpr int64_t kRanKeptSeconds = 2 * kSecondsPerDay;
  int64_t checkedAt_ = 0;
  int64_t checkedOffset_ = 0;  // the zone's offset at checkedAt_
};

// Seconds before an occurrence at which the machine is woken, so that it is running and its
// warning can be seen when the minute comes.
constexpr int64_t kWakeLeadSeconds = 60;
// When to wake the machine for an occurrence at `at`: kWakeLeadSeconds ahead, or at `at`
// itself once that lead has begun.
int64_t WakeInstant(int64_t at, int64_t now);
// The due time to give a waitable timer for an instant: 100 ns units since 1601 (positive, so
// the timer reads it as an absolute time in UTC).
int64_t AbsoluteDueTime(int64_t instant);

// "Reboot Fri 6:00 AM": the action, the day of the week and `timeText`, the time in the user's
// format; the tip puts "Duskwatch — " before it.
std::string OccurrenceText(PowerAction action, Weekday day, const std::string& timeText);
