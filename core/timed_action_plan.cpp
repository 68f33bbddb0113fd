#include "core/timed_action_plan.h"

#include <algorithm>
#include <utility>

#include "core/power_action.h"
#include "core/schedule_entry.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

int MinuteOfDay(const TimeOfDay& time) { return time.hour * 60 + time.minute; }

// The first second of the minute that `at` is in, on the clock that gave `now`.
int64_t MinuteStart(const ClockReading& now, int64_t at) {
  return at - LocalTimeAt(now, at).second;
}

bool SameMinute(const ClockReading& now, int64_t a, int64_t b) {
  return MinuteStart(now, a) == MinuteStart(now, b);
}

// Seen at `now`, `due` has passed by more than a clock that merely ticks late explains.
bool Late(const ClockReading& now, int64_t due) { return now.seconds - due > kOverdueAfterSeconds; }

// The longest gap the timers leave between two ticks (the schedule's 10-second timer); a
// longer one that the tray reports as a move of the clock (a resume, the clock set) is a jump.
constexpr int64_t kTickGapSeconds = 10;

bool IsOneShot(const TimedRun& run) {
  return run.source == TimedSource::kOneShot && run.postponedWarn == 0;
}

bool SameSource(const TimedRun& a, const TimedRun& b) {
  return a.source == b.source && (a.entry ? a.entry->number : 0) == (b.entry ? b.entry->number : 0);
}

// The run a countdown stands for, and back.
TimedRun LeadOf(const Countdown& countdown) {
  return TimedRun{
      countdown.source,     countdown.dueAt,         0, true, countdown.overdue, countdown.ownEntry,
      countdown.occurrence, countdown.ownWarnSeconds};
}
void SetLead(Countdown& countdown, const TimedRun& run) {
  countdown.source = run.source;
  countdown.dueAt = run.dueAt;
  countdown.occurrence = run.occurrence;
  countdown.ownEntry = run.entry;
  countdown.ownWarnSeconds = run.warnSeconds;
}

}  // namespace

bool RunsBefore(const EntryAction& a, const EntryAction& b) {
  if (ActionStrength(a.action) != ActionStrength(b.action)) {
    return ActionStrength(a.action) > ActionStrength(b.action);
  }
  if (a.force != b.force) return a.force;
  if (a.warnSeconds != b.warnSeconds) return a.warnSeconds > b.warnSeconds;
  return a.number < b.number;
}

TimeOfDay LocalTimeAt(const ClockReading& now, int64_t seconds) {
  const int64_t nowOfDay = (now.local.hour * 60 + now.local.minute) * 60 + now.local.second;
  int64_t at = (nowOfDay + (seconds - now.seconds)) % kSecondsPerDay;
  if (at < 0) at += kSecondsPerDay;
  return TimeOfDay{static_cast<uint16_t>(at / 3600), static_cast<uint16_t>(at / 60 % 60),
                   static_cast<uint16_t>(at % 60), 0};
}

int Countdown::Remaining(const ClockReading& now) const {
  if (overdue) return 0;
  return static_cast<int>(std::clamp<int64_t>(runAt - now.seconds, 0, seconds));
}

bool TimedActionPlan::OneShotFallsDue(const ClockReading& now) const {
  return std::any_of(runs_.begin(), runs_.end(), [&](const TimedRun& run) {
    return IsOneShot(run) && !run.waiting && now.seconds >= run.dueAt;
  });
}

void TimedActionPlan::StartOneShot(const ClockReading& now, int minutes) {
  StartOneShotAt(now.seconds + int64_t{minutes} * 60);
}

void TimedActionPlan::StartOneShotAt(int64_t dueAt) {
  // It replaces the one-shot that has not started (a postponed one too); one that counts down
  // goes on.
  runs_.erase(
      std::remove_if(runs_.begin(), runs_.end(),
                     [](const TimedRun& run) { return run.source == TimedSource::kOneShot; }),
      runs_.end());
  runs_.push_back(TimedRun{TimedSource::kOneShot, dueAt, 0, false, false, std::nullopt, dueAt});
}

