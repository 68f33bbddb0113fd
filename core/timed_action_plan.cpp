#include "core/timed_action_plan.h"

#include <algorithm>

#include "core/power_action.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

int MinuteOfDay(const TimeOfDay& time) { return time.hour * 60 + time.minute; }

// The first second of the minute after the one `now` is in.
int64_t EndOfMinute(const ClockReading& now) { return now.seconds - now.local.second + 60; }

}  // namespace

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
  return !countdown_ && oneShot_ && now.seconds >= *oneShot_;
}

void TimedActionPlan::StartOneShot(const ClockReading& now, int minutes) {
  oneShot_ = now.seconds + int64_t{minutes} * 60;
}

void TimedActionPlan::Postpone(const ClockReading& now) {
  if (!countdown_) return;
  // A postponed run always warns again, even when the countdown had no length of its own (a
  // one-shot that was overdue without a warning): the user asked to be asked later.
  const int seconds = countdown_->seconds > 0 ? countdown_->seconds : kWarnSecondsDefault;
  postponed_ = Postponed{now.seconds + kPostponeSeconds, seconds};
  countdown_.reset();
}

std::optional<int64_t> TimedActionPlan::PostponedDue() const {
  if (!postponed_) return std::nullopt;
  return postponed_->due;
}

std::optional<int64_t> TimedActionPlan::NextDue() const {
  if (countdown_) return countdown_->dueAt;
  std::optional<int64_t> next = oneShot_;
  if (postponed_ && (!next || postponed_->due < *next)) next = postponed_->due;
  return next;
}

void TimedActionPlan::StartCountdown(TimedSource source, int64_t dueAt, int seconds, bool overdue,
                                     const ClockReading& now, bool scheduleMinute) {
  countdown_ = Countdown{source, dueAt, now.seconds, now.seconds + seconds, seconds, overdue};
  // One occurrence per scheduled minute, whatever started it.
  if (scheduleMinute) startedMinute_ = MinuteOfDay(now.local);
  // What else falls due within this minute is the same action: this countdown serves it.
  if (oneShot_ && *oneShot_ < EndOfMinute(now)) oneShot_.reset();
  if (postponed_ && postponed_->due < EndOfMinute(now)) postponed_.reset();
}

TickResult TimedActionPlan::Tick(const ClockReading& now, const DailySchedule& schedule,
                                 int warnSeconds, bool scheduleTick) {
  const int minute = MinuteOfDay(now.local);
  if (startedMinute_ && *startedMinute_ != minute) startedMinute_.reset();
  const bool scheduleMinute =
      schedule.on && now.local.hour == schedule.hour && now.local.minute == schedule.minute;
  const bool scheduleDue = scheduleTick && scheduleMinute;

  if (countdown_) {
    // One countdown at a time: whatever falls due meanwhile is served by this one.
    if (oneShot_ && *oneShot_ <= now.seconds) oneShot_.reset();
    if (postponed_ && postponed_->due <= now.seconds) postponed_.reset();
    if (scheduleDue) startedMinute_ = minute;
    Countdown& countdown = *countdown_;
    if (countdown.overdue) return TickResult::kNothing;
    if (now.seconds < countdown.startedAt) {
      // The clock went back: the warning starts over rather than stretching by the step.
      countdown.startedAt = now.seconds;
      countdown.runAt = now.seconds + countdown.seconds;
    }
    if (now.seconds < countdown.runAt) return TickResult::kNothing;
    if (now.seconds - countdown.runAt > kOverdueAfterSeconds) {
      countdown.overdue = true;
      return TickResult::kNothing;
    }
    countdown_.reset();
    return TickResult::kRun;
  }

  if (postponed_ && now.seconds >= postponed_->due) {
    const Postponed postponed = *postponed_;
    postponed_.reset();
    StartCountdown(TimedSource::kPostponed, postponed.due, postponed.seconds,
                   now.seconds - postponed.due > kOverdueAfterSeconds, now, scheduleMinute);
    return TickResult::kNothing;
  }

  if (oneShot_ && now.seconds >= *oneShot_) {
    const int64_t due = *oneShot_;
    oneShot_.reset();
    if (now.seconds - due > kOverdueAfterSeconds) {
      // Never a stale action without asking, warning or not.
      StartCountdown(TimedSource::kOneShot, due, warnSeconds, true, now, scheduleMinute);
      return TickResult::kNothing;
    }
    // In the schedule's own minute the schedule's run serves the one-shot too: without a
    // warning it runs at its ticks of this minute, with one its occurrence has started or
    // starts now.
    const bool servedBySchedule = scheduleMinute && (warnSeconds == 0 || startedMinute_);
    if (!servedBySchedule) {
      if (warnSeconds == 0) return TickResult::kRun;
      StartCountdown(TimedSource::kOneShot, due, warnSeconds, false, now, scheduleMinute);
      return TickResult::kNothing;
    }
  }

  if (!scheduleDue) return TickResult::kNothing;
  // Without a warning every tick of the minute runs the action, as the schedule always has.
  if (warnSeconds == 0) return TickResult::kRun;
  if (startedMinute_) return TickResult::kNothing;
  startedMinute_ = minute;
  // A postponed run already stands for the action: the minute coming round adds nothing.
  if (postponed_) return TickResult::kNothing;
  StartCountdown(TimedSource::kSchedule, now.seconds - now.local.second, warnSeconds, false, now,
                 true);
  return TickResult::kNothing;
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
  std::string text = PendingActionText(action, timeText);
  const std::optional<PowerAction> named = ActionFromName(action);
  if (force && named && InfoOf(*named).takesForce) {
    text += " " + dash + " applications will be closed";
  }
  return text;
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
