/*
 * Tests the tray menu in two layers: free helpers that map action names to items, run an item
 * against the recording power actions and derive the check marks from settings fields, and a real
 * Win32 menu built from this test program's own module. Each `Prepare` call sets the menu's
 * enabled states, check marks and the optional cancel item from the probe answers, the settings
 * fields, a pending one-shot's text and a policy. The tests read those back with the plain menu
 * API, by position or by command id.
 */
#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_power_actions.h"

namespace {

// Sets only the action name and the force flag; every other field keeps its default, so a test
// that needs a warning sets `WarnSeconds` itself.
SettingsFields Fields(const std::string& action, bool force) {
  SettingsFields fields;
  fields.ConfiguredAction = action;
  fields.ForceTerminate = force;
  return fields;
}

}  // namespace

// The match is exact and case-sensitive: lower case, a trailing space, the empty name and the
// captions of non-action items all give no item.
TEST(ActionItemForName, MatchesTheSevenNamesExactly) {
  const struct {
    const char* name;
    std::optional<TrayMenuItem> item;
  } cases[] = {
      {"Logoff", TrayMenuItem::Logoff},
      {"Lock", TrayMenuItem::Lock},
      {"Reboot", TrayMenuItem::Reboot},
      {"Poweroff", TrayMenuItem::Poweroff},
      {"Shutdown", TrayMenuItem::Shutdown},
      {"Suspend", TrayMenuItem::Suspend},
      {"Hibernate", TrayMenuItem::Hibernate},
      {"reboot", std::nullopt},
      {"Shutdown ", std::nullopt},
      {"", std::nullopt},
      {"Exit", std::nullopt},
      {"Show settings", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionItemForName(c.name), c.item) << c.name;
}

// `allowed` feeds both probes at once, so a case cannot grant suspend and refuse hibernate.
struct ItemCase {
  TrayMenuItem item;
  bool forceMark;
  bool allowed;  // what the suspend and hibernate probes answer
  std::vector<std::string> expected;
};

// Each item of the menu against the recording fake: the action items run their own action,
// forced by the mark; the other items run none.
TEST(RunActionItem, EachItemRunsItsOwnActionWithTheForceMark) {
  using I = TrayMenuItem;
  // Suspend and Hibernate always ask their probe first, and run only when it answers yes. Lock,
  // Suspend and Hibernate record no force flag, and items that are not actions record no call at
  // all.
  const ItemCase cases[] = {
      {I::Logoff, true, true, {"Logoff(true)"}},
      {I::Logoff, false, true, {"Logoff(false)"}},
      {I::Lock, true, true, {"Lock"}},
      {I::Reboot, true, true, {"Reboot(true)"}},
      {I::Reboot, false, true, {"Reboot(false)"}},
      {I::Poweroff, true, true, {"Poweroff(true)"}},
      {I::Poweroff, false, true, {"Poweroff(false)"}},
      {I::Shutdown, true, true, {"Shutdown(true)"}},
      {I::Shutdown, false, true, {"Shutdown(false)"}},
      {I::Suspend, true, true, {"SuspendAllowed", "Suspend"}},
      {I::Suspend, false, false, {"SuspendAllowed"}},
      {I::Hibernate, true, true, {"HibernateAllowed", "Hibernate"}},
      {I::Hibernate, true, false, {"HibernateAllowed"}},
      {I::ForceTerminate, true, true, {}},
      {I::ShowSettings, true, true, {}},
      {I::Schedules, true, true, {}},
      {I::Exit, true, true, {}},
  };
  // A fresh fake for each case keeps one case's recorded calls out of the next case's comparison.
  for (const ItemCase& c : cases) {
    FakePowerActions actions;
    actions.suspendAllowed = c.allowed;
    actions.hibernateAllowed = c.allowed;
    RunActionItem(c.item, c.forceMark, actions);
    EXPECT_EQ(actions.calls(), c.expected) << static_cast<unsigned>(c.item);
  }
}

// The action mark comes from the name and the force mark from the setting; the previous marks
// matter only when the name matches nothing.
TEST(MarksFromSettings, ForceMarkFollowsTheSettingAndOneActionIsChecked) {
  const TrayMenuMarks none;
  EXPECT_EQ(MarksFromSettings(Fields("Hibernate", true), none),
            (TrayMenuMarks{TrayMenuItem::Hibernate, true}));
  EXPECT_EQ(MarksFromSettings(Fields("Lock", false), none),
            (TrayMenuMarks{TrayMenuItem::Lock, false}));
  // A new match replaces the old mark.
  EXPECT_EQ(MarksFromSettings(Fields("Reboot", false), {TrayMenuItem::Lock, true}),
            (TrayMenuMarks{TrayMenuItem::Reboot, false}));
}

// "logoff" fails the case-sensitive match, so Reboot stays checked from the previous marks, while
// the force mark is still taken from the current fields.
TEST(MarksFromSettings, UnknownActionKeepsThePreviousActionMarkButNotTheForceMark) {
  EXPECT_EQ(MarksFromSettings(Fields("logoff", false), {TrayMenuItem::Reboot, true}),
            (TrayMenuMarks{TrayMenuItem::Reboot, false}));
  // Before the first match there is no action mark at all.
  EXPECT_EQ(MarksFromSettings(Fields("", true), TrayMenuMarks{}),
            (TrayMenuMarks{std::nullopt, true}));
}

// The menu is built once per test from the running module, which carries none of the tray's own
// resources.
class TrayMenuTest : public ::testing::Test {
 protected:
  TrayMenu menu{GetModuleHandleA(nullptr)};

  // Separators have no text, so each item's type is read first and a separator is shown as "-".
  // Any other caption is read by position into a 64-byte buffer.
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < GetMenuItemCount(menu.Handle()); ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE;
      GetMenuItemInfoA(menu.Handle(), i, TRUE, &info);
      if (info.fType & MFT_SEPARATOR) {
        captions.push_back("-");
        continue;
      }
      char text[64] = {};
      GetMenuStringA(menu.Handle(), i, text, sizeof text, MF_BYPOSITION);
      captions.push_back(text);
    }
    return captions;
  }

  // Each `TrayMenuItem` value doubles as the menu command id, so the check state is read by
  // command rather than by position.
  bool Checked(TrayMenuItem item) {
    return GetMenuState(menu.Handle(), static_cast<UINT>(item), MF_BYCOMMAND) & MF_CHECKED;
  }
};

