#include "tray/timed_actions.h"

void TimedActions::Tick(bool scheduleOn, bool scheduleTick) {
  if (scheduleTick && scheduleOn && fields_.WarnSeconds == 0 && !plan_.NeedsTicks()) {
    // Neither a warning nor anything pending: the schedule's tick as it has always been.
    ActionTimerTimer(fields_, clock_, actions_);
    return;
  }
  const ClockReading now = Read();
  // The one-shot acts on the settings as they are when it fires, as "Do now" does.
  if (plan_.OneShotFallsDue(now)) {
    try {
      LoadSettings(fields_);
    } catch (...) {
      // Like "Do now" with an unreadable file: the error is shown and nothing runs; the
      // one-shot is spent, so that the error is not shown again at every tick.
      plan_.CancelOneShot();
      throw;
    }
  }
  const TimeOfDay due = SplitTimeOfDay(fields_.ActionTime);
  const DailySchedule schedule{scheduleOn, due.hour, due.minute};
  if (plan_.Tick(now, schedule, fields_.WarnSeconds, scheduleTick) == TickResult::kRun) Run();
}

void TimedActions::RunNow() {
  if (!plan_.ActiveCountdown()) return;
  plan_.RunNow();
  Run();
}

void TimedActions::Postpone() { plan_.Postpone(Read()); }

void TimedActions::Cancel() { plan_.Cancel(); }

void TimedActions::StartOneShot(int minutes) { plan_.StartOneShot(Read(), minutes); }

void TimedActions::CancelOneShot() { plan_.CancelOneShot(); }

void TimedActions::Run() {
  if (beforeRun_) beforeRun_();
  RunConfiguredAction(fields_, actions_);
}
