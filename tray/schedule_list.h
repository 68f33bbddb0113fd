// What the "Schedules…" window shows and writes, apart from its controls: the rows of its list
// (the daily schedule of section "Settings" first, then each schedule section), the check of
// an edited entry, and the keys that an edit of the daily schedule changes.
// Portable: no <windows.h>.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/schedule_entry.h"
#include "settings/settings.h"

// One row of the list.
struct ScheduleListRow {
  int number = kMainScheduleNumber;  // kMainScheduleNumber, or the section's number
  bool readable = true;              // false: a section that cannot be read; it can only go
  bool enabled = false;
  ScheduleRowTexts texts;
};

// The rows: the daily schedule with `mainTimeText` (its time as the settings window shows it;
// empty while its stored time cannot be read) and on while `fields.TimerEnabled`, then
// `sections` in their order. The daily schedule's "Wake" shows only where the tray honours it:
// with "Days" or a section in the file.
std::vector<ScheduleListRow> ScheduleListRows(const SettingsFields& fields,
                                              const std::string& mainTimeText,
                                              const std::vector<ScheduleSection>& sections,
                                              bool wakeTimersAllowed);

// The State column of the entries whose runs are on the agenda now: `pending` gives, by entry
// number, what its run is doing ("counting down", "postponed to 6:10 AM"); it is added to the
// row's state ("On, postponed to 6:10 AM"), so that the list says what will run.
void ShowPendingRuns(std::vector<ScheduleListRow>& rows, const std::map<int, std::string>& pending);

// What the editor's fields hold when the user presses OK.
struct EditedEntry {
  uint16_t hour = 0, minute = 0;
  WeekdaySet days;
  PowerAction action = PowerAction::Shutdown;
  bool terminate = false;
  std::string warningText;  // seconds, as typed
  bool wake = false;
};

// The entry the editor gives, keeping `enabled`; or the text of the box that says what is
// wrong: no day chosen, or a warning that is neither 0 (none) nor a number of seconds in
// kWarnSecondsMin..kWarnSecondsMax.
struct EditorCheck {
  std::optional<ScheduleEntry> entry;
  std::string problem;
};
EditorCheck CheckEditedEntry(const EditedEntry& edited, bool enabled);

// The keys of section "Settings" that an edit of the daily schedule changes, each with its new
// value; a key whose value the edit leaves as it is stays out, so that an edit that changes
// nothing writes nothing (and "Days" or "Wake" absent from the file stay absent).
struct MainScheduleChanges {
  std::optional<std::string> action;  // "Action"
  std::optional<double> time;         // "Time": the hour and minute edited, seconds 0
  std::optional<std::string> days;    // "Days", as WeekdaysText writes it
  std::optional<bool> terminate;      // "Terminate"
  std::optional<int> warnSeconds;     // "WarnSeconds"
  std::optional<bool> wake;           // "Wake"

  bool operator==(const MainScheduleChanges& other) const;
};
// `timeKnown`: whether the time in `fields` is one the user saw (the settings' TimeKnown); when
// it is not, the edited time is always written.
MainScheduleChanges MainScheduleEdit(const SettingsFields& fields, bool timeKnown,
                                     const ScheduleEntry& edited);
