#include "tray/settings.h"

#include <windows.h>

#include "core/settings_values.h"
#include "platform/module_path.h"
#include "tray/ini_file.h"
#include "tray/locale_time.h"

namespace {

constexpr char kSection[] = "Settings";
constexpr char kFileName[] = "duskwatch.ini";

constexpr char kYes[] = "Yes";
constexpr char kNo[] = "No";

// A line of an INI file cannot hold a line break, so this default comes back only when the key
// is absent; an empty value (present, but blank) must still be a conversion error.
constexpr char kAbsentTime[] = "\n";
constexpr TimeOfDay kDefaultTime{11, 11, 0, 0};

// The error box quotes at most this many characters of an unreadable time, so that a long
// value cannot make the box wider than the screen.
constexpr size_t kQuotedTimeLimit = 64;
constexpr char kCutMark[] = "...";

const char* YesNo(bool yes) { return yes ? kYes : kNo; }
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

std::string QuotedTime(const std::string& text) {
  if (text.size() <= kQuotedTimeLimit) return text;
  return text.substr(0, kQuotedTimeLimit) + kCutMark;
}

std::string SettingsFilePath() { return DirectoryOf(RunningModulePath()) + kFileName; }

void LoadSettings(SettingsFields& fields) {
  SettingsFile file;
  fields.ForceTerminate = file.Read("Terminate", kYes) == kYes;
  fields.ShowOnClick = file.Read("ShowOnClick", kYes) == kYes;
  fields.TimerEnabled = file.Read("TimerEnable", kNo) == kYes;
  fields.ConfiguredAction = file.Read("Action", "Shutdown");

  std::string timeText = file.Read("Time", kAbsentTime);
  if (timeText == kAbsentTime) {
    fields.ActionTime = TimeOfDayToFraction(kDefaultTime);
  } else {
    double time = 0.0;
    if (!ParseUserTime(timeText, time)) {
      throw SettingsError("'" + QuotedTime(timeText) + "' is not a valid time");
    }
    fields.ActionTime = time;
  }
  fields.WarnSeconds = WarnSecondsFromText(file.Read("WarnSeconds", ""));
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

bool ReadUseAlphaBlend() {
  SettingsFile file;
  std::string value = file.Read("UseAlphaBlend", kYes);
  if (!value.empty()) CharLowerBuffA(value.data(), static_cast<DWORD>(value.size()));
  return value == "yes";
}
