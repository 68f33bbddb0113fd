// What the "Schedules…" window shows and writes, apart from its controls: the rows of its
// list, the check of an edited entry and the keys an edit of the daily schedule changes.
#include "tray/schedule_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time_text.h"

namespace {

// Keeps only the days that ReadWeekdays parsed and drops any error, so callers pass readable text.
WeekdaySet Days(const char* text) { return ReadWeekdays(text).days; }

// 23:15:30 is stored as a fraction of a day; 90 warning seconds show as "1 min 30 s", and the
// lower-case "mon-fri" shows as "Mon-Fri".
SettingsFields DailySchedule() {
  SettingsFields fields;
  fields.ConfiguredAction = "Reboot";
  fields.ForceTerminate = true;
  fields.TimerEnabled = true;
  fields.ActionTime = TimeOfDayToFraction(TimeOfDay{23, 15, 30, 0});
  fields.WarnSeconds = 90;
  fields.Days = "mon-fri";
  fields.Wake = true;
  return fields;
}

// The five list columns in order: time, days, action, warning, state.
std::vector<std::string> Texts(const ScheduleListRow& row) {
  return {row.texts.time, row.texts.days, row.texts.action, row.texts.warning, row.texts.state};
}

TEST(ScheduleListRows, DailyScheduleFirstThenEachSectionInItsOrder) {
  std::vector<ScheduleSection> sections;
  // The entry fields run enabled, hour, minute, days, action, force, warning seconds, wake; the
  // row shows "06:05", "None" for 0 seconds and "Off".
  sections.push_back(
      {2, ScheduleEntry{false, 6, 5, Days("Sat,Sun"), PowerAction::Lock, true, 0, false}, ""});
  // A section with no entry and only a problem: its days column prefixes the problem with
  // "[Schedule 3] ".
  sections.push_back({3, std::nullopt, "'Fir' is not a day"});
  sections.push_back(
      {7,
       ScheduleEntry{true, 22, 0, WeekdaySet::EveryDay(), PowerAction::Shutdown, false, 60, true},
       ""});

  // The last argument says whether wake timers are allowed; false here, so every entry that asks
  // to wake reports that it cannot.
  const std::vector<ScheduleListRow> rows =
      ScheduleListRows(DailySchedule(), "11:15 PM", sections, false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].number, kMainScheduleNumber);
  EXPECT_TRUE(rows[0].enabled);
  // The daily schedule's time as the caller formats it; the wake timers being off is said on
  // every entry that asks to wake the machine.
  EXPECT_EQ(Texts(rows[0]),
            (std::vector<std::string>{"11:15 PM", "Mon-Fri", "Reboot, forced", "1 min 30 s",
                                      "On, cannot wake: wake timers off"}));
  // Section rows keep their own numbers (2, 3, 7) and come in vector order after the daily row.
  EXPECT_EQ(rows[1].number, 2);
  EXPECT_FALSE(rows[1].enabled);
  // A force flag on an action that takes none is not shown.
  EXPECT_EQ(Texts(rows[1]), (std::vector<std::string>{"06:05", "Sat,Sun", "Lock", "None", "Off"}));
  EXPECT_EQ(rows[2].number, 3);
  EXPECT_FALSE(rows[2].readable);
  EXPECT_EQ(rows[2].texts.time, "Cannot be read");
  EXPECT_EQ(rows[2].texts.days, "[Schedule 3] 'Fir' is not a day");
  EXPECT_EQ(rows[2].texts.state, "Does not run");
  EXPECT_EQ(rows[3].number, 7);
  EXPECT_EQ(Texts(rows[3]), (std::vector<std::string>{"22:00", "Every day", "Shutdown", "1 min",
                                                      "On, cannot wake: wake timers off"}));

  // With wake timers allowed, section 7's wake flag reads "On, wakes the PC".
  EXPECT_EQ(ScheduleListRows(DailySchedule(), "11:15 PM", sections, true)[3].texts.state,
            "On, wakes the PC");

