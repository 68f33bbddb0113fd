#include "tray/settings.h"

#include <windows.h>

#include <algorithm>

#include "core/settings_values.h"
#include "platform/installed_folder.h"
#include "platform/module_path.h"
#include "platform/policy_registry.h"
#include "tray/ini_file.h"
#include "tray/locale_time.h"
#include "tray/schedule_entries.h"

namespace {

constexpr char kSection[] = "Settings";
constexpr char kFileName[] = "duskwatch.ini";

constexpr char kYes[] = "Yes";
constexpr char kNo[] = "No";

// A line of an INI file cannot hold a line break, so this default comes back only when the key
// is absent; an empty value (present, but blank) must still be a conversion error.
constexpr char kAbsentTime[] = "\n";
constexpr TimeOfDay kDefaultTime{11, 11, 0, 0};

// The error box quotes at most this many bytes of an unreadable time, so that a long value
// cannot make the box wider than the screen.
constexpr size_t kQuotedTimeLimit = 64;
constexpr char kCutMark[] = "...";

const char* YesNo(bool yes) { return yes ? kYes : kNo; }

// "Time" may also hold a 24-hour "HH:MM", as the schedule sections do, so that a file copied
// from a machine of another region still reads. It is never written in that form: the file
// keeps what it has until the user sets another time.
bool ReadTwentyFourHourTime(const std::string& text, double& time) {
  uint16_t hour = 0;
  uint16_t minute = 0;
  if (!ReadScheduleTime(text, hour, minute)) return false;
  time = TimeOfDayToFraction(TimeOfDay{hour, minute, 0, 0});
  return true;
}
const char* ShowOnClickValue(int index) { return YesNo(index == 0); }

// The settings file's accessor for one operation; a failed write ends the operation.
class SettingsFile {
 public:
  SettingsFile() : ini_(SettingsFilePath()) {}

  std::string Read(const char* key, const char* defaultValue) const {
    return ini_.ReadString(kSection, key, defaultValue);
  }

  void Write(const char* key, const char* value) {
    if (!ini_.WriteString(kSection, key, value))
      throw SettingsError("Unable to write to " + ini_.Path());
  }

  void WriteTime(double time) { Write("Time", FormatUserTime(time).c_str()); }

 private:
  IniFile ini_;
};

}  // namespace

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

void LoadSettings(SettingsFields& fields) {
  SettingsFile file;
  fields.ForceTerminate = file.Read("Terminate", kYes) == kYes;
  fields.ShowOnClick = file.Read("ShowOnClick", kYes) == kYes;
  fields.TimerEnabled = file.Read("TimerEnable", kNo) == kYes;
  fields.ConfiguredAction = file.Read("Action", "Shutdown");

  const std::string timeText = file.Read("Time", kAbsentTime);
  fields.WarnSeconds = WarnSecondsFromText(file.Read("WarnSeconds", ""));
  if (timeText == kAbsentTime) {
    fields.ActionTime = TimeOfDayToFraction(kDefaultTime);
    return;
  }
  double time = 0.0;
  if (!ParseUserTime(timeText, time) && !ReadTwentyFourHourTime(timeText, time)) {
    throw SettingsError("'" + QuotedTime(timeText) + "' is not a valid time");
  }
  fields.ActionTime = time;
}

void SaveSettings(const std::string& action, bool timerEnabled, int showOnClickIndex, double time) {
  SettingsFile file;
  file.Write("Action", action.c_str());
  file.Write("TimerEnable", YesNo(timerEnabled));
  file.Write("ShowOnClick", ShowOnClickValue(showOnClickIndex));
  file.WriteTime(time);
}

void StoreShowOnClick(int showOnClickIndex) {
  SettingsFile file;
  file.Write("ShowOnClick", ShowOnClickValue(showOnClickIndex));
}

void StoreForceTerminate(bool ticked) {
  SettingsFile file;
  file.Write("Terminate", YesNo(ticked));
}

void StoreTime(double time) {
  SettingsFile file;
  file.WriteTime(time);
}

void StoreTimerEnabled(bool ticked, double time) {
  SettingsFile file;
  file.Write("TimerEnable", YesNo(ticked));
  file.WriteTime(time);
}

void StoreWarnSeconds(int seconds) {
  SettingsFile file;
  file.Write("WarnSeconds", std::to_string(seconds).c_str());
}

void LoadScheduleSettings(SettingsFields& fields) {
  SettingsFile file;
  fields.Days = file.Read("Days", "");
  std::string wake = file.Read("Wake", kNo);
  if (!wake.empty()) CharLowerBuffA(wake.data(), static_cast<DWORD>(wake.size()));
  fields.Wake = wake == "yes";
}

void StoreAction(const std::string& action) {
  SettingsFile file;
  file.Write("Action", action.c_str());
}

void StoreDays(const std::string& days) {
  SettingsFile file;
  // No value: the private-profile functions remove the key.
  file.Write("Days", days.empty() ? nullptr : days.c_str());
}