// No top-level item carries a bitmap. `MeasureItem` refuses id 5, which is not a tray item, and
// sizes the Lock item at least 16 by 16.
TEST_F(TrayMenuTest, WithoutGlyphResourcesTheItemsArePlainText) {
  // The test program has no glyph resources, so no item asks for one: a menu whose pictures
  // cannot be loaded shows plain text items.
  for (int i = 0; i < GetMenuItemCount(menu.Handle()); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    GetMenuItemInfoA(menu.Handle(), i, TRUE, &info);
    EXPECT_EQ(info.hbmpItem, nullptr) << i;
  }
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemID = 5;  // not a tray menu item
  EXPECT_FALSE(menu.MeasureItem(measure));
  measure.itemID = static_cast<UINT>(TrayMenuItem::Lock);
  EXPECT_TRUE(menu.MeasureItem(measure));
  EXPECT_GE(measure.itemWidth, 16u);
  EXPECT_GE(measure.itemHeight, 16u);
}

// Positions 7 and 13 are the separators; the "Run action in" and "Run action when" submenus sit at
// positions 8 and 9, which the later tests rely on.
TEST_F(TrayMenuTest, HasTheItemsInOrderWithoutShortcuts) {
  // The timed actions' three items and "Schedules…" come before "Force terminate"; the others
  // keep their order and "Exit" stays last. The test prefix's code page (1252) has the
  // ellipsis as 0x85.
  const std::vector<std::string> expected = {"Logoff",          "Lock",
                                             "Reboot",          "Poweroff",
                                             "Shutdown",        "Suspend",
                                             "Hibernate",       "-",
                                             "Run action in",   "Run action when\x85",
                                             "Schedules\x85",   "Warn before timed action",
                                             "Force terminate", "-",
                                             "Show settings",   "Exit"};
  EXPECT_EQ(Captions(), expected);
}

