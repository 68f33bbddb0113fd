#include "tray/timed_actions.h"

#include "core/script_commands.h"

namespace {

// A name the program does not know runs nothing: a countdown for it would announce an action
// that never comes.
bool ActionKnown(const SettingsFields& fields) {
  return ActionFromName(fields.ConfiguredAction).has_value();
}

int WarningFor(const SettingsFields& fields) {
  return ActionKnown(fields) ? fields.WarnSeconds : 0;
}

}  // namespace

void TimedActions::Tick(bool scheduleOn, bool scheduleTick) {
  const SettingsFields& fields = settings_.Fields();
  const ClockReading now = Read();
  const int64_t minuteStart = now.seconds - now.local.second;
  // Neither a warning nor anything pending: the schedule's tick as it has always been. Once
  // the plan has had a tick in a minute, the rest of that minute stays with it, so that an
  // occurrence it has taken is not run again when the warning is switched off meanwhile.
  const bool planMinute = planMinute_ && *planMinute_ == minuteStart;
  if (scheduleTick && scheduleOn && WarningFor(fields) == 0 && !plan_.NeedsTicks() && !planMinute) {
    RunScheduleTick(fields, clock_, actions_);
    return;
  }
  planMinute_ = minuteStart;
  // The one-shot acts on the settings as they are when it fires, as "Do now" does.
  if (plan_.OneShotFallsDue(now)) {
    if (const std::optional<std::string> error = settings_.Reload()) {
      // Like "Do now" with an unreadable file: the error is shown and nothing runs; the
      // one-shot is spent, so that the error is not shown again at every tick.
      plan_.CancelOneShot();
      throw SettingsError(*error);
    }
  }
  const TimeOfDay due = SplitTimeOfDay(fields.ActionTime);
  const DailySchedule schedule{scheduleOn, due.hour, due.minute};
  const TickResult result = plan_.Tick(now, schedule, WarningFor(fields), scheduleTick);
  if (!ActionKnown(fields) && plan_.ActiveCountdown()) plan_.Cancel();
  if (result == TickResult::kRun) Run();
}

void TimedActions::RunNow() {
  if (!plan_.ActiveCountdown()) return;
  plan_.RunNow();
  Run();
}

void TimedActions::Postpone() { plan_.Postpone(Read()); }

void TimedActions::Cancel() { plan_.Cancel(); }

void TimedActions::StartOneShot(int minutes) { plan_.StartOneShot(Read(), minutes); }

void TimedActions::StartOneShotAt(uint16_t hour, uint16_t minute) {
  const ClockReading now = Read();
  const int secondOfDay = (now.local.hour * 60 + now.local.minute) * 60 + now.local.second;
  plan_.StartOneShotAt(now.seconds + SecondsUntilTimeOfDay(secondOfDay, hour, minute));
}

void TimedActions::CancelOneShot() { plan_.CancelOneShot(); }

void TimedActions::ConditionMet() {
  if (const std::optional<std::string> error = settings_.Reload()) throw SettingsError(*error);
  plan_.ConditionMet(Read());
}

void TimedActions::StopSchedule() { plan_.StopSchedule(); }

void TimedActions::Run() {
  if (beforeRun_) beforeRun_();
  RunConfiguredAction(settings_.Fields(), actions_);
}
