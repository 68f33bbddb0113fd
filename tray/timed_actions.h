// The timed runs of tray mode: the daily schedule, the one-shot timer and the warning before
// either. The plan decides at each tick; this carries its decisions out with the settings in
// memory, through the clock and power-action seams.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/timed_action_plan.h"
#include "tray/configured_action.h"
#include "tray/settings.h"

class TimedActions {
 public:
  // `settings` is read at each tick, and reloaded when a one-shot fires.
  TimedActions(Settings& settings, const Clock& clock, PowerActions& actions)
      : settings_(settings), clock_(clock), actions_(actions) {}
  TimedActions(const TimedActions&) = delete;
  TimedActions& operator=(const TimedActions&) = delete;

  // Called right before a timed run, so that the countdown window is gone before an action
  // that holds the message loop (suspend, hibernate) starts.
  void SetBeforeRun(std::function<void()> beforeRun) { beforeRun_ = std::move(beforeRun); }

  // A tick of the schedule's 10-second timer (`scheduleTick`) or of the timer that watches
  // pending items. `scheduleOn`: "Run action at" is ticked. A one-shot that falls due reloads
  // the settings before anything else; an unreadable time is thrown as SettingsError. An
  // action name that is none of the seven never counts down: it runs nothing, at once.
  void Tick(bool scheduleOn, bool scheduleTick);

  // The countdown window's answers.
  void RunNow();
  void Postpone();
  void Cancel();

  // "Run action in" and its "Cancel" item.
  void StartOneShot(int minutes);
  // The one-shot at the next hour:minute of the local day (the script command /at).
  void StartOneShotAt(uint16_t hour, uint16_t minute);
  void CancelOneShot();
  // A condition of "Run action when…" was met: reloads the settings, as a one-shot that falls
  // due does (an unreadable time is thrown as SettingsError and nothing runs), and adds a run
  // due now; the next tick takes it.
  void ConditionMet();
  // "Run action at" cleared: ends the schedule's countdown and drops its postponed run.
  void StopSchedule();

  ClockReading Read() const { return ClockReading{clock_.Seconds(), clock_.Now()}; }
  const TimedActionPlan& Plan() const { return plan_; }

 private:
  void Run();

  Settings& settings_;
  const Clock& clock_;
  PowerActions& actions_;
  std::function<void()> beforeRun_;
  TimedActionPlan plan_;
  // The start (seconds count) of the minute of the last tick the plan took.
  std::optional<int64_t> planMinute_;
};
