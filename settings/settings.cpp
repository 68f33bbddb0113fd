/*
 * Implements the single in-memory Settings copy and three helpers around it. Load reads every part
 * of the file, carries on past an unreadable time, then overlays the administrator's policy.
 * Reload adds the change and reload hooks. Each user setter skips what the policy fixes, updates
 * fields_, runs Changed, and only then writes to the file. Schedule sections are the exception:
 * they are written before the copy changes.
 */
#include "settings/settings.h"

#include <windows.h>

#include <algorithm>

#include "core/power_action.h"
#include "core/time_text.h"
#include "core/weekdays.h"
#include "platform/installed_folder.h"
#include "platform/module_path.h"
#include "platform/policy_registry.h"
#include "settings/settings_file.h"

namespace {

constexpr char kFileName[] = "duskwatch.ini";

// The error box quotes at most this many bytes of an unreadable time, so that a long value
// cannot make the box wider than the screen.
constexpr size_t kQuotedTimeLimit = 64;
constexpr char kCutMark[] = "...";

}  // namespace

// Example: a 70-byte single-byte text keeps bytes 0 to 63 and becomes 67 bytes with the mark. If
// byte 63 is a lead byte, next would be 65, past the limit, so the cut stops at 63 and the pair is
// dropped whole.
std::string QuotedTime(const std::string& text, unsigned codePage) {
  if (text.size() <= kQuotedTimeLimit) return text;
  // Walk whole characters: in a double-byte code page a lead byte and the byte after it are
  // one character, and half of one shows as a wrong character or none.
  size_t cut = 0;
  while (cut < kQuotedTimeLimit) {
    const size_t next =
        IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[cut])) ? cut + 2 : cut + 1;
    if (next > kQuotedTimeLimit) break;
    cut = next;
  }
  return text.substr(0, cut) + kCutMark;
}

std::string SettingsFilePath() {
  const std::string folder = DirectoryOf(RunningModulePath());
  // Installed under Program Files, each user keeps a file of his own.
  if (const std::optional<std::string> own = InstalledSettingsFolder(folder)) {
    return *own + kFileName;
  }
  return folder + kFileName;
}

// An unreadable day list or an unknown action name yields nothing rather than a partial entry. The
// time is split without a check, and only its hour and minute are kept.
std::optional<ScheduleEntry> MainScheduleEntry(const SettingsFields& fields) {
  const WeekdaysRead days = ReadWeekdays(fields.Days);
  const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction);
  if (!days.ok || !action) return std::nullopt;
  const TimeOfDay time = SplitTimeOfDay(fields.ActionTime);
  ScheduleEntry entry;
  entry.enabled = fields.TimerEnabled;
  entry.hour = time.hour;
  entry.minute = time.minute;
  entry.days = days.days;
  entry.action = *action;
  entry.terminate = fields.ForceTerminate;
  entry.warnSeconds = fields.WarnSeconds;
  entry.wake = fields.Wake;
  return entry;
}

// LoadSettings updates the flags, action and warning seconds before it parses the time and throws,
// so those fields are already set when the error is caught. The later reads still run, and
// timeKnown_ keeps its previous value because only a successful load sets it.
std::optional<std::string> Settings::Load() {
  std::optional<std::string> error;
  try {
    LoadSettings(fields_, store_);
    timeKnown_ = true;
  } catch (const SettingsError& unreadable) {
    error = unreadable.what();
  }
  LoadScheduleSettings(fields_, store_);
  fields_.UseAlphaBlend = ReadUseAlphaBlend(store_);
  fields_.Conditions = ReadConditionSettings(store_);
  schedules_ = LoadScheduleSections(store_);
  policy_ = ReadSystemPolicy();
  ApplyPolicy();
  // A time the policy fixes stands in for the file's, readable or not.
  if (policy_.FixesTime()) {
    error.reset();
    timeKnown_ = true;
  }
  return error;
}

void Settings::ApplyPolicy() {
  if (policy_.action) fields_.ConfiguredAction = *policy_.action;
  if (policy_.hour) {
    fields_.ActionTime = TimeOfDayToFraction(TimeOfDay{*policy_.hour, *policy_.minute, 0, 0});
  }
  if (policy_.days) fields_.Days = WeekdaysText(*policy_.days);
  if (policy_.timerEnabled) fields_.TimerEnabled = *policy_.timerEnabled;
  if (policy_.terminate) fields_.ForceTerminate = *policy_.terminate;
  if (policy_.warnSeconds) fields_.WarnSeconds = *policy_.warnSeconds;
}

// Both hooks run even when the time was unreadable, the change hook first. The error is returned
// only after both have run.
std::optional<std::string> Settings::Reload() {
  const std::optional<std::string> error = Load();
  Changed();
  if (onReload_) onReload_();
  return error;
}

bool Settings::ReloadUseAlphaBlend() {
  fields_.UseAlphaBlend = ReadUseAlphaBlend(store_);
  return fields_.UseAlphaBlend;
}

const ConditionSettings& Settings::ReloadConditions() {
  fields_.Conditions = ReadConditionSettings(store_);
  return fields_.Conditions;
}

// Runs the change hook but not the reload hook.
void Settings::ReloadSchedules() {
  schedules_ = LoadScheduleSections(store_);
  Changed();
}

void Settings::ReloadOrThrow() {
  if (const std::optional<std::string> error = Reload()) throw SettingsError(*error);
}

void Settings::Changed() {
  if (onChange_) onChange_();
}

