#include "settings/settings_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "core/settings_values.h"
#include "core/time_text.h"
#include "platform/locale_time.h"

namespace {

constexpr char kSection[] = "Settings";

constexpr char kYes[] = "Yes";
constexpr char kNo[] = "No";

// A line of an INI file cannot hold a line break, so this default comes back only when the key
// is absent; an empty value (present, but blank) must still be a conversion error.
constexpr char kAbsentTime[] = "\n";
constexpr TimeOfDay kDefaultTime{11, 11, 0, 0};

const char* KeyName(SettingsKey key) {
  switch (key) {
    case SettingsKey::Terminate:
      return "Terminate";
    case SettingsKey::ShowOnClick:
      return "ShowOnClick";
    case SettingsKey::TimerEnable:
      return "TimerEnable";
    case SettingsKey::Action:
      return "Action";
    case SettingsKey::Time:
      return "Time";
    case SettingsKey::WarnSeconds:
      return "WarnSeconds";
    case SettingsKey::Days:
      return "Days";
    case SettingsKey::Wake:
      return "Wake";
    case SettingsKey::Condition:
      return "Condition";
  }
  return "";
}

const char* YesNo(bool yes) { return yes ? kYes : kNo; }
const char* ShowOnClickValue(int index) { return YesNo(index == 0); }

std::string Lowered(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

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

void WriteTime(SettingsFile& file, double time) {
  file.Write(SettingsKey::Time, FormatUserTime(time).c_str());
}

}  // namespace

SettingsFile::SettingsFile(SettingsStore& store) : store_(store), path_(SettingsFilePath()) {}

SettingsFile::~SettingsFile() { store_.Flush(path_); }

std::string SettingsFile::Read(const char* section, const char* key,
                               const char* defaultValue) const {
  return store_.ReadString(path_, section, key, defaultValue, kValueBuffer);
}

std::string SettingsFile::Read(const char* key, const char* defaultValue) const {
  return Read(kSection, key, defaultValue);
}

std::optional<std::vector<std::string>> SettingsFile::SectionNames() const {
  // Without a section the read gives every section's name, each ended by a NUL; a list cut
  // short comes back exactly two characters short of the buffer.
  const std::string list = store_.ReadString(path_, nullptr, nullptr, "", kValueBuffer);
  if (list.size() >= kValueBuffer - 2) return std::nullopt;
  std::vector<std::string> names;
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find('\0', start), list.size());
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void SettingsFile::Write(const char* section, const char* key, const char* value) {
  if (!store_.WriteString(path_, section, key, value)) {
    throw SettingsError("Unable to write to " + path_);
  }
}

void SettingsFile::Write(SettingsKey key, const char* value) {
  Write(kSection, KeyName(key), value);
}

void LoadSettings(SettingsFields& fields, SettingsStore& store) {
  const SettingsFile file(store);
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

void SaveSettings(const std::string& action, bool timerEnabled, int showOnClickIndex, double time,
                  SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::Action, action.c_str());
  file.Write(SettingsKey::TimerEnable, YesNo(timerEnabled));
  file.Write(SettingsKey::ShowOnClick, ShowOnClickValue(showOnClickIndex));
  WriteTime(file, time);
}

void StoreShowOnClick(int showOnClickIndex, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::ShowOnClick, ShowOnClickValue(showOnClickIndex));
}

void StoreForceTerminate(bool ticked, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::Terminate, YesNo(ticked));
}

void StoreTime(double time, SettingsStore& store) {
  SettingsFile file(store);
  WriteTime(file, time);
}

void StoreTimerEnabled(bool ticked, double time, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::TimerEnable, YesNo(ticked));
  WriteTime(file, time);
}

void StoreTimerEnabledAlone(bool ticked, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::TimerEnable, YesNo(ticked));
}

void StoreWarnSeconds(int seconds, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::WarnSeconds, std::to_string(seconds).c_str());
}

void LoadScheduleSettings(SettingsFields& fields, SettingsStore& store) {
  const SettingsFile file(store);
  fields.Days = file.Read("Days", "");
  fields.Wake = Lowered(file.Read("Wake", kNo)) == "yes";
}

void StoreAction(const std::string& action, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::Action, action.c_str());
}

void StoreDays(const std::string& days, SettingsStore& store) {
  SettingsFile file(store);
  // No value: the private-profile functions remove the key.
  file.Write(SettingsKey::Days, days.empty() ? nullptr : days.c_str());
}

void StoreWake(bool wake, SettingsStore& store) {
  SettingsFile file(store);
  file.Write(SettingsKey::Wake, YesNo(wake));
}

bool ReadUseAlphaBlend(SettingsStore& store) {
  const SettingsFile file(store);
  return Lowered(file.Read("UseAlphaBlend", kYes)) == "yes";
}
