/*
 * Builds the rows of the schedules list from the settings and the schedule sections, checks what
 * the editor returns, and works out which keys of section "Settings" an edit of the daily schedule
 * changes. The daily schedule's row comes first. When its fields do not form an entry, the row
 * shows the file's own text for the parts that cannot be read and says why it does not run.
 * Unreadable sections become rows marked not readable, and ShowPendingRuns adds agenda text to
 * readable rows only.
 */
#include "tray/schedule_list.h"

#include "core/settings_values.h"
#include "core/time_text.h"

namespace {

// A warning of this many digits or more is out of range whatever they say.
constexpr size_t kWarningDigitsMax = 6;

// Trims spaces and accepts decimal digits only. Empty or all spaces gives 0, and the cap of
// kWarningDigitsMax digits keeps the sum within an int. For example, "  30 " gives 30 if 30 lies
// in the warning range, while "-5" and "1e3" give nothing.
std::optional<int> ReadWarning(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;  // empty: no warning
  const size_t last = text.find_last_not_of(' ');
  const std::string digits = text.substr(first, last - first + 1);
  if (digits.size() >= kWarningDigitsMax) return std::nullopt;
  int seconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  // Zero means no warning, so only a nonzero count must lie in range; "000" reads as 0.
  if (seconds != 0 && (seconds < kWarnSecondsMin || seconds > kWarnSecondsMax)) return std::nullopt;
  return seconds;
}

ScheduleListRow MainRow(const SettingsFields& fields, const std::string& mainTimeText,
                        bool wakeTimersAllowed) {
  ScheduleListRow row;
  row.number = kMainScheduleNumber;
  row.enabled = fields.TimerEnabled;
  if (std::optional<ScheduleEntry> entry = MainScheduleEntry(fields)) {
    row.texts = ScheduleRow(*entry, mainTimeText, wakeTimersAllowed);
  } else {
    // What the file says, as it says it, and why it does not run.
    const std::optional<PowerAction> action = ActionFromName(fields.ConfiguredAction);
    ScheduleEntry shown;
    shown.enabled = fields.TimerEnabled;
    shown.action = action.value_or(PowerAction::Shutdown);
    shown.terminate = fields.ForceTerminate;
    shown.warnSeconds = fields.WarnSeconds;
    row.texts = ScheduleRow(shown, mainTimeText, wakeTimersAllowed);
    // Where the days or the action cannot be read, the column shows the file's raw text. The
    // message about unreadable days takes precedence over the one about an unknown action.
    const WeekdaysRead days = ReadWeekdays(fields.Days);
    if (!days.ok) row.texts.days = fields.Days;
    if (!action) row.texts.action = fields.ConfiguredAction;
    if (fields.TimerEnabled) {
      row.texts.state = days.ok ? "On, runs nothing: no such action"
                                : "On, does not run: the days cannot be read";
    }
  }
  // This check comes last, so an unreadable time overrides any state set above, whether or not the
  // fields formed an entry.
  if (mainTimeText.empty()) {
    row.texts.time = "Cannot be read";
    if (fields.TimerEnabled) row.texts.state = "On, does not run: the time cannot be read";
  }
  return row;
}

}  // namespace

std::vector<ScheduleListRow> ScheduleListRows(const SettingsFields& fields,
                                              const std::string& mainTimeText,
                                              const std::vector<ScheduleSection>& sections,
                                              bool wakeTimersAllowed) {
  std::vector<ScheduleListRow> rows;
  rows.push_back(MainRow(fields, mainTimeText, wakeTimersAllowed));
  for (const ScheduleSection& section : sections) {
    ScheduleListRow row;
    row.number = section.number;
    if (section.entry) {
      row.enabled = section.entry->enabled;
      row.texts =
          ScheduleRow(*section.entry, ScheduleTimeText(section.entry->hour, section.entry->minute),
                      wakeTimersAllowed);
    } else {
      // Such a row keeps enabled false, and its days column puts the section's name in brackets
      // before the problem.
      row.readable = false;
      row.texts.time = "Cannot be read";
      row.texts.days = "[" + ScheduleSectionName(section.number) + "] " + section.problem;
      row.texts.state = "Does not run";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void ShowPendingRuns(std::vector<ScheduleListRow>& rows,
                     const std::map<int, std::string>& pending) {
  for (ScheduleListRow& row : rows) {
    const auto it = pending.find(row.number);
    // Rows that cannot be read, and numbers absent from `pending`, stay as they are; the text is
    // appended after a comma.
    if (it != pending.end() && row.readable) row.texts.state += ", " + it->second;
  }
}

EditorCheck CheckEditedEntry(const EditedEntry& edited, bool enabled) {
  EditorCheck check;
  // The days are checked before the warning, so only the first problem is reported and no entry is
  // given.
  if (edited.days.Empty()) {
    check.problem = "Choose at least one day";
    return check;
  }
  const std::optional<int> warnSeconds = ReadWarning(edited.warningText);
  if (!warnSeconds) {
    check.problem = "The warning is 0 (none) or " + std::to_string(kWarnSecondsMin) + " to " +
                    std::to_string(kWarnSecondsMax) + " seconds";
    return check;
  }
  ScheduleEntry entry;
  entry.enabled = enabled;
  entry.hour = edited.hour;
  entry.minute = edited.minute;
  entry.days = edited.days;
  entry.action = edited.action;
  entry.terminate = edited.terminate;
  entry.warnSeconds = *warnSeconds;
  entry.wake = edited.wake;
  check.entry = entry;
  return check;
}

bool MainScheduleChanges::operator==(const MainScheduleChanges& other) const {
  return action == other.action && time == other.time && days == other.days &&
         terminate == other.terminate && warnSeconds == other.warnSeconds && wake == other.wake;
}

MainScheduleChanges MainScheduleEdit(const SettingsFields& fields, bool timeKnown,
                                     const ScheduleEntry& edited) {
  MainScheduleChanges changes;
  // A configured name that is no action compares unequal to every edited action, so it is always
  // rewritten.
  if (ActionFromName(fields.ConfiguredAction) != edited.action) {
    changes.action = ActionName(edited.action);
  }
  const TimeOfDay stored = SplitTimeOfDay(fields.ActionTime);
  // Only the hour and minute are compared, so a stored 21:30:15 edited as 21:30 writes nothing. An
  // unknown time is always written, with its seconds set to 0.
  if (!timeKnown || stored.hour != edited.hour || stored.minute != edited.minute) {
    changes.time = TimeOfDayToFraction(TimeOfDay{edited.hour, edited.minute, 0, 0});
  }
  const WeekdaysRead days = ReadWeekdays(fields.Days);
  // Days that cannot be read are always rewritten in WeekdaysText's form.
  if (!days.ok || days.days != edited.days) changes.days = WeekdaysText(edited.days);
  if (fields.ForceTerminate != edited.terminate) changes.terminate = edited.terminate;
  if (fields.WarnSeconds != edited.warnSeconds) changes.warnSeconds = edited.warnSeconds;
  if (fields.Wake != edited.wake) changes.wake = edited.wake;
  return changes;
}