// Without any policy, one SaveSettings call writes all four keys through a single SettingsFile.
// Otherwise each key the user may set is written by its own call, and each call opens and flushes
// the file. showOnClick is passed as an index: true becomes 0, which writes "Yes".
void Settings::SaveChoices(const std::string& action, bool timerEnabled, bool showOnClick,
                           double time) {
  if (!policy_.FixesAnything()) {
    fields_.ConfiguredAction = action;
    fields_.TimerEnabled = timerEnabled;
    fields_.ShowOnClick = showOnClick;
    fields_.ActionTime = time;
    timeKnown_ = true;
    Changed();
    SaveSettings(action, timerEnabled, showOnClick ? 0 : 1, time, store_);
    return;
  }
  // The same keys in the same order, less those the policy holds.
  if (!policy_.action) fields_.ConfiguredAction = action;
  if (!policy_.timerEnabled) fields_.TimerEnabled = timerEnabled;
  fields_.ShowOnClick = showOnClick;
  if (!policy_.hour) {
    fields_.ActionTime = time;
    timeKnown_ = true;
  }
  // Announced before the writes, so a write that throws leaves the copy and its listeners on the
  // new values.
  Changed();
  if (!policy_.action) StoreAction(action, store_);
  if (!policy_.timerEnabled) StoreTimerEnabledAlone(timerEnabled, store_);
  StoreShowOnClick(showOnClick ? 0 : 1, store_);
  if (!policy_.hour) StoreTime(time, store_);
}

void Settings::SetShowOnClick(bool showOnClick) {
  fields_.ShowOnClick = showOnClick;
  Changed();
  StoreShowOnClick(showOnClick ? 0 : 1, store_);
}

void Settings::SetForceTerminate(bool force) {
  if (policy_.terminate) return;
  fields_.ForceTerminate = force;
  Changed();
  StoreForceTerminate(force, store_);
}

void Settings::SetTime(double time) {
  if (policy_.hour) return;
  fields_.ActionTime = time;
  timeKnown_ = true;
  Changed();
  StoreTime(time, store_);
}

// Example: a policy that fixes TimerEnable but not the hour writes only Time, through SetTime. A
// policy that fixes only the hour writes only TimerEnable. With neither fixed, StoreTimerEnabled
// writes both keys through one file and the change hook runs once.
void Settings::SetTimerEnabled(bool enabled, double time) {
  if (policy_.timerEnabled || policy_.hour) {
    // Whichever of the two the policy leaves to the user, alone.
    if (!policy_.timerEnabled) {
      fields_.TimerEnabled = enabled;
      Changed();
      StoreTimerEnabledAlone(enabled, store_);
    }
    if (!policy_.hour) SetTime(time);
    return;
  }
  fields_.TimerEnabled = enabled;
  fields_.ActionTime = time;
  timeKnown_ = true;
  Changed();
  StoreTimerEnabled(enabled, time, store_);
}

void Settings::SetWarnSeconds(int seconds) {
  if (policy_.warnSeconds) return;
  fields_.WarnSeconds = seconds;
  Changed();
  StoreWarnSeconds(seconds, store_);
}

void Settings::SetAction(const std::string& action) {
  if (policy_.action) return;
  fields_.ConfiguredAction = action;
  Changed();
  StoreAction(action, store_);
}

void Settings::SetDays(const std::string& days) {
  if (policy_.days) return;
  fields_.Days = days;
  Changed();
  StoreDays(days, store_);
}

void Settings::SetWake(bool wake) {
  fields_.Wake = wake;
  Changed();
  StoreWake(wake, store_);
}

// The returned pointer points into schedules_, so any insert into or erase from the vector
// invalidates it.
ScheduleSection* Settings::FindSchedule(int number) {
  for (ScheduleSection& section : schedules_) {
    if (section.number == number) return &section;
  }
  return nullptr;
}

// If this write throws, the copy is untouched and no hook runs.
void Settings::StoreSchedule(int number, const ScheduleEntry& entry) {
  StoreScheduleEntry(number, entry, store_);
  if (ScheduleSection* section = FindSchedule(number)) {
    *section = ScheduleSection{number, entry, {}};
  } else {
    // Inserting before the first larger number keeps the list ordered: with sections 2 and 5,
    // storing 3 gives 2, 3, 5.
    const auto before =
        std::find_if(schedules_.begin(), schedules_.end(),
                     [number](const ScheduleSection& section) { return section.number > number; });
    schedules_.insert(before, ScheduleSection{number, entry, {}});
  }
  Changed();
}

void Settings::SetScheduleEnabled(int number, bool enabled) {
  // An unreadable section keeps what it holds in memory; the file gets the key either way.
  // Switched on only once the file says so.
  if (enabled) StoreScheduleEnabled(number, enabled, store_);
  ScheduleSection* section = FindSchedule(number);
  if (section && section->entry) section->entry->enabled = enabled;
  Changed();
  if (!enabled) StoreScheduleEnabled(number, enabled, store_);
}

void Settings::RemoveSchedule(int number) {
  // remove_if drops every section with that number, duplicates included.
  schedules_.erase(
      std::remove_if(schedules_.begin(), schedules_.end(),
                     [number](const ScheduleSection& section) { return section.number == number; }),
      schedules_.end());
  Changed();
  RemoveScheduleSection(number, store_);
}

// StoreKeptCondition writes nothing while KeepCondition is off. The copy changes only after the
// write, so a write that throws leaves kept as it was. No hook runs.
void Settings::SetKeptCondition(const RunCondition* pending) {
  ConditionSettings& conditions = fields_.Conditions;
  StoreKeptCondition(conditions, pending, store_);
  if (conditions.keepCondition) {
    conditions.kept = pending ? std::optional<RunCondition>(*pending) : std::nullopt;
  }
}
