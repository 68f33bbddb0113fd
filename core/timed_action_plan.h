// What a timed action does on each tick of the clock: the daily schedule, a one-shot timer,
// the warning countdown that may come before either, a postponed run and a clock that jumped.
// Pure decisions: the tray feeds in readings of its clock and the user's answers, and carries
// out what comes back (run the configured action, show or close the countdown window).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

enum class TimedSource { kSchedule, kOneShot, kPostponed };

// A running warning.
struct Countdown {
  TimedSource source = TimedSource::kSchedule;
  int64_t dueAt = 0;  // the occurrence's time, the one the window shows
  int64_t startedAt = 0;
  int64_t runAt = 0;     // the action runs at this time unless the user answers first
  int seconds = 0;       // length of the warning
  bool overdue = false;  // the clock jumped past the due time: wait for the user

  // Whole seconds left, 0 .. seconds.
  int Remaining(const ClockReading& now) const;
};

enum class TickResult {
  kNothing,
  kRun,  // run the configured action now
};

class TimedActionPlan {
 public:
  // One tick of either timer: `scheduleTick` is true for the schedule's 10-second timer, whose
  // ticks alone run the daily schedule; the other ticks only watch the pending items.
  // `warnSeconds` 0 means no warning: the schedule then runs at every tick of its minute, as
  // it always has. With a warning, the first tick of the minute starts a countdown and the
  // rest of that minute starts nothing, whatever becomes of the countdown.
  TickResult Tick(const ClockReading& now, const DailySchedule& schedule, int warnSeconds,
                  bool scheduleTick);

  // Whether the one-shot falls due at `now`; the tray reloads the settings first, so that it
  // acts on the file as it is when the one-shot fires.
  bool OneShotFallsDue(const ClockReading& now) const;

  // "Run action in": replaces a pending one-shot.
  void StartOneShot(const ClockReading& now, int minutes);
  void CancelOneShot() { oneShot_.reset(); }

  // The user's answers to the countdown; each ends it. After RunNow the caller runs the action.
  void RunNow() { countdown_.reset(); }
  // A new countdown of the same length starts kPostponeSeconds from now.
  void Postpone(const ClockReading& now);
  void Cancel() { countdown_.reset(); }

  const std::optional<Countdown>& ActiveCountdown() const { return countdown_; }
  std::optional<int64_t> OneShotDue() const { return oneShot_; }
  std::optional<int64_t> PostponedDue() const;
  // The due time of what is pending, for the icon's tip: the countdown's, otherwise the
  // earlier of the postponed run and the one-shot.
  std::optional<int64_t> NextDue() const;
  // Whether anything is pending that ticks must watch between the schedule's ticks.
  bool NeedsTicks() const { return countdown_ || postponed_ || oneShot_; }

 private:
  struct Postponed {
    int64_t due = 0;
    int seconds = 0;
  };

  void StartCountdown(TimedSource source, int64_t dueAt, int seconds, bool overdue,
                      const ClockReading& now, bool scheduleMinute);

  std::optional<Countdown> countdown_;
  std::optional<Postponed> postponed_;
  std::optional<int64_t> oneShot_;
  // The scheduled minute (minute of the day) in which an occurrence has started; released by
  // the first tick in another minute, so a minute that comes twice (the clock set back) runs
  // twice, as it does without a warning.
  std::optional<int> startedMinute_;
};

// Texts of the countdown window, the icon's tip and the menu.
// "Shutdown at 23:00"; `timeText` is the time in the user's format.
std::string PendingActionText(const std::string& action, const std::string& timeText);
// The window's headline: PendingActionText, and for a forced logoff, poweroff, reboot or
// shutdown `dash` + " applications will be closed" after a blank.
std::string CountdownHeadline(const std::string& action, bool force, const std::string& timeText,
                              const std::string& dash);
// "Runs in 0:42", or the overdue notice.
std::string CountdownStatus(const Countdown& countdown, const ClockReading& now);
// "Duskwatch — Shutdown at 23:40" with `dash` for the dash.
std::string PendingTip(const std::string& pending, const std::string& dash);
// "Cancel (Shutdown at 23:40)".
std::string CancelOneShotCaption(const std::string& pending);