void TimedActionPlan::ConditionMet(const ClockReading& now) {
  runs_.push_back(
      TimedRun{TimedSource::kCondition, now.seconds, 0, false, false, std::nullopt, now.seconds});
}

void TimedActionPlan::EntryFallsDue(const EntryAction& entry, int64_t dueAt) {
  runs_.push_back(
      TimedRun{TimedSource::kSchedule, dueAt, 0, false, false, entry, dueAt, entry.warnSeconds});
}

void TimedActionPlan::CancelOneShot() {
  Drop([](const TimedRun& run) { return run.source == TimedSource::kOneShot; });
}

void TimedActionPlan::StopSchedule() {
  Drop([](const TimedRun& run) {
    return run.source == TimedSource::kSchedule &&
           (!run.entry || run.entry->number == kMainScheduleNumber);
  });
}

void TimedActionPlan::DropEntry(int number) {
  Drop([number](const TimedRun& run) { return run.entry && run.entry->number == number; });
}

void TimedActionPlan::ReleaseEntry(int number) {
  const auto release = [number](TimedRun& run) {
    if (run.entry && run.entry->number == number) run.entry.reset();
  };
  for (TimedRun& run : runs_) release(run);
  if (!countdown_) return;
  for (TimedRun& run : countdown_->joined) release(run);
  TimedRun lead = LeadOf(*countdown_);
  release(lead);
  countdown_->ownEntry = lead.entry;
  Recount(lastTick_.value_or(countdown_->startedAt));
}

void TimedActionPlan::FollowEntry(const EntryAction& entry, const ClockReading& now) {
  const auto follow = [&entry](TimedRun& run) {
    if (!run.entry || run.entry->number != entry.number) return;
    run.entry = entry;
    // A postponed run warns as long as it was promised, and no less than the entry now asks.
    run.warnSeconds = std::max(run.postponedWarn, entry.warnSeconds);
  };
  for (TimedRun& run : runs_) follow(run);
  if (!countdown_) return;
  for (TimedRun& run : countdown_->joined) follow(run);
  TimedRun lead = LeadOf(*countdown_);
  follow(lead);
  countdown_->ownEntry = lead.entry;
  countdown_->ownWarnSeconds = lead.warnSeconds;
  Recount(now.seconds);
}

void TimedActionPlan::SetConfiguredAction(const std::optional<EntryAction>& configured) {
  const auto actionOf = [](const std::optional<EntryAction>& entry) {
    return entry ? std::optional<PowerAction>(entry->action) : std::nullopt;
  };
  const bool another = actionOf(configured) != actionOf(configured_);
  configured_ = configured;
  // The next tick starts the warning again (the tray gives the action before each tick).
  if (another && countdown_ && !countdown_->entry) configuredChanged_ = true;
}

template <typename Pred>
void TimedActionPlan::Drop(Pred drop) {
  runs_.erase(std::remove_if(runs_.begin(), runs_.end(), drop), runs_.end());
  if (!countdown_) return;
  std::vector<TimedRun>& joined = countdown_->joined;
  joined.erase(std::remove_if(joined.begin(), joined.end(), drop), joined.end());
  if (drop(LeadOf(*countdown_))) {
    if (joined.empty()) {
      countdown_.reset();
      return;
    }
    // The countdown goes on for the runs it also serves.
    SetLead(*countdown_, joined.front());
    joined.erase(joined.begin());
  }
  Recount(lastTick_.value_or(countdown_->startedAt));
}

