// The timed runs of tray mode: the daily schedule, the entries of the schedule, the one-shot
// timer and the warning before each. The agenda (core/agenda.h) decides at each tick; this
// feeds it the settings in memory and carries its decisions out, through the clock and
// power-action seams.
//
// The daily schedule runs as it always has until the file asks for more: with "Days" set,
// "Wake=Yes" or a section "Schedule N" present, the daily schedule becomes entry 1 beside those
// entries, and all of them are watched by their occurrences (one run each, the strongest action for
// entries of one minute, each with its own action, force flag and warning).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/agenda.h"
#include "core/local_calendar.h"
#include "core/schedule_occurrence.h"
#include "core/timed_action_plan.h"
#include "settings/settings.h"
#include "tray/configured_action.h"
#include "tray/system_zone.h"

class TimedActions {
 public:
  // `settings` is read at each tick, and reloaded when a one-shot fires. `zone`: the time zone
  // of the clock's local time, for the entries' occurrences.
  TimedActions(Settings& settings, const Clock& clock, PowerActions& actions,
               const LocalZone& zone = SystemZone())
      : settings_(settings), clock_(clock), actions_(actions), zone_(zone) {}
  TimedActions(const TimedActions&) = delete;
  TimedActions& operator=(const TimedActions&) = delete;

  // Called right before a timed run, so that the countdown window is gone before an action
  // that holds the message loop (suspend, hibernate) starts.
  void SetBeforeRun(std::function<void()> beforeRun) { beforeRun_ = std::move(beforeRun); }

  // Follows the settings in memory after each change: which entries are watched, entry 1
  // (the daily schedule) being on while `scheduleOn`. Reads no file.
  void FollowSettings(bool scheduleOn);
  // Whether the entries are watched (ScheduleWatchesEntries).
  bool WatchesEntries() const { return watchesEntries_; }
  // The entries' next occurrence (nothing while WatchesEntries is false).
  std::optional<Upcoming> NextEntry() const { return agenda_.NextEntry(); }
  std::vector<Upcoming> WakeOccurrences() const { return agenda_.WakeOccurrences(); }
  const LocalZone& Zone() const { return zone_; }
  // What the file holds that cannot run, as the error box tells it: an unreadable "Days" and
  // each unreadable section. Each is given once, and again only after its text has changed.
  std::vector<std::string> TakeReports();

  // A tick of the schedule's 10-second timer (`scheduleTick`) or of the timer that watches
  // pending items. `scheduleOn`: "Run action at" is ticked. A one-shot that falls due reloads
  // the settings before anything else; an unreadable time is thrown as SettingsError. An
  // action name that is none of the seven never counts down: it runs nothing, at once.
  void Tick(bool scheduleOn, bool scheduleTick);

  // The countdown window's answers.
  void RunNow();
  void Postpone();
  void Cancel();
  // /abort: the countdown and every run that has not started go.
  void Abort();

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
  // The clock was set, the machine resumed or the zone changed: the entries' occurrences are
  // worked out anew.
  void ClockOrZoneChanged();

  ClockReading Read() const { return ClockReading{clock_.Seconds(), clock_.Now()}; }
  const Agenda& Plan() const { return agenda_; }

 private:
  // Runs the entry's action, or the configured one.
  void Run(const std::optional<EntryAction>& entry);

  Settings& settings_;
  const Clock& clock_;
  PowerActions& actions_;
  const LocalZone& zone_;
  bool watchesEntries_ = false;
  std::vector<std::string> reports_;
  std::optional<std::string> daysReported_;      // the "Days" text last reported
  std::map<int, std::string> sectionsReported_;  // section number, problem last reported
  std::function<void()> beforeRun_;
  Agenda agenda_;
  // The start (seconds count) of the minute of the last tick the agenda took.
  std::optional<int64_t> planMinute_;
};
