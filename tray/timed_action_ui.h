// The timed actions as the user meets them in tray mode: the schedule's 10-second timer, the
// countdown window, the timer that watches pending items between the schedule's ticks, and
// the icon's tip while something is pending. The tray routes its window's timers and the
// menu's "Run action in" items here; the settings window switches the schedule.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/run_condition.h"
#include "power/wake_timers.h"
#include "settings/settings.h"
#include "tray/application.h"
#include "tray/configured_action.h"
#include "tray/countdown_window.h"
#include "tray/timed_actions.h"
#include "tray/tray_icon.h"

class TimedActionUi {
 public:
  // The ids of the two timers on the owner window; their WM_TIMER goes to OnTimer.
  static constexpr UINT_PTR kScheduleTimerId = 1;
  static constexpr UINT_PTR kWatchTimerId = 2;
  // Posted to the owner window when the settings hold something that cannot run; the owner
  // calls ShowReports, so that no box opens inside a change of the settings.
  static constexpr UINT kReportsMessage = WM_APP + 17;

  // `owner`: the window that carries the timers. The schedule starts switched off. `zone`: the
  // time zone of the clock's local time.
  TimedActionUi(Application& application, HWND owner, TrayIcon& trayIcon, Settings& settings,
                const Clock& clock, PowerActions& actions, const LocalZone& zone = SystemZone());
  TimedActionUi(const TimedActionUi&) = delete;
  TimedActionUi& operator=(const TimedActionUi&) = delete;
  ~TimedActionUi();

  // "Run action at" ticked or cleared: starts the schedule's 10-second period from now, or
  // stops it together with what the schedule has started and not yet run.
  void SetScheduleOn(bool on);
  bool ScheduleOn() const { return scheduleOn_; }

  // A WM_TIMER of the owner window; false when the timer is not one of these.
  bool OnTimer(UINT_PTR timerId);

  // The settings in memory changed (a reload, or the user's change): the entries of the
  // schedule follow them, their wake timers are armed anew, and what cannot run is reported.
  void SettingsChanged();
  // The machine resumed, the clock was set or the time zone changed: the entries catch up
  // with the clock and the zone, and their wake timers are armed anew.
  void ClockMoved();
  // The machine changed power source: the wake timers are armed anew (the power plan may let
  // them wake the machine on one source and not on the other).
  void PowerSourceChanged();
  // Shows, in the standard error box, each report that kReportsMessage announced.
  void ShowReports();

  void StartOneShot(int minutes);
  void StartOneShotAt(uint16_t hour, uint16_t minute);
  void CancelOneShot();

  // The condition of "Run action when…" that is pending, or nothing: while one is, the
  // schedule's 10-second timer runs and calls `sample` at each tick, and the tip names the
  // condition when nothing else is due.
  void SetPendingCondition(std::optional<RunCondition> pending, std::function<void()> sample);
  // A pending condition was met: the configured action runs, through the warning when one is
  // on, and the countdown names the condition.
  void ConditionMet(const RunCondition& condition);
  // "Shutdown at 23:40" while a one-shot is pending, otherwise empty.
  std::string PendingOneShot() const;
  // "Hibernate when idle for 1 min" while a condition is pending, otherwise empty.
  std::string PendingCondition() const;
  // Cancels the pending condition through `cancel`, which the owner of the condition gives.
  void SetConditionCanceller(std::function<void()> cancel) { cancelCondition_ = std::move(cancel); }
  void CancelCondition();
  // What the schedule runs next: the entries' next occurrence ("Reboot Mon 6:00 AM") while
  // they are watched, otherwise the daily schedule while it is on; empty when nothing is.
  std::string NextScheduledRun() const;
  // What each entry's run on the agenda is doing, by entry number: "counting down", "overdue:
  // waits for your answer", "postponed to 6:10 AM", "waits its turn".
  std::map<int, std::string> PendingEntryRuns() const;
  // "Shutdown at 23:00 (Runs in 0:42)" while a countdown stands, otherwise empty.
  std::string PendingCountdown() const;
  // Why /abort is refused, or nothing: a run of the daily schedule has fallen due while a
  // policy forbids the user to stop it.
  std::string AbortRefusal() const;
  // Ends the countdown as its "Cancel" button does.
  void CancelCountdown() { Answer(CountdownAnswer::Cancel); }
  // The runs on the agenda that wait besides the countdown and the one-shot, as /status names
  // them ("Hibernate at 6:10 AM"): those the user postponed, and those due that wait for the
  // countdown to end or for an answer.
  struct WaitingRuns {
    std::vector<std::string> postponed;
    std::vector<std::string> waiting;
  };
  WaitingRuns PendingRuns() const;
  // /abort: ends the countdown and drops every run that has not started (the one-shot, the
  // postponed and waiting runs); the schedule, the entries and a pending condition stay.
  void AbortRuns();

  // Brings the countdown window, the watch timer and the tip in line with the plan and the
  // settings; run after every change of either.
  void Refresh();

 private:
  // The countdown window's answers.
  void Answer(CountdownAnswer answer);
  // A run of the daily schedule has fallen due (or was postponed) and the policy forbids
  // cancelling or postponing it.
  bool PolicyRunPending() const;
  void Tick(bool scheduleTick);
  // "Shutdown at 23:00": the configured action, or `action`, at `due`.
  std::string PendingText(int64_t due) const;
  std::string PendingText(int64_t due, const std::string& action) const;
  std::string Tip() const;
  // The schedule's 10-second timer runs while the schedule is on, entries are watched or a
  // condition is pending.
  void UpdateTenSecondTimer();
  // The action a run names: the entry's, or the configured one.
  std::string ActionOf(const std::optional<EntryAction>& entry) const;
  // Keeps a wake timer armed for the next occurrence of each entry that wakes the machine;
  // `again`: arm even when the occurrences are those armed already.
  void ArmWakeTimers(bool again);

  Application& application_;
  HWND owner_;
  TrayIcon& trayIcon_;
  const Settings& settings_;
  TimedActions timed_;
  // Made when the first countdown starts: a program that never warns has no such window.
  std::unique_ptr<CountdownWindow> window_;
  bool scheduleOn_ = false;
  bool watching_ = false;
  bool tenSecondTimer_ = false;
  std::optional<RunCondition> condition_;  // pending
  std::function<void()> sampleCondition_;
  std::function<void()> cancelCondition_;
  bool keptAwake_ = false;                    // SetThreadExecutionState holds the machine awake
  std::optional<RunCondition> metCondition_;  // the last one met, for its countdown
  WakeTimers wakeTimers_;
  std::vector<WakeTimers::Wake> armed_;
  std::vector<std::string> reports_;  // waiting for ShowReports
};