void TimedActionPlan::Recount(int64_t now) {
  Countdown& countdown = *countdown_;
  // It runs the strongest action of the runs it serves, the configured action counted as what
  // the others run. Without entries nothing changes hands.
  std::optional<EntryAction> runs = countdown.ownEntry;
  int longest = countdown.ownWarnSeconds;
  const auto weigh = [this, &runs](const std::optional<EntryAction>& candidate) {
    const std::optional<EntryAction> a = candidate ? candidate : configured_;
    const std::optional<EntryAction> b = runs ? runs : configured_;
    // A name that is none of the seven runs nothing: any action goes before it.
    if (a && (!b || RunsBefore(*a, *b))) runs = candidate;
  };
  for (const TimedRun& run : countdown.joined) {
    longest = std::max(longest, run.warnSeconds);
    if (run.entry || runs) weigh(run.entry);
  }
  if (countdown.overdue) {
    countdown.entry = runs;
    return;
  }
  if (!(runs == countdown.entry)) {
    // Another action: its warning starts now.
    countdown.entry = runs;
    countdown.startedAt = now;
    countdown.runAt = now;
  }
  countdown.runAt = std::max(countdown.runAt, countdown.startedAt + longest);
  countdown.seconds = static_cast<int>(countdown.runAt - countdown.startedAt);
}

void TimedActionPlan::Postpone(const ClockReading& now) {
  if (!countdown_) return;
  // A postponed run always warns again, even when the countdown had no length of its own (a
  // one-shot that was overdue without a warning): the user asked to be asked later.
  // It warns as long as the countdown did, and never less than any run's own warning.
  std::vector<TimedRun> served = std::move(countdown_->joined);
  served.insert(served.begin(), LeadOf(*countdown_));
  int seconds = countdown_->seconds;
  for (const TimedRun& run : served) seconds = std::max(seconds, run.warnSeconds);
  if (seconds == 0) seconds = kWarnSecondsDefault;
  const int64_t due = now.seconds + kPostponeSeconds;
  for (const TimedRun& run : served) {
    runs_.push_back(
        TimedRun{run.source, due, seconds, false, false, run.entry, run.occurrence, seconds});
  }
  countdown_.reset();
}

std::optional<int64_t> TimedActionPlan::OneShotDue() const {
  std::optional<int64_t> due;
  for (const TimedRun& run : runs_) {
    if (run.source == TimedSource::kOneShot && (!due || run.dueAt < *due)) due = run.dueAt;
  }
  return due;
}

std::vector<AgendaRun> TimedActionPlan::Pending() const {
  std::vector<AgendaRun> pending;
  if (countdown_) {
    const AgendaRun::State state =
        countdown_->overdue ? AgendaRun::State::kOverdue : AgendaRun::State::kCountingDown;
    pending.push_back(AgendaRun{countdown_->source, countdown_->ownEntry, countdown_->occurrence,
                                countdown_->dueAt, state});
    for (const TimedRun& run : countdown_->joined) {
      pending.push_back(AgendaRun{run.source, run.entry, run.occurrence, run.dueAt, state});
    }
  }
  for (const TimedRun& run : runs_) {
    const AgendaRun::State state = !run.waiting ? AgendaRun::State::kComing
                                   : run.stale  ? AgendaRun::State::kStale
                                                : AgendaRun::State::kWaiting;
    pending.push_back(
        AgendaRun{run.source, run.entry, run.occurrence, run.dueAt, state, run.postponedWarn > 0});
  }
  return pending;
}

std::optional<int64_t> TimedActionPlan::NextDue() const {
  const std::optional<PendingRun> next = NextPending();
  if (!next) return std::nullopt;
  return next->dueAt;
}

std::optional<PendingRun> TimedActionPlan::NextPending() const {
  if (countdown_) return PendingRun{countdown_->dueAt, countdown_->entry};
  std::optional<PendingRun> next;
  for (const TimedRun& run : runs_) {
    if (!next || run.dueAt < next->dueAt) next = PendingRun{run.dueAt, run.entry};
  }
  return next;
}

template <typename Pred>
void TimedActionPlan::JoinCountdown(const ClockReading& now, Pred join) {
  const auto split = std::stable_partition(runs_.begin(), runs_.end(),
                                           [&](const TimedRun& run) { return !join(run); });
  if (split == runs_.end()) return;
  for (auto it = split; it != runs_.end(); ++it) TakeConfiguredWarning(*it);
  countdown_->joined.insert(countdown_->joined.end(), split, runs_.end());
  runs_.erase(split, runs_.end());
  Recount(now.seconds);
}

