// What a timed action does on each tick of the clock: the daily schedule, a one-shot timer,
// the warning countdown that may come before either, a postponed run and a clock that jumped.
// Pure decisions: the tray feeds in readings of its clock and the user's answers, and carries
// out what comes back (run the configured action, show or close the countdown window).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/power_action.h"
#include "core/settings_values.h"
#include "core/time_text.h"

// "Postpone 10 min".
constexpr int kPostponeSeconds = 10 * 60;
// A due time passed by more than this when a tick sees it: the clock jumped (the machine
// slept, or the clock was set), so the action waits for the user instead of running.
constexpr int kOverdueAfterSeconds = 60;

// One reading of the clock: `seconds` counts on across midnight and through sleep (deadlines
// are measured in it); `local` is the local time of day (the schedule matches it).
struct ClockReading {
  int64_t seconds = 0;
  TimeOfDay local;
};

// The local time of day at `seconds` on the clock that gave `now`.
TimeOfDay LocalTimeAt(const ClockReading& now, int64_t seconds);

// The daily schedule as the tray holds it.
struct DailySchedule {
  bool on = false;  // "Run action at" is ticked
  uint16_t hour = 0, minute = 0;
};

// What asked for a timed run.
enum class TimedSource { kSchedule, kOneShot, kCondition };

// What an entry of the schedule runs when it falls due: its own action, force flag and warning,
// whatever the configured action is.
struct EntryAction {
  int number = 0;  // its section; 1 for the daily schedule
  PowerAction action = PowerAction::Shutdown;
  bool force = false;
  int warnSeconds = 0;

  bool operator==(const EntryAction& other) const {
    return number == other.number && action == other.action && force == other.force &&
           warnSeconds == other.warnSeconds;
  }
};

// Of two entries falling due together, whether `a` runs rather than `b`: the stronger action
// (ActionStrength), then a forced run, then the longer warning, then the lower number.
bool RunsBefore(const EntryAction& a, const EntryAction& b);

// One run of the configured action that a timed source asked for.
struct TimedRun {
  TimedSource source = TimedSource::kSchedule;
  int64_t dueAt = 0;      // the time it falls due; a postponed run's is the postponed time
  int postponedWarn = 0;  // a postponed run: the length of the warning it brings back
  bool waiting = false;   // it fell due and waits for the countdown that stands to end
  bool stale = false;     // a tick saw it due more than kOverdueAfterSeconds late, or the
                          // clock jumped while it waited: it asks the user before it runs
  // A run of an entry of the schedule: it runs the entry's action with the entry's warning.
  // Nothing: the configured action with the configured warning.
  std::optional<EntryAction> entry = std::nullopt;
  // The occurrence it stands for: its first due time, which a postpone leaves as it is.
  int64_t occurrence = 0;
  // Its own warning: a postponed run's, the entry's, or the configured warning as it is when
  // its countdown starts. An entry's follows the entry while it waits.
  int warnSeconds = 0;
};

// A running warning.
struct Countdown {
  TimedSource source = TimedSource::kSchedule;
  int64_t dueAt = 0;  // the occurrence's time, the one the window shows
  int64_t startedAt = 0;
  int64_t runAt = 0;     // the action runs at this time unless the user answers first
  int seconds = 0;       // length of the warning
  bool overdue = false;  // the clock jumped past the due time: wait for the user
  // Other runs this countdown serves: due in its minute, or, in an overdue window, the other
  // runs the clock jumped over. Its answer is theirs; a postpone postpones each.
  std::vector<TimedRun> joined;
  // The entry whose action it runs; nothing: the configured action. Of the runs it serves,
  // the one whose action RunsBefore the others'.
  std::optional<EntryAction> entry = std::nullopt;
  int64_t occurrence = 0;  // the occurrence of the run it stands for
  // The entry of the run it stands for (`source`, `dueAt`, `occurrence`), whatever it runs.
  std::optional<EntryAction> ownEntry = std::nullopt;
  int ownWarnSeconds = 0;  // the warning of the run it stands for

  // Whole seconds left, 0 .. seconds.
  int Remaining(const ClockReading& now) const;
};

enum class TickResult {
  kNothing,
  kRun,  // run the configured action now, or the entry's (TimedActionPlan::RunEntry)
};

// A run that has not started, as the icon's tip names it.
struct PendingRun {
  int64_t dueAt = 0;
  std::optional<EntryAction> entry = std::nullopt;  // nothing: the configured action
};