void StoreWake(bool wake) {
  SettingsFile file;
  file.Write("Wake", YesNo(wake));
}

bool ReadUseAlphaBlend() {
  SettingsFile file;
  std::string value = file.Read("UseAlphaBlend", kYes);
  if (!value.empty()) CharLowerBuffA(value.data(), static_cast<DWORD>(value.size()));
  return value == "yes";
}

std::optional<std::string> Settings::Reload() {
  std::optional<std::string> error;
  try {
    LoadSettings(fields_);
    timeKnown_ = true;
  } catch (const SettingsError& unreadable) {
    error = unreadable.what();
  }
  LoadScheduleSettings(fields_);
  schedules_ = LoadScheduleSections();
  policy_ = ReadSystemPolicy();
  ApplyPolicy();
  // A time the policy fixes stands in for the file's, readable or not.
  if (policy_.FixesTime()) {
    error.reset();
    timeKnown_ = true;
  }
  Changed();
  if (onReload_) onReload_();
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

void Settings::ReloadSchedules() {
  schedules_ = LoadScheduleSections();
  Changed();
}

void Settings::ReloadOrThrow() {
  if (const std::optional<std::string> error = Reload()) throw SettingsError(*error);
}

void Settings::Changed() {
  if (onChange_) onChange_();
}

void Settings::SaveChoices(const std::string& action, bool timerEnabled, bool showOnClick,
                           double time) {
  if (!policy_.FixesAnything()) {
    fields_.ConfiguredAction = action;
    fields_.TimerEnabled = timerEnabled;
    fields_.ShowOnClick = showOnClick;
    fields_.ActionTime = time;
    timeKnown_ = true;
    Changed();
    SaveSettings(action, timerEnabled, showOnClick ? 0 : 1, time);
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
  Changed();
  if (!policy_.action) StoreAction(action);
  if (!policy_.timerEnabled) {
    SettingsFile file;
    file.Write("TimerEnable", YesNo(timerEnabled));
  }
  StoreShowOnClick(showOnClick ? 0 : 1);
  if (!policy_.hour) StoreTime(time);
}

void Settings::SetShowOnClick(bool showOnClick) {
  fields_.ShowOnClick = showOnClick;
  Changed();
  StoreShowOnClick(showOnClick ? 0 : 1);
}

void Settings::SetForceTerminate(bool force) {
  if (policy_.terminate) return;
  fields_.ForceTerminate = force;
  Changed();
  StoreForceTerminate(force);
}

void Settings::SetTime(double time) {
  if (policy_.hour) return;
  fields_.ActionTime = time;
  timeKnown_ = true;
  Changed();
  StoreTime(time);
}

void Settings::SetTimerEnabled(bool enabled, double time) {
  if (policy_.timerEnabled || policy_.hour) {
    // Whichever of the two the policy leaves to the user, alone.
    if (!policy_.timerEnabled) {
      fields_.TimerEnabled = enabled;
      Changed();
      SettingsFile file;
      file.Write("TimerEnable", YesNo(enabled));
    }
    if (!policy_.hour) SetTime(time);
    return;
  }
  fields_.TimerEnabled = enabled;
  fields_.ActionTime = time;
  timeKnown_ = true;
  Changed();
  StoreTimerEnabled(enabled, time);
}

void Settings::SetWarnSeconds(int seconds) {
  if (policy_.warnSeconds) return;
  fields_.WarnSeconds = seconds;
  Changed();
  StoreWarnSeconds(seconds);
}

void Settings::SetAction(const std::string& action) {
  if (policy_.action) return;
  fields_.ConfiguredAction = action;
  Changed();
  StoreAction(action);
}

void Settings::SetDays(const std::string& days) {
  if (policy_.days) return;
  fields_.Days = days;
  Changed();
  StoreDays(days);
}

void Settings::SetWake(bool wake) {
  fields_.Wake = wake;
  Changed();
  StoreWake(wake);
}

ScheduleSection* Settings::FindSchedule(int number) {
  for (ScheduleSection& section : schedules_) {
    if (section.number == number) return &section;
  }
  return nullptr;
}

void Settings::StoreSchedule(int number, const ScheduleEntry& entry) {
  StoreScheduleEntry(number, entry);
  if (ScheduleSection* section = FindSchedule(number)) {
    *section = ScheduleSection{number, entry, {}};
  } else {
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
  if (enabled) StoreScheduleEnabled(number, enabled);
  ScheduleSection* section = FindSchedule(number);
  if (section && section->entry) section->entry->enabled = enabled;
  Changed();
  if (!enabled) StoreScheduleEnabled(number, enabled);
}

void Settings::RemoveSchedule(int number) {
  schedules_.erase(
      std::remove_if(schedules_.begin(), schedules_.end(),
                     [number](const ScheduleSection& section) { return section.number == number; }),
      schedules_.end());
  Changed();
  RemoveScheduleSection(number);
}