  // "Wake=Yes" alone is enough for the daily schedule to wake the machine.
  SettingsFields plain = DailySchedule();
  // Empty days mean every day, so only the Wake flag decides the state text.
  plain.Days.clear();
  EXPECT_EQ(ScheduleListRows(plain, "11:15 PM", {}, true)[0].texts.state, "On, wakes the PC");
  plain.Wake = false;
  EXPECT_EQ(ScheduleListRows(plain, "11:15 PM", {}, true)[0].texts.state, "On");
}

// Wake is off in every case, so the state text shows only the failure; "Off" comes before the
// unreadable days, and the lower-case "reboot" is no action and is shown as written, without ",
// forced".
TEST(ScheduleListRows, DailyScheduleThatCannotRunSaysWhy) {
  const struct {
    const char* name;
    const char* days;
    const char* action;
    const char* timeText;
    bool enabled;
    std::vector<std::string> texts;
  } cases[] = {
      {"days that cannot be read",
       "Mon,Fir",
       "Reboot",
       "11:15 PM",
       true,
       {"11:15 PM", "Mon,Fir", "Reboot, forced", "1 min 30 s",
        "On, does not run: the days cannot be read"}},
      {"a name that is no action",
       "",
       "reboot",
       "11:15 PM",
       true,
       {"11:15 PM", "Every day", "reboot", "1 min 30 s", "On, runs nothing: no such action"}},
      {"a time that cannot be read",
       "",
       "Reboot",
       "",
       true,
       {"Cannot be read", "Every day", "Reboot, forced", "1 min 30 s",
        "On, does not run: the time cannot be read"}},
      {"switched off",
       "Mon,Fir",
       "Reboot",
       "11:15 PM",
       false,
       {"11:15 PM", "Mon,Fir", "Reboot, forced", "1 min 30 s", "Off"}},
  };
  for (const auto& c : cases) {
    SettingsFields fields = DailySchedule();
    fields.Days = c.days;
    fields.ConfiguredAction = c.action;
    fields.TimerEnabled = c.enabled;
    fields.Wake = false;
    const std::vector<ScheduleListRow> rows = ScheduleListRows(fields, c.timeText, {}, true);
    ASSERT_EQ(rows.size(), 1u) << c.name;
    // The daily row stays readable even when its days, action or time are not.
    EXPECT_TRUE(rows[0].readable) << c.name;
    EXPECT_EQ(Texts(rows[0]), c.texts) << c.name;
  }
}

// Accepted warnings are empty or 0 (none) or 5 to 3600 seconds with surrounding spaces trimmed; 4,
// 3601, an overflowing number, an exponent and a minus sign are refused, as is an entry with no
// day.
TEST(CheckEditedEntry, NeedsADayAndAWarningOfNoneOrInRange) {
  const struct {
    const char* days;  // "" for none ticked
    const char* warning;
    std::optional<int> seconds;  // nothing: refused
  } cases[] = {
      {"Mon", "", 0},
      {"Mon", "0", 0},
      {"Mon", " 45 ", 45},
      {"Mon", "5", 5},
      {"Mon", "3600", 3600},
      {"Mon", "4", std::nullopt},
      {"Mon", "3601", std::nullopt},
      {"Mon", "99999999", std::nullopt},
      {"Mon", "1e3", std::nullopt},
      {"Mon", "-5", std::nullopt},
      {"", "60", std::nullopt},
  };
  for (const auto& c : cases) {
    EditedEntry edited;
    edited.hour = 6;
    edited.minute = 30;
    // An empty days text leaves the default of no day ticked.
    if (*c.days) edited.days = Days(c.days);
    edited.action = PowerAction::Hibernate;
    edited.terminate = true;
    edited.warningText = c.warning;
    edited.wake = true;
    const EditorCheck check = CheckEditedEntry(edited, false);
    if (!c.seconds) {
      EXPECT_FALSE(check.entry) << c.days << " " << c.warning;
      EXPECT_FALSE(check.problem.empty()) << c.warning;
      continue;
    }
    ASSERT_TRUE(check.entry) << c.warning << ": " << check.problem;
    // An accepted entry carries the edited fields with the warning text read as seconds.
    EXPECT_EQ(*check.entry, (ScheduleEntry{false, 6, 30, Days("Mon"), PowerAction::Hibernate, true,
                                           *c.seconds, true}))
        << c.warning;
  }
  // A default EditedEntry has no day ticked, so its problem is the day message.
  EditedEntry noDays;
  EXPECT_EQ(CheckEditedEntry(noDays, true).problem, "Choose at least one day");
}

