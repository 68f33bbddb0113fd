#include "tray/timed_actions.h"

#include <algorithm>
#include <utility>

#include "core/schedule_entry.h"
#include "core/script_commands.h"
#include "core/weekdays.h"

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

void TimedActions::FollowSettings(bool scheduleOn) {
  const SettingsFields& fields = settings_.Fields();
  const std::vector<ScheduleSection>& sections = settings_.Schedules();
  watchesEntries_ = ScheduleWatchesEntries(fields, sections);
  std::vector<NumberedEntry> entries;
  if (watchesEntries_) {
    const WeekdaysRead days = ReadWeekdays(fields.Days);
    if (!days.ok) {
      // The daily schedule stays off until the days are corrected: never a guess.
      if (daysReported_ != fields.Days) reports_.push_back(UnreadableDaysMessage(fields.Days));
      daysReported_ = fields.Days;
    } else {
      daysReported_.reset();
      if (std::optional<ScheduleEntry> daily = MainScheduleEntry(fields)) {
        daily->enabled = scheduleOn;
        entries.push_back(NumberedEntry{kMainScheduleNumber, *daily});
      }
    }
  } else {
    daysReported_.reset();
  }
  std::map<int, std::string> unreadable;
  for (const ScheduleSection& section : sections) {
    if (section.entry) {
      entries.push_back(NumberedEntry{section.number, *section.entry});
      continue;
    }
    // Left as it is in the file, and out of the schedule.
    const auto reported = sectionsReported_.find(section.number);
    if (reported == sectionsReported_.end() || reported->second != section.problem) {
      reports_.push_back(UnreadableScheduleMessage(section.number, section.problem));
    }
    unreadable[section.number] = section.problem;
  }
  sectionsReported_ = std::move(unreadable);
  agenda_.SetRule(watchesEntries_ ? Agenda::DailyRule::kOccurrences : Agenda::DailyRule::kEveryTick,
                  clock_.Seconds(), zone_);
  agenda_.FollowEntries(entries, clock_.Seconds(), zone_);
}

std::vector<std::string> TimedActions::TakeReports() { return std::exchange(reports_, {}); }

void TimedActions::Tick(bool scheduleOn, bool scheduleTick) {
  const SettingsFields& fields = settings_.Fields();
  const ClockReading now = Read();
  const int64_t minuteStart = now.seconds - now.local.second;
  // Neither a warning nor anything pending: the schedule's tick as it has always been. Once
  // the plan has had a tick in a minute, the rest of that minute stays with it, so that an
  // occurrence it has taken is not run again when the warning is switched off meanwhile.
  const bool planMinute = planMinute_ && *planMinute_ == minuteStart;
  if (!watchesEntries_ && scheduleTick && scheduleOn && WarningFor(fields) == 0 &&
      !agenda_.NeedsTicks() && !planMinute) {
    RunScheduleTick(fields, clock_, actions_);
    return;
  }
  planMinute_ = minuteStart;
  // The one-shot acts on the settings as they are when it fires, as "Do now" does.
  if (agenda_.OneShotFallsDue(now)) {
    if (const std::optional<std::string> error = settings_.Reload()) {
      // Like "Do now" with an unreadable file: the error is shown and nothing runs; the
      // one-shot is spent, so that the error is not shown again at every tick.
      agenda_.CancelOneShot();
      throw SettingsError(*error);
    }
  }
  std::optional<EntryAction> configured;
  if (const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction)) {
    configured = EntryAction{0, *action, fields.ForceTerminate, fields.WarnSeconds};
  }
  agenda_.SetConfiguredAction(configured);
  const TimeOfDay due = SplitTimeOfDay(fields.ActionTime);
  // The agenda's rule decides whether it reads the daily schedule or entry 1.
  const DailySchedule schedule{scheduleOn, due.hour, due.minute};
  const TickResult result = agenda_.Tick(now, schedule, WarningFor(fields), scheduleTick, zone_);
  const std::optional<Countdown>& countdown = agenda_.ActiveCountdown();
  if (!ActionKnown(fields) && countdown && !countdown->entry) agenda_.Cancel();
  if (result == TickResult::kRun) Run(agenda_.RunEntry());
}

void TimedActions::RunNow() {
  if (!agenda_.ActiveCountdown()) return;
  const std::optional<EntryAction> entry = agenda_.ActiveCountdown()->entry;
  agenda_.RunNow();
  Run(entry);
}

void TimedActions::Postpone() { agenda_.Postpone(Read()); }

void TimedActions::Cancel() { agenda_.Cancel(); }

void TimedActions::Abort() { agenda_.Abort(); }

void TimedActions::StartOneShot(int minutes) {
  agenda_.StartOneShotAt(Read().seconds + int64_t{minutes} * 60);
}

void TimedActions::StartOneShotAt(uint16_t hour, uint16_t minute) {
  // Through the zone: the next time the local clock shows hour:minute, after the minute it
  // shows now, whatever a change of daylight saving time does to the hours between.
  const int64_t now = clock_.Seconds();
  const int64_t after = now - LocalSecondsAt(now, zone_) % 60 + 59;
  const std::optional<int64_t> due =
      NextOccurrence(hour, minute, WeekdaySet::EveryDay(), after, zone_);
  agenda_.StartOneShotAt(due.value_or(now + kSecondsPerDay));
}

void TimedActions::CancelOneShot() { agenda_.CancelOneShot(); }

void TimedActions::ConditionMet() {
  if (const std::optional<std::string> error = settings_.Reload()) throw SettingsError(*error);
  agenda_.ConditionMet(Read());
}

void TimedActions::StopSchedule() { agenda_.StopSchedule(); }

void TimedActions::ClockOrZoneChanged() { agenda_.ClockOrZoneChanged(clock_.Seconds(), zone_); }

void TimedActions::Run(const std::optional<EntryAction>& entry) {
  if (beforeRun_) beforeRun_();
  if (entry) {
    RunAction(entry->action, entry->force, actions_);
  } else {
    RunConfiguredAction(settings_.Fields(), actions_);
  }
}