// Position 9 is "Run action when…", and it must be the same handle the menu exposes as its
// conditions submenu.
TEST_F(TrayMenuTest, RunActionWhenItemsAreChosenAsTheirConditions) {
  // Reading the submenu through the real menu confirms it is attached at this position, not merely
  // created.
  HMENU runWhen = GetSubMenu(menu.Handle(), 9);
  ASSERT_EQ(runWhen, menu.Conditions().Handle());
  std::vector<std::optional<ConditionChoice>> chosen;
  for (int i = 0; i < GetMenuItemCount(runWhen); ++i) {
    chosen.push_back(ConditionChoiceOf(static_cast<TrayMenuItem>(GetMenuItemID(runWhen, i))));
  }
  EXPECT_EQ(chosen,
            (std::vector<std::optional<ConditionChoice>>{
                ConditionChoice::Idle15, ConditionChoice::Idle30, ConditionChoice::Idle60,
                ConditionChoice::Idle120, ConditionChoice::ProgramEnds, ConditionChoice::Quiet}));
  EXPECT_EQ(ConditionChoiceOf(TrayMenuItem::RunIn15), std::nullopt);
  EXPECT_EQ(ConditionChoiceOf(TrayMenuItem::CancelCondition), std::nullopt);
}

// Passing a pending one-shot's text to `Prepare` appends a separator and a cancel item. New text
// only renames that item, and leaving the text out removes both again.
TEST_F(TrayMenuTest, RunActionInOffersCancelOnlyWhileAOneShotIsPending) {
  HMENU runIn = GetSubMenu(menu.Handle(), 8);
  ASSERT_NE(runIn, nullptr);
  auto captions = [&] {
    std::vector<std::string> result;
    for (int i = 0; i < GetMenuItemCount(runIn); ++i) {
      char text[64] = {};
      GetMenuStringA(runIn, i, text, sizeof text, MF_BYPOSITION);
      // A separator returns an empty string, shown here as "-".
      result.push_back(text[0] ? text : "-");
    }
    return result;
  };
  const std::vector<std::string> times = {"15 min", "30 min", "1 hour", "2 hours"};
  EXPECT_EQ(captions(), times);
  menu.Prepare(true, true, Fields("Shutdown", true), "Shutdown at 11:40 PM");
  std::vector<std::string> withCancel = times;
  withCancel.push_back("-");
  withCancel.push_back("Cancel (Shutdown at 11:40 PM)");
  EXPECT_EQ(captions(), withCancel);
  menu.Prepare(true, true, Fields("Shutdown", true), "Reboot at 1:00 AM");
  EXPECT_EQ(captions().back(), "Cancel (Reboot at 1:00 AM)");
  // The count staying at six shows that a second `Prepare` with text does not append a second
  // separator and cancel item.
  EXPECT_EQ(captions().size(), withCancel.size());
  menu.Prepare(true, true, Fields("Shutdown", true));
  EXPECT_EQ(captions(), times);
  EXPECT_EQ(GetMenuItemID(runIn, 0), static_cast<UINT>(TrayMenuItem::RunIn15));
  for (const auto& [item, minutes] :
       {std::pair{TrayMenuItem::RunIn15, 15}, std::pair{TrayMenuItem::RunIn30, 30},
        std::pair{TrayMenuItem::RunIn60, 60}, std::pair{TrayMenuItem::RunIn120, 120},
        std::pair{TrayMenuItem::Warn, 0}, std::pair{TrayMenuItem::Exit, 0}}) {
    // Only the four "Run action in" items carry minutes; any other item, such as Warn or Exit,
    // gives 0.
    EXPECT_EQ(OneShotMinutes(item), minutes) << static_cast<UINT>(item);
  }
}