// A run on the agenda, as its readers see it.
struct AgendaRun {
  enum class State {
    kComing,        // not yet due
    kWaiting,       // due, waiting for the countdown that stands to end
    kStale,         // due long ago: it will ask before it runs
    kCountingDown,  // the countdown serves it
    kOverdue,       // the countdown serves it and waits for the user's answer
  };
  TimedSource source = TimedSource::kSchedule;
  // The entry whose action it runs; nothing: the configured action as it is then.
  std::optional<EntryAction> entry;
  int64_t occurrence = 0;
  int64_t dueAt = 0;
  State state = State::kComing;
  bool postponed = false;  // a run the user postponed, due again at `dueAt`
};

// The runs of the agenda (core/agenda.h keeps its rules). One countdown stands at a time. A
// run that falls due meanwhile joins it when it is due in the countdown's minute, and the
// countdown then lasts as long as the longest warning of the runs it serves (it starts again
// when the action it announces changes); otherwise the run waits its turn and, once the
// countdown ends (run, postpone or cancel), gets a warning of its own. A run the clock jumped
// over (stale) never joins a countdown that ends by itself: it opens an overdue window, or joins
// the one that stands. An overdue window gives way to the next run that falls due in time; the
// stale runs wait behind it and ask again when it ends, except those of the same source, whose
// newer occurrence stands in for them.
class TimedActionPlan {
 public:
  // One tick of either timer: `scheduleTick` is true for the schedule's 10-second timer, whose
  // ticks alone run the daily schedule; the other ticks only watch the pending items.
  // `warnSeconds` 0 means no warning: the schedule then runs at every tick of its minute, as
  // it always has, and a one-shot due in that minute adds no run of its own. With a warning,
  // the first tick of the minute takes its occurrence and the rest of that minute adds
  // nothing, whatever becomes of it, even if the warning is switched off meanwhile.
  TickResult Tick(const ClockReading& now, const DailySchedule& schedule, int warnSeconds,
                  bool scheduleTick);

  // Whether the one-shot falls due at `now`, once: the tray reloads the settings first, so
  // that it acts on the file as it is when the one-shot falls due.
  bool OneShotFallsDue(const ClockReading& now) const;

  // "Run action in": replaces a one-shot that has not started.
  void StartOneShot(const ClockReading& now, int minutes);
  // The same, due at `dueAt` (a time on the clock's seconds).
  void StartOneShotAt(int64_t dueAt);
  // Drops the one-shot's runs: the one that has not started, a postponed one, and its part of
  // the countdown (which goes on for the other runs it serves, and ends with none).
  void CancelOneShot();
  // A condition of "Run action when…" was met: a run falls due now, and the next tick takes it
  // as it takes a one-shot that falls due.
  void ConditionMet(const ClockReading& now);
  // An entry of the schedule fell due at `dueAt` (its occurrence, on the clock's seconds; long
  // past after a sleep): the next tick takes it as it takes a one-shot that falls due, with the
  // entry's own warning. The daily schedule given to Tick is then off: the entries stand in
  // for it.
  void EntryFallsDue(const EntryAction& entry, int64_t dueAt);
  // The configured action as it compares with the entries' when runs of both end up in one
  // countdown (number 0, so that it goes first among equals); nothing when its name is none of
  // the seven. Only countdowns that serve an entry look at it.
  // A countdown that announces the configured action starts its warning again when that
  // action becomes another (R1).
  void SetConfiguredAction(const std::optional<EntryAction>& configured);
  // "Run action at" cleared: ends what the daily schedule started (its countdown, its postponed
  // and waiting runs), entry 1's included; other entries' runs stay. A countdown that also
  // serves another run goes on for that run.
  void StopSchedule();
  // Entry `number`'s runs (entry 1 when the daily schedule stops being an entry) run the
  // configured action from now on, as the daily schedule's runs do.
  void ReleaseEntry(int number);
  // The scheduled minute (minute of the day) whose occurrence has been taken, and taking it
  // (the daily rule switched within the minute: what ran under one rule does not run again).
  std::optional<int> TakenMinute() const { return startedMinute_; }
  // The start of the last minute whose occurrence the daily schedule's ticks took or ran.
  std::optional<int64_t> LastScheduleMinute() const { return scheduleMinuteAt_; }
  void TakeMinute(int minute) { startedMinute_ = minute; }
  // An entry removed or switched off: its runs go, as StopSchedule's do.
  void DropEntry(int number);
  // An entry changed: its runs run it as it is now (its action, force flag and warning).
  void FollowEntry(const EntryAction& entry, const ClockReading& now);

