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

bool SameEntries(const std::vector<NumberedEntry>& a, const std::vector<NumberedEntry>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NumberedEntry& x, const NumberedEntry& y) {
                      return x.number == y.number && x.entry == y.entry;
                    });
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
      const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction);
      if (action) {
        const TimeOfDay time = SplitTimeOfDay(fields.ActionTime);
        ScheduleEntry daily;
        daily.enabled = scheduleOn;
        daily.hour = time.hour;
        daily.minute = time.minute;
        daily.days = days.days;
        daily.action = *action;
        daily.terminate = fields.ForceTerminate;
        daily.warnSeconds = fields.WarnSeconds;
        daily.wake = fields.Wake;
        entries.push_back(NumberedEntry{kMainScheduleNumber, daily});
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
  if (SameEntries(entries, watched_)) return;
  watched_ = std::move(entries);
  // What has run stays known to the watch: an occurrence that ran does not run again.
  watch_.Watch(watched_, clock_.Seconds(), zone_);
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
      !plan_.NeedsTicks() && !planMinute) {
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
  if (watchesEntries_) {
    std::optional<EntryAction> configured;
    if (const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction)) {
      configured = EntryAction{0, *action, fields.ForceTerminate, fields.WarnSeconds};
    }
    plan_.SetConfiguredAction(configured);
    if (const std::optional<DueRun> due = watch_.Check(now.seconds, zone_)) {
      plan_.EntryFallsDue(EntryAction{due->number, due->action, due->terminate, due->warnSeconds},
                          due->dueAt);
    }
  }
  const TimeOfDay due = SplitTimeOfDay(fields.ActionTime);
  // The entries stand in for the daily schedule while they are watched.
  const DailySchedule schedule{scheduleOn && !watchesEntries_, due.hour, due.minute};
  const TickResult result = plan_.Tick(now, schedule, WarningFor(fields), scheduleTick);
  const std::optional<Countdown>& countdown = plan_.ActiveCountdown();
  if (!ActionKnown(fields) && countdown && !countdown->entry) plan_.Cancel();
  if (result == TickResult::kRun) Run(plan_.RunEntry());
}

void TimedActions::RunNow() {
  if (!plan_.ActiveCountdown()) return;
  const std::optional<EntryAction> entry = plan_.ActiveCountdown()->entry;
  plan_.RunNow();
  Run(entry);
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

void TimedActions::Run(const std::optional<EntryAction>& entry) {
  if (beforeRun_) beforeRun_();
  if (entry) {
    RunAction(entry->action, entry->force, actions_);
  } else {
    RunConfiguredAction(settings_.Fields(), actions_);
  }
}