// Any warning above zero checks Warn, down to 5 seconds. The mark kept by the menu and the real
// check state must agree.
TEST_F(TrayMenuTest, WarnMarkShowsAWarningAboveZero) {
  for (const auto& [seconds, checked] :
       {std::pair{0, false}, std::pair{60, true}, std::pair{300, true}, std::pair{5, true}}) {
    SettingsFields fields = Fields("Shutdown", false);
    fields.WarnSeconds = seconds;
    menu.Prepare(true, true, fields);
    EXPECT_EQ(menu.Marks().warn, checked) << seconds;
    EXPECT_EQ(Checked(TrayMenuItem::Warn), checked) << seconds;
    EXPECT_FALSE(Checked(TrayMenuItem::ForceTerminate)) << seconds;
  }
}

// Only Suspend and Hibernate follow the two probe arguments; the listed items stay enabled in all
// four combinations.
TEST_F(TrayMenuTest, PrepareGreysSuspendAndHibernateAsTheProbesSay) {
  const struct {
    bool suspend, hibernate;
  } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    menu.Prepare(c.suspend, c.hibernate, Fields("Shutdown", true));
    EXPECT_EQ(menu.IsEnabled(TrayMenuItem::Suspend), c.suspend);
    EXPECT_EQ(menu.IsEnabled(TrayMenuItem::Hibernate), c.hibernate);
    for (auto item : {TrayMenuItem::Logoff, TrayMenuItem::Lock, TrayMenuItem::Reboot,
                      TrayMenuItem::Poweroff, TrayMenuItem::Shutdown, TrayMenuItem::ForceTerminate,
                      TrayMenuItem::Schedules, TrayMenuItem::ShowSettings, TrayMenuItem::Exit}) {
      EXPECT_TRUE(menu.IsEnabled(item)) << static_cast<UINT>(item);
    }
  }
}

// A policy that fixes terminate and the warning greys both items but keeps them checked. Shutdown,
// which no policy fixes, stays enabled.
TEST_F(TrayMenuTest, WhatAPolicyFixesKeepsItsMarkGreyedUntilThePolicyGoes) {
  PolicySettings policy;
  policy.terminate = true;
  policy.warnSeconds = 300;
  SettingsFields fields = Fields("Shutdown", true);
  fields.WarnSeconds = 300;
  menu.Prepare(true, true, fields, "", policy);
  EXPECT_FALSE(menu.IsEnabled(TrayMenuItem::ForceTerminate));
  EXPECT_FALSE(menu.IsEnabled(TrayMenuItem::Warn));
  EXPECT_TRUE(Checked(TrayMenuItem::ForceTerminate));
  EXPECT_TRUE(Checked(TrayMenuItem::Warn));
  EXPECT_TRUE(menu.IsEnabled(TrayMenuItem::Shutdown));

  // Without a policy argument both items are enabled again, so greying is not sticky between
  // calls.
  menu.Prepare(true, true, fields);
  EXPECT_TRUE(menu.IsEnabled(TrayMenuItem::ForceTerminate));
  EXPECT_TRUE(menu.IsEnabled(TrayMenuItem::Warn));
}

// Each `Prepare` moves the single action check. An unknown name such as "nonsense" keeps the
// previous one, here Suspend even though suspend is greyed.
TEST_F(TrayMenuTest, CheckMarksFollowEachPrepare) {
  menu.Prepare(false, true, Fields("Poweroff", true));
  EXPECT_TRUE(Checked(TrayMenuItem::Poweroff));
  EXPECT_TRUE(Checked(TrayMenuItem::ForceTerminate));
  EXPECT_FALSE(Checked(TrayMenuItem::Shutdown));

  menu.Prepare(false, true, Fields("Suspend", false));
  EXPECT_FALSE(Checked(TrayMenuItem::Poweroff));
  EXPECT_TRUE(Checked(TrayMenuItem::Suspend));  // marked even where suspend is greyed
  EXPECT_FALSE(Checked(TrayMenuItem::ForceTerminate));

  menu.Prepare(false, true, Fields("nonsense", false));
  EXPECT_TRUE(Checked(TrayMenuItem::Suspend));
  EXPECT_FALSE(Checked(TrayMenuItem::ShowSettings));
  EXPECT_FALSE(Checked(TrayMenuItem::Exit));
}
