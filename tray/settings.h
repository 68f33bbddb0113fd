// The settings file "duskwatch.ini" beside the executable, section "Settings".
// Every operation opens its own accessor on the file and releases (and flushes) it before it
// returns, on every path; nothing is cached between operations.
#pragma once

#include <stdexcept>
#include <string>

// The five settings fields of the main window; changed only by LoadSettings.
struct SettingsFields {
  std::string ConfiguredAction;
  bool ForceTerminate = false;
  bool ShowOnClick = false;
  bool TimerEnabled = false;
  double ActionTime = 0.0;  // fraction of a day, date part zero
  int WarnSeconds = 0;      // warning before a timed action; 0: none
};

// Raised by the settings operations; what() is the text shown in the error message box.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An unreadable time as the error box quotes it: the text, or its first 64 characters
// followed by "..." when it is longer.
std::string QuotedTime(const std::string& text);

// Full path of the settings file: directory of the running executable + "duskwatch.ini".
std::string SettingsFilePath();

// Reads "Terminate", "ShowOnClick", "TimerEnable", "Action", "Time" in that order, then
// "WarnSeconds" (absent: 0). Throws SettingsError("'<text>' is not a valid time") after the
// first four fields are set; <text> is QuotedTime of the stored text; WarnSeconds then keeps
// its value.
void LoadSettings(SettingsFields& fields);

// Writes "Action", "TimerEnable", "ShowOnClick" (index 0 "Yes", 1 "No"), "Time" in that order.
// Throws SettingsError("Unable to write to <path>") at the first write that fails.
void SaveSettings(const std::string& action, bool timerEnabled, int showOnClickIndex, double time);

// The single-control writes of the main window.
void StoreShowOnClick(int showOnClickIndex);       // "ShowOnClick"
void StoreForceTerminate(bool ticked);             // "Terminate"
void StoreTime(double time);                       // "Time"
void StoreTimerEnabled(bool ticked, double time);  // "TimerEnable", then "Time"
// The tray menu's "Warn before timed action".
void StoreWarnSeconds(int seconds);  // "WarnSeconds"

// "UseAlphaBlend", lower-cased, equals "yes" (default "Yes").
bool ReadUseAlphaBlend();
