// The settings of tray mode: the file "duskwatch.ini" beside the executable (section
// "Settings" and the schedule's sections "Schedule N"), and the one copy of it in memory
// (Settings), which alone reads and writes the file.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/policy_values.h"
#include "core/run_condition.h"
#include "core/schedule_entry.h"
#include "settings/condition_settings.h"
#include "settings/settings_store.h"

// The settings fields as the file holds them.
struct SettingsFields {
  std::string ConfiguredAction;
  bool ForceTerminate = false;
  bool ShowOnClick = false;
  bool TimerEnabled = false;
  double ActionTime = 0.0;  // fraction of a day, date part zero
  int WarnSeconds = 0;      // warning before a timed action; 0: none
  // The days of the week the daily schedule runs on, as written ("Mon-Fri"); empty when the
  // key is absent: every day.
  std::string Days;
  bool Wake = false;  // wake the machine for the daily schedule
  // Whether the settings window may fade in ("UseAlphaBlend"; never written).
  bool UseAlphaBlend = true;
  // The keys of "Run action when…"; only "Condition" is ever written.
  ConditionSettings Conditions;
};

// Raised by the settings operations; what() is the text shown in the error message box.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An unreadable time as the error box quotes it: the text, or its first 64 bytes followed by
// "..." when it is longer. The cut never splits a double-byte character of `codePage` (0: the
// system's ANSI code page, CP_ACP).
std::string QuotedTime(const std::string& text, unsigned codePage = 0);

// Full path of the settings file: directory of the running executable + "duskwatch.ini"; for a
// copy run from the folder the installer registered, "%APPDATA%\Duskwatch\duskwatch.ini".
std::string SettingsFilePath();

// The daily schedule as entry 1: TimerEnabled, the hour and minute of ActionTime, Days,
// ConfiguredAction, ForceTerminate, WarnSeconds and Wake. Nothing when Days or the action name
// cannot be read (the schedule then runs nothing).
std::optional<ScheduleEntry> MainScheduleEntry(const SettingsFields& fields);

// Whether the schedule runs by its entries' occurrences: "Days" set, "Wake=Yes" on the daily
// schedule, or a section "Schedule N" present. Without any of them the daily schedule runs as
// it always has.
inline bool ScheduleWatchesEntries(const SettingsFields& fields,
                                   const std::vector<ScheduleSection>& sections) {
  return !fields.Days.empty() || fields.Wake || !sections.empty();
}

// The one copy of the settings in memory. The tray reloads it from the file at its reload
// moments (a changed file is picked up there); what the user changes in the settings window or
// the tray menu goes into the copy at once and then into the file, so that every part of the
// program, the schedule included, uses what the user sees.
class Settings {
 public:
  // Every read and write of the file goes through `store` (the product's:
  // PrivateProfileStore()), which must outlive the copy.
  explicit Settings(SettingsStore& store) : store_(store) {}
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  const SettingsFields& Fields() const { return fields_; }
  // Whether the time in memory is one the user can see: read from the file or set in the
  // window. False while every read met an unreadable time and the user has set none.
  bool TimeKnown() const { return timeKnown_; }

  // What an administrator fixed by policy, as read at the last reload. The copy holds the
  // policy's values in place of the file's; the user's changes leave them as they are, and
  // none is ever written to the file.
  const PolicySettings& Policy() const { return policy_; }

  // The sections "Schedule 2".. as last read or changed, readable or not, by number.
  const std::vector<ScheduleSection>& Schedules() const { return schedules_; }

  // Reads the file into the copy: every field, "UseAlphaBlend", the keys of "Run action
  // when…" and the schedule's sections. Nothing when every field
  // was read; for an unreadable time the error box's text, with every other field read and the
  // time left as it was.
  std::optional<std::string> Reload();
  // Reload, with an unreadable time thrown as SettingsError.
  void ReloadOrThrow();

  // Reads "UseAlphaBlend" alone from the file into the copy and answers it: the fade-in of
  // the settings window asks the file at the moment it starts.
  bool ReloadUseAlphaBlend();
  // Reads the keys of "Run action when…" alone from the file into the copy and answers them:
  // a condition set now runs with the vetoes and limits the file holds now.
  const ConditionSettings& ReloadConditions();

  // Reads the schedule's sections alone from the file into the copy (a section written by
  // hand since the last reload is then known before a number is picked for a new entry).
  void ReloadSchedules();

  // Runs after every change of the copy, by a reload or a change of the user's.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // Runs after each reload from the file, after the change hook (the Schedules window refills
  // its list while it is open).
  void SetOnReload(std::function<void()> onReload) { onReload_ = std::move(onReload); }

  // The user's changes: the copy first, then the file; a failed write throws SettingsError
  // and leaves the copy as the user set it. A schedule section is the exception: it is
  // written first, and an entry the file did not take is not put into the copy (so that it
  // never runs from memory alone); switching one off or removing it goes into the copy either
  // way.
  // The window's four choices at once (SaveSettings).
  void SaveChoices(const std::string& action, bool timerEnabled, bool showOnClick, double time);
  void SetShowOnClick(bool showOnClick);
  void SetForceTerminate(bool force);
  void SetTime(double time);
  void SetTimerEnabled(bool enabled, double time);
  void SetWarnSeconds(int seconds);
  void SetAction(const std::string& action);  // "Action" alone
  void SetDays(const std::string& days);      // "Days"; empty removes the key
  void SetWake(bool wake);                    // "Wake"
  // Section "Schedule <number>": every key of the entry; "Enabled" alone; the whole section.
  void StoreSchedule(int number, const ScheduleEntry& entry);
  void SetScheduleEnabled(int number, bool enabled);
  void RemoveSchedule(int number);
  // "Condition": the condition pending (null: none) while the copy's KeepCondition is on;
  // nothing without it. Neither announced nor a change of the schedule's.
  void SetKeptCondition(const RunCondition* pending);

 private:
  // The one read of the whole file into the copy; for an unreadable time the error box's text.
  std::optional<std::string> Load();
  void Changed();
  // Puts what the policy fixes into the copy.
  void ApplyPolicy();

  ScheduleSection* FindSchedule(int number);

  SettingsStore& store_;
  SettingsFields fields_;
  PolicySettings policy_;
  std::vector<ScheduleSection> schedules_;
  bool timeKnown_ = false;
  std::function<void()> onChange_;
  std::function<void()> onReload_;
};
