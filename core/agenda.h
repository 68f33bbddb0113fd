// The agenda: every run of an action that Duskwatch will carry out, and the one place that
// decides when. Its sources are the daily schedule, the entries of the schedule (section
// "Settings" as entry 1 and the sections "Schedule N"), the one-shot timer ("Run action in",
// /in, /at) and a met condition of "Run action when…". Each run has an action rule (an entry's
// own action and force flag, or the configured action as it is when it runs), a due instant
// and a warning of its own. The tip, the menu, /status, /abort, the Schedules window and the
// wake timers read it; none of them rebuilds it.
//
// The rules it keeps:
//   R1 A run never starts its action with less warning than its own, unless the user says
//      "Run now". A run that joins a countdown keeps its own warning: the countdown lasts as
//      long as the longest, and starts again when the action it announces changes.
//   R2 An overdue run never runs without an answer: a run the clock jumped over (a sleep, the
//      clock set) waits for the user, and no other countdown carries it along to its end.
//   R3 Cancelling, unticking, removing or switching off a source drops its pending runs and
//      only those.
//   R4 Each occurrence runs at most once; nothing due is lost while another countdown stands.
//   R5 What /status, the tip and the Schedules window show is what will run: they read
//      Pending, NextPending and NextEntry, and an entry's run follows the entry as it is now.
//   R6 The agenda is recomputed when the clock, the zone or the power source changes.
//
// The daily schedule of a file without "Days", "Wake" and sections keeps the rule it always
// had (kEveryTick): with no warning, the configured action runs at every 10-second tick of its
// minute; with a warning, once, after it. Once the file has any of them, the daily schedule is
// entry 1 and runs by its occurrences (kOccurrences), as every entry does.
// Portable: no <windows.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/local_calendar.h"
#include "core/schedule_occurrence.h"
#include "core/timed_action_plan.h"

class Agenda {
 public:
  // How the daily schedule runs.
  enum class DailyRule {
    kEveryTick,    // the configured action at each tick of its minute (no warning)
    kOccurrences,  // entry 1, once per occurrence, as every entry
  };

  // The entries as they are now: `entries` (disabled ones included, so that a switched-off
  // entry is told apart from a removed one), the daily schedule among them as entry 1 while
  // its rule is kOccurrences. A run of an entry that is gone or switched off is dropped; a run
  // of an entry that is still there follows its action, force flag and warning.
  void FollowEntries(const std::vector<NumberedEntry>& entries, int64_t now, const LocalZone& zone);
  // Switches the daily rule at `now` in `zone` (the first entry or Days added, the last one
  // removed), before FollowEntries: entry 1's pending runs become the daily schedule's runs
  // and the reverse, and an occurrence taken in this minute stays taken (R3, R4).
  void SetRule(DailyRule rule, int64_t now, const LocalZone& zone);

  // The configured action as a run weighs it against an entry's (number 0); nothing when its
  // name is none of the seven.
  void SetConfiguredAction(const std::optional<EntryAction>& configured) {
    plan_.SetConfiguredAction(configured);
  }

  // One tick of either timer (see TimedActionPlan::Tick). `daily`: the daily schedule as the
  // settings hold it, which only kEveryTick reads (under kOccurrences entry 1 stands in for it);
  // `warnSeconds`: the configured warning.
  TickResult Tick(const ClockReading& now, const DailySchedule& daily, int warnSeconds,
                  bool scheduleTick, const LocalZone& zone);
  // The clock was set, the machine resumed or the zone changed: the entries' next occurrences
  // are worked out anew from `now` in `zone`.
  void ClockOrZoneChanged(int64_t now, const LocalZone& zone);

  // The sources.
  void StartOneShotAt(int64_t dueAt) { plan_.StartOneShotAt(dueAt); }
  void CancelOneShot() { plan_.CancelOneShot(); }
  void ConditionMet(const ClockReading& now) { plan_.ConditionMet(now); }
  // "Run action at" cleared.
  void StopSchedule() { plan_.StopSchedule(); }

  // The user's answers to the countdown.
  void RunNow() { plan_.RunNow(); }
  void Postpone(const ClockReading& now) { plan_.Postpone(now); }
  void Cancel() { plan_.Cancel(); }
  // /abort: the countdown and every run that has not started go; the sources stay.
  void Abort() { plan_.Abort(); }

  bool OneShotFallsDue(const ClockReading& now) const { return plan_.OneShotFallsDue(now); }
  const std::optional<Countdown>& ActiveCountdown() const { return plan_.ActiveCountdown(); }
  std::optional<int64_t> OneShotDue() const { return plan_.OneShotDue(); }
  std::optional<PendingRun> NextPending() const { return plan_.NextPending(); }
  std::vector<AgendaRun> Pending() const { return plan_.Pending(); }
  const std::optional<EntryAction>& RunEntry() const { return plan_.RunEntry(); }
  bool NeedsTicks() const { return plan_.NeedsTicks(); }
  // The entries' next occurrence (for the tip and /status), and those that wake the machine.
  std::optional<Upcoming> NextEntry() const { return watch_.Next(); }
  std::vector<Upcoming> WakeOccurrences() const { return watch_.WakeOccurrences(); }

 private:
  TimedActionPlan plan_;
  ScheduleWatch watch_;
  std::vector<NumberedEntry> watched_;
  DailyRule rule_ = DailyRule::kEveryTick;
  // Entry 1's occurrence that ran last, kept while the daily schedule is not an entry.
  std::optional<int64_t> dailyRan_;
};