void TimedActionPlan::TakeConfiguredWarning(TimedRun& run) const {
  // The configured warning as it is when the run's countdown starts; a postponed run warns as
  // long as it was promised, and no less than the configured warning now asks (as an entry's
  // postponed run follows its entry). An entry's run keeps its entry's.
  if (!run.entry) run.warnSeconds = std::max(run.postponedWarn, warnSeconds_);
}

void TimedActionPlan::ClockMoved(int64_t now) {
  if (lastTick_ && now - *lastTick_ > kTickGapSeconds) jumpSeen_ = true;
}

TickResult TimedActionPlan::RunCountdown() {
  runEntry_ = countdown_->entry;
  countdown_.reset();
  return TickResult::kRun;
}

TickResult TimedActionPlan::StartNext(const ClockReading& now) {
  // The earliest run that fell due in time goes first; stale ones only when no other waits.
  auto next = runs_.end();
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    if (!it->waiting) continue;
    if (next == runs_.end() || (next->stale && !it->stale) ||
        (next->stale == it->stale && it->dueAt < next->dueAt)) {
      next = it;
    }
  }
  if (next == runs_.end()) return TickResult::kNothing;
  TimedRun run = *next;
  runs_.erase(next);
  TakeConfiguredWarning(run);
  if (!run.stale) {
    // A newer occurrence of the same source stands in for the ones the clock jumped over.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [&run](const TimedRun& other) {
                                 return other.waiting && other.stale && SameSource(other, run);
                               }),
                runs_.end());
  }
  Countdown countdown;
  SetLead(countdown, run);
  countdown.startedAt = now.seconds;
  countdown.runAt = now.seconds;
  countdown.overdue = run.stale;
  countdown.entry = run.entry;
  countdown_ = countdown;
  Recount(now.seconds);
  // What else is due in its minute is the same occurrence; what the clock jumped over waits
  // for the same answer.
  // Under the every-tick rule the daily schedule's countdown also serves the configured runs
  // due later in its minute (a one-shot): the action runs once for that minute.
  const bool servesItsMinute = run.source == TimedSource::kSchedule && !run.entry && !run.stale;
  JoinCountdown(now, [&](const TimedRun& other) {
    if (servesItsMinute && !other.waiting && !other.entry &&
        SameMinute(now, other.dueAt, run.dueAt)) {
      return true;
    }
    if (!other.waiting || other.stale != run.stale) return false;
    return run.stale || SameMinute(now, other.dueAt, run.dueAt);
  });
  if (run.stale || countdown_->runAt > now.seconds) return TickResult::kNothing;
  return RunCountdown();
}

