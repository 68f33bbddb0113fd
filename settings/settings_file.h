// Inside the settings library (its sources and its tests) only: the accessor on the settings
// file, its one write, and the operations that the Settings copy runs on the file. The rest of
// the program reads and changes the settings through the copy (settings/settings.h).
//
// Every operation opens its own accessor on the file and releases (and flushes) it before it
// returns, on every path; nothing is cached between operations. Each takes the store its
// reads and writes go through; the product's copy passes its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/run_condition.h"
#include "core/schedule_entry.h"
#include "settings/condition_settings.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

// The keys of section "Settings" that the program writes, one for each field of the copy
// that reaches the file.
enum class SettingsKey {
  Terminate,
  ShowOnClick,
  TimerEnable,
  Action,
  Time,
  WarnSeconds,
  Days,
  Wake,
  Condition,
};

// An accessor on the settings file (SettingsFilePath()) for one operation. It holds nothing
// but the path: each read and each write is one call that opens, parses and (for a write)
// rewrites the file itself. Releasing the accessor flushes the system's cached copy of the
// file, so one operation's accessor must not outlive the operation.
class SettingsFile {
 public:
  // Touches nothing on disk.
  explicit SettingsFile(SettingsStore& store);
  // Flushes the system's cached copy of the file.
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return path_; }

  // The value of key in section; defaultValue when the file, section or key is missing.
  // Section and key are found without regard to case; blanks around the value and one pair
  // of enclosing quotes are dropped; at most kMaxValue characters arrive.
  std::string Read(const char* section, const char* key, const char* defaultValue) const;
  // The same in section "Settings".
  std::string Read(const char* key, const char* defaultValue) const;

  // The names of the file's sections, as its reads find them; nothing when they did not fit
  // in one read (the caller then asks for each section it wants).
  std::optional<std::vector<std::string>> SectionNames() const;

  // The one write of the settings file: key = value into section, creating the file and
  // section when missing. No value removes the key; no key removes the section with every
  // line in it. Throws SettingsError("Unable to write to <path>") when the system could not
  // write the file.
  void Write(const char* section, const char* key, const char* value);
  // A key of section "Settings".
  void Write(SettingsKey key, const char* value);

  static constexpr int kValueBuffer = 2048;
  static constexpr int kMaxValue = kValueBuffer - 1;

 private:
  SettingsStore& store_;
  std::string path_;
};

// Section "Settings".

// Reads "Terminate", "ShowOnClick", "TimerEnable", "Action", "Time" and "WarnSeconds"
// (absent: 0) in that order. "Time" is read in the region's format, or else as a 24-hour
// "HH:MM" (the form of the schedule sections, the same in every region). Throws
// SettingsError("'<text>' is not a valid time") when the time cannot be read, after every other
// field is set; <text> is QuotedTime of the stored text and ActionTime keeps its value.
void LoadSettings(SettingsFields& fields, SettingsStore& store = PrivateProfileStore());

// Writes "Action", "TimerEnable", "ShowOnClick" (index 0 "Yes", 1 "No"), "Time" in that order.
// Throws SettingsError("Unable to write to <path>") at the first write that fails.
void SaveSettings(const std::string& action, bool timerEnabled, int showOnClickIndex, double time,
                  SettingsStore& store = PrivateProfileStore());

// The single-control writes of the settings window.
void StoreShowOnClick(int showOnClickIndex,
                      SettingsStore& store = PrivateProfileStore());  // "ShowOnClick"
void StoreForceTerminate(bool ticked,
                         SettingsStore& store = PrivateProfileStore());     // "Terminate"
void StoreTime(double time, SettingsStore& store = PrivateProfileStore());  // "Time"
// "TimerEnable", then "Time".
void StoreTimerEnabled(bool ticked, double time, SettingsStore& store = PrivateProfileStore());
// "TimerEnable" alone, where a policy holds the time.
void StoreTimerEnabledAlone(bool ticked, SettingsStore& store = PrivateProfileStore());
// The tray menu's "Warn before timed action": "WarnSeconds".
void StoreWarnSeconds(int seconds, SettingsStore& store = PrivateProfileStore());

// Reads "Days" (absent: empty) and "Wake" ("Yes" in any letter case; absent: No), the keys the
// daily schedule has beside the five of LoadSettings.
void LoadScheduleSettings(SettingsFields& fields, SettingsStore& store = PrivateProfileStore());
// "Action" alone.
void StoreAction(const std::string& action, SettingsStore& store = PrivateProfileStore());
// "Days"; empty text removes the key (every day).
void StoreDays(const std::string& days, SettingsStore& store = PrivateProfileStore());
// "Wake": "Yes" or "No".
void StoreWake(bool wake, SettingsStore& store = PrivateProfileStore());

// "UseAlphaBlend", lower-cased, equals "yes" (default "Yes").
bool ReadUseAlphaBlend(SettingsStore& store = PrivateProfileStore());

// The keys of "Run action when…" (settings/condition_settings.h); a value that is not one of a
// key's texts counts as the key absent, and a number out of range is clamped into it.
ConditionSettings ReadConditionSettings(SettingsStore& store = PrivateProfileStore());

// With KeepCondition=Yes, writes the condition pending into "Condition" (empty for none);
// without it, writes nothing. Throws SettingsError("Unable to write to <path>") when the file
// cannot be written.
void StoreKeptCondition(const ConditionSettings& settings, const RunCondition* pending,
                        SettingsStore& store = PrivateProfileStore());

// The schedule's own sections, "Schedule 2" to "Schedule 20", beside the daily schedule of
// section "Settings". Written one entry at a time, so that an edit touches that entry's keys
// alone and an unreadable section is never written over.

// Every schedule section present, readable or not, in the order of their numbers.
std::vector<ScheduleSection> LoadScheduleSections(SettingsStore& store = PrivateProfileStore());

// Writes the entry's keys into section "Schedule <number>", in the order of kScheduleKeys.
// Throws SettingsError("Unable to write to <path>") at the first write that fails.
void StoreScheduleEntry(int number, const ScheduleEntry& entry,
                        SettingsStore& store = PrivateProfileStore());
// Writes "Enabled" alone.
void StoreScheduleEnabled(int number, bool enabled, SettingsStore& store = PrivateProfileStore());
// Removes section "Schedule <number>" with every line in it.
void RemoveScheduleSection(int number, SettingsStore& store = PrivateProfileStore());
