// The "Run action when…" submenu as the menu shows it.
#include "tray/conditions_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each choice's command id is kFirst plus its ConditionChoice value, so the checks below reach a
// choice by adding to kFirst, while the cancel entry has an id of its own.
constexpr UINT kFirst = 0x300, kCancel = 0x310;

// The buffer starts zeroed, so an empty string comes back even if nothing is written into it.
std::string TextOf(HMENU menu, UINT id) {
  char text[128] = {};
  GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}

TEST(ConditionsMenu, ShowsThePendingConditionAndItsCancel) {
  HMENU parent = CreatePopupMenu();
  {
    ConditionsMenu menu(kFirst, kCancel);
    menu.InsertInto(parent, 0, 0x2FF);
    // The submenu is attached as the parent's first entry; this assertion matches it by handle.
    ASSERT_EQ(GetSubMenu(parent, 0), menu.Handle());
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 6);

    const RunCondition idle{ConditionKind::Idle, 30, 0, ""};
    // With a pending idle condition of 30 minutes, only the matching choice should be checked,
    // Quiet should be greyed, and the description text should appear inside the cancel entry's
    // label.
    menu.Prepare(&idle, false, "Shutdown when idle for 30 min");
    const UINT idle30 = kFirst + UINT(ConditionChoice::Idle30);
    const UINT quiet = kFirst + UINT(ConditionChoice::Quiet);
    EXPECT_EQ(TextOf(menu.Handle(), idle30), "Idle for 30 minutes");
    EXPECT_TRUE(GetMenuState(menu.Handle(), idle30, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu.Handle(), kFirst, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu.Handle(), quiet, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(TextOf(menu.Handle(), kCancel), "Cancel (Shutdown when idle for 30 min)");
    EXPECT_EQ(menu.ChoiceOf(idle30), ConditionChoice::Idle30);
    // The cancel id belongs to no choice, so ChoiceOf answers nullopt rather than a choice.
    EXPECT_EQ(menu.ChoiceOf(kCancel), std::nullopt);

    // With no pending condition the submenu keeps its six entries, and the earlier check mark on
    // Idle30 must be cleared.
    menu.Prepare(nullptr, true, "");
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 6);
    EXPECT_FALSE(GetMenuState(menu.Handle(), idle30, MF_BYCOMMAND) & MF_CHECKED);
  }
  // The parent owns the submenu: it is still there after the object has gone.
  EXPECT_TRUE(IsMenu(GetSubMenu(parent, 0)));
  DestroyMenu(parent);
}

}  // namespace