  // The tray saw the clock move (a resume, the clock or the zone set) at `now`: when the gap
  // since the last tick is longer than the timers leave, the next tick treats it as a jump, as
  // it treats a gap of more than kOverdueAfterSeconds: waiting runs turn stale, and a countdown
  // the jump carried past its end waits for the user.
  void ClockMoved(int64_t now);

  // The user's answers to the countdown; each ends it. After RunNow the caller runs the action
  // (the countdown's entry's, or the configured one).
  // A run that waits its turn starts at the next tick.
  void RunNow() { countdown_.reset(); }
  // The countdown's runs fall due again kPostponeSeconds from now, with a warning of the
  // same length.
  void Postpone(const ClockReading& now);
  void Cancel() { countdown_.reset(); }
  // /abort: ends the countdown and drops every run that has not started (the one-shot,
  // postponed, waiting and stale runs); the sources stay (the schedule, the entries).
  void Abort() {
    countdown_.reset();
    runs_.clear();
  }

  const std::optional<Countdown>& ActiveCountdown() const { return countdown_; }
  // The one-shot that has not started.
  std::optional<int64_t> OneShotDue() const;
  // The due time of what is pending, for the icon's tip: the countdown's, otherwise the
  // earliest run's.
  std::optional<int64_t> NextDue() const;
  // The same with the entry it runs.
  std::optional<PendingRun> NextPending() const;
  // After a Tick that returned kRun: the entry whose action runs; nothing: the configured one.
  const std::optional<EntryAction>& RunEntry() const { return runEntry_; }
  // Every run that has not started: the countdown's runs first, then the others in the order
  // they came.
  std::vector<AgendaRun> Pending() const;
  // Whether anything is pending that ticks must watch between the schedule's ticks.
  bool NeedsTicks() const { return countdown_ || !runs_.empty(); }

 private:
  TickResult StartNext(const ClockReading& now);
  // Moves the runs for which `join` holds into the countdown's joined runs.
  template <typename Pred>
  void JoinCountdown(const ClockReading& now, Pred join);
  // Drops every run for which `drop` holds, the countdown's included.
  template <typename Pred>
  void Drop(Pred drop);
  // After the runs of the countdown changed: which action it runs, and how long it warns
  // (`now`: when a new action's warning starts).
  void Recount(int64_t now);
  // A configured run that starts or joins a countdown takes the configured warning as it is
  // (a postponed one, no less than it was promised).
  void TakeConfiguredWarning(TimedRun& run) const;
  // Ends the countdown and returns kRun for its action.
  TickResult RunCountdown();

  std::optional<Countdown> countdown_;
  // Runs that have not started: in the future, or waiting their turn; in the order they came.
  std::vector<TimedRun> runs_;
  // The scheduled minute (minute of the day) whose occurrence has been taken; released by the
  // first tick in another minute, so a minute that comes twice (the clock set back) runs
  // twice, as it does without a warning.
  std::optional<int> startedMinute_;
  std::optional<int64_t> scheduleMinuteAt_;
  // The time of the previous tick: a longer gap than ticks leave means the clock jumped.
  std::optional<int64_t> lastTick_;
  bool jumpSeen_ = false;           // ClockMoved saw a jump the next tick has not handled yet
  int warnSeconds_ = 0;             // the configured warning at the last tick
  bool configuredChanged_ = false;  // the configured action became another since the last tick
  std::optional<EntryAction> runEntry_;
  std::optional<EntryAction> configured_;
};

// Texts of the countdown window, the icon's tip and the menu.
// "Shutdown at 23:00"; `timeText` is the time in the user's format.
std::string PendingActionText(const std::string& action, const std::string& timeText);
// The window's headline: PendingActionText, and for a forced logoff, poweroff, reboot or
// shutdown `dash` + " applications will be closed" after a blank.
std::string CountdownHeadline(const std::string& action, bool force, const std::string& timeText,
                              const std::string& dash);
// The same for a run whose pending text is `pending` ("Shutdown when idle for 30 min").
std::string CountdownHeadlineFor(const std::string& pending, const std::string& action, bool force,
                                 const std::string& dash);
// Whether the machine is held awake: while a countdown runs down, so that a machine a wake
// timer woke does not sleep again before its end; not while an overdue window waits, which
// may wait for an answer for hours.
bool KeepsMachineAwake(const std::optional<Countdown>& countdown);
// "Runs in 0:42", or the overdue notice.
std::string CountdownStatus(const Countdown& countdown, const ClockReading& now);
// "Duskwatch — Shutdown at 23:40" with `dash` for the dash.
std::string PendingTip(const std::string& pending, const std::string& dash);
// "Cancel (Shutdown at 23:40)".
std::string CancelOneShotCaption(const std::string& pending);