TEST(MainScheduleEdit, WritesOnlyTheKeysTheEditChanged) {
  SettingsFields plain;  // a file written before days and wake-up existed
  plain.ConfiguredAction = "Shutdown";
  plain.ActionTime = TimeOfDayToFraction(TimeOfDay{23, 15, 30, 0});
  plain.WarnSeconds = 60;
  // Matches plain as read: absent Days mean every day and absent Wake means no.
  const ScheduleEntry same{true,  23, 15,   WeekdaySet::EveryDay(), PowerAction::Shutdown,
                           false, 60, false};
  // Copies same with one change applied; changes builds the expected result the same way from
  // empty changes.
  auto with = [&](auto change) {
    ScheduleEntry entry = same;
    change(entry);
    return entry;
  };
  auto changes = [](auto set) {
    MainScheduleChanges c;
    set(c);
    return c;
  };
  const struct {
    const char* name;
    SettingsFields fields;
    bool timeKnown;
    ScheduleEntry edited;
    MainScheduleChanges expected;
  } cases[] = {
      // "Days" and "Wake" absent stay absent; the time's seconds stay when its minute does.
      {"nothing changed", plain, true, same, {}},
      {"the time", plain, true, with([](ScheduleEntry& e) { e.hour = 6; }),
       changes([](MainScheduleChanges& c) {
         // The hour changed, so the stored seconds go: 23:15:30 becomes 06:15:00.
         c.time = TimeOfDayToFraction(TimeOfDay{6, 15, 0, 0});
       })},
      {"a time never read is written", plain, false, same, changes([](MainScheduleChanges& c) {
         // With the time never read, it is written even unchanged, as 23:15:00 without the old 30
         // seconds.
         c.time = TimeOfDayToFraction(TimeOfDay{23, 15, 0, 0});
       })},
      {"the days", plain, true, with([](ScheduleEntry& e) { e.days = Days("Sat,Sun"); }),
       changes([](MainScheduleChanges& c) { c.days = "Sat,Sun"; })},
      {"the action, force, warning and wake-up", plain, true, with([](ScheduleEntry& e) {
         e.action = PowerAction::Lock;
         e.terminate = true;
         e.warnSeconds = 0;
         e.wake = true;
       }),
       changes([](MainScheduleChanges& c) {
         c.action = "Lock";
         c.terminate = true;
         c.warnSeconds = 0;
         c.wake = true;
       })},
  };
  for (const auto& c : cases) {
    // An empty MainScheduleChanges means that no key is written.
    EXPECT_EQ(MainScheduleEdit(c.fields, c.timeKnown, c.edited), c.expected) << c.name;
  }

  // Days written another way but meaning the same days are left as written; days that cannot
  // be read and a name that is no action are replaced by what the editor showed.
  SettingsFields written = plain;
  // Spells Monday to Friday another way, so Mon-Fri from the editor counts as no change.
  written.Days = "fri,mon-thu";
  EXPECT_EQ(
      MainScheduleEdit(written, true, with([](ScheduleEntry& e) { e.days = Days("Mon-Fri"); })),
      MainScheduleChanges{});
  SettingsFields unreadable = plain;
  unreadable.Days = "Mon,Fir";
  unreadable.ConfiguredAction = "shutdown";
  // The unreadable days are written as "Mon-Sun" for every day, and "shutdown" as "Shutdown".
  EXPECT_EQ(MainScheduleEdit(unreadable, true, same), changes([](MainScheduleChanges& c) {
              c.action = "Shutdown";
              c.days = "Mon-Sun";
            }));
}

}  // namespace