TickResult TimedActionPlan::Tick(const ClockReading& now, const DailySchedule& schedule,
                                 int warnSeconds, bool scheduleTick) {
  const int minute = MinuteOfDay(now.local);
  if (startedMinute_ && *startedMinute_ != minute) startedMinute_.reset();
  const bool scheduleMinute =
      schedule.on && now.local.hour == schedule.hour && now.local.minute == schedule.minute;
  const int64_t minuteStart = now.seconds - now.local.second;

  warnSeconds_ = warnSeconds;
  // A run that waited through a jump of the clock (a sleep) asks before it runs, and so does a
  // countdown that the jump carried past its end.
  const bool jumped = jumpSeen_ || (lastTick_ && Late(now, *lastTick_));
  jumpSeen_ = false;
  lastTick_ = now.seconds;
  if (std::exchange(configuredChanged_, false) && countdown_ && !countdown_->entry &&
      !countdown_->overdue && !(jumped && now.seconds >= countdown_->runAt)) {
    // The countdown announces the configured action, which is another now. (One a jump
    // carried past its end waits for an answer instead, below.)
    countdown_->startedAt = now.seconds;
    countdown_->runAt = now.seconds;
    Recount(now.seconds);
  }
  for (TimedRun& run : runs_) {
    if (run.waiting) {
      run.stale = run.stale || jumped;
    } else if (now.seconds >= run.dueAt) {
      run.waiting = true;
      run.stale = Late(now, run.dueAt);
    }
  }
  if (scheduleMinute && warnSeconds == 0 && !startedMinute_) {
    // Without a warning the schedule's ticks run in its minute: what falls due in it is
    // served by them.
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [&](const TimedRun& run) {
                                 return run.waiting && !run.stale && !run.entry &&
                                        MinuteStart(now, run.dueAt) == minuteStart;
                               }),
                runs_.end());
  }

  if (scheduleTick && scheduleMinute && !startedMinute_) {
    scheduleMinuteAt_ = minuteStart;
    const bool anyWaiting =
        std::any_of(runs_.begin(), runs_.end(), [](const TimedRun& run) { return run.waiting; });
    // Without a warning every tick of the minute runs the action, as the schedule always has.
    if (warnSeconds == 0 && !countdown_ && !anyWaiting) {
      runEntry_.reset();
      return TickResult::kRun;
    }
    startedMinute_ = minute;
    runs_.push_back(TimedRun{TimedSource::kSchedule, minuteStart, 0, true, false, std::nullopt,
                             minuteStart, warnSeconds});
  }

  if (countdown_) {
    Countdown& countdown = *countdown_;
    const int64_t due = countdown.dueAt;
    const bool overdue = countdown.overdue;
    JoinCountdown(now, [&](const TimedRun& run) {
      if (!run.waiting || run.stale != overdue) return false;
      return overdue || SameMinute(now, run.dueAt, due);
    });
    if (!countdown.overdue) {
      if (now.seconds < countdown.startedAt || (jumped && now.seconds < countdown.runAt)) {
        // The clock went back: the warning starts over rather than stretching by the step. A
        // sleep took part of it: it starts over, so that the user sees all of it (R1).
        countdown.runAt = now.seconds + (countdown.runAt - countdown.startedAt);
        countdown.startedAt = now.seconds;
      }
      if (now.seconds < countdown.runAt) return TickResult::kNothing;
      if (!jumped && !Late(now, countdown.runAt)) return RunCountdown();
      countdown.overdue = true;
    }
    // An overdue window gives way to a run that fell due in time; its runs wait behind it.
    const bool freshWaiting = std::any_of(
        runs_.begin(), runs_.end(), [](const TimedRun& run) { return run.waiting && !run.stale; });
    if (!freshWaiting) return TickResult::kNothing;
    std::vector<TimedRun> overdueRuns = std::move(countdown.joined);
    overdueRuns.insert(overdueRuns.begin(), LeadOf(countdown));
    for (TimedRun& run : overdueRuns) {
      run.waiting = true;
      run.stale = true;
      runs_.push_back(run);
    }
    countdown_.reset();
  }
  return StartNext(now);
}

namespace {

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

std::string PendingActionText(const std::string& action, const std::string& timeText) {
  return action + " at " + timeText;
}

std::string CountdownHeadline(const std::string& action, bool force, const std::string& timeText,
                              const std::string& dash) {
  return CountdownHeadlineFor(PendingActionText(action, timeText), action, force, dash);
}

std::string CountdownHeadlineFor(const std::string& pending, const std::string& action, bool force,
                                 const std::string& dash) {
  std::string text = pending;
  const std::optional<PowerAction> named = ActionFromName(action);
  if (force && named && InfoOf(*named).takesForce) {
    text += " " + dash + " applications will be closed";
  }
  return text;
}

bool KeepsMachineAwake(const std::optional<Countdown>& countdown) {
  return countdown && !countdown->overdue;
}

std::string CountdownStatus(const Countdown& countdown, const ClockReading& now) {
  if (countdown.overdue) return "Overdue: waiting for your answer";
  const int remaining = countdown.Remaining(now);
  return "Runs in " + std::to_string(remaining / 60) + ":" + TwoDigits(remaining % 60);
}

std::string PendingTip(const std::string& pending, const std::string& dash) {
  return "Duskwatch " + dash + " " + pending;
}

std::string CancelOneShotCaption(const std::string& pending) { return "Cancel (" + pending + ")"; }
