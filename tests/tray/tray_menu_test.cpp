#include "tray/tray_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_power_actions.h"

namespace {

SettingsFields Fields(const std::string& action, bool force) {
  SettingsFields fields;
  fields.ConfiguredAction = action;
  fields.ForceTerminate = force;
  return fields;
}

}  // namespace

TEST(ActionItemForName, MatchesTheSevenNamesExactly) {
  const struct {
    const char* name;
    std::optional<TrayMenuItem> item;
  } cases[] = {
      {"Logoff", TrayMenuItem::miLogoff},
      {"Lock", TrayMenuItem::miLock},
      {"Reboot", TrayMenuItem::miReboot},
      {"Poweroff", TrayMenuItem::miPoweroff},
      {"Shutdown", TrayMenuItem::miShutdown},
      {"Suspend", TrayMenuItem::miSuspend},
      {"Hibernate", TrayMenuItem::miHibernate},
      {"reboot", std::nullopt},
      {"Shutdown ", std::nullopt},
      {"", std::nullopt},
      {"Exit", std::nullopt},
      {"Show settings", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionItemForName(c.name), c.item) << c.name;
}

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
  const ItemCase cases[] = {
      {I::miLogoff, true, true, {"Logoff(true)"}},
      {I::miLogoff, false, true, {"Logoff(false)"}},
      {I::miLock, true, true, {"Lock"}},
      {I::miReboot, true, true, {"Reboot(true)"}},
      {I::miReboot, false, true, {"Reboot(false)"}},
      {I::miPoweroff, true, true, {"Poweroff(true)"}},
      {I::miPoweroff, false, true, {"Poweroff(false)"}},
      {I::miShutdown, true, true, {"Shutdown(true)"}},
      {I::miShutdown, false, true, {"Shutdown(false)"}},
      {I::miSuspend, true, true, {"SuspendAllowed", "Suspend"}},
      {I::miSuspend, false, false, {"SuspendAllowed"}},
      {I::miHibernate, true, true, {"HibernateAllowed", "Hibernate"}},
      {I::miHibernate, true, false, {"HibernateAllowed"}},
      {I::miForceterminate, true, true, {}},
      {I::miShow, true, true, {}},
      {I::miExit, true, true, {}},
  };
  for (const ItemCase& c : cases) {
    FakePowerActions actions;
    actions.suspendAllowed = c.allowed;
    actions.hibernateAllowed = c.allowed;
    RunActionItem(c.item, TrayMenuMarks{std::nullopt, c.forceMark}, actions);
    EXPECT_EQ(actions.calls(), c.expected) << static_cast<unsigned>(c.item);
  }
}

TEST(MarksFromSettings, ForceMarkFollowsTheSettingAndOneActionIsChecked) {
  const TrayMenuMarks none;
  EXPECT_EQ(MarksFromSettings(Fields("Hibernate", true), none),
            (TrayMenuMarks{TrayMenuItem::miHibernate, true}));
  EXPECT_EQ(MarksFromSettings(Fields("Lock", false), none),
            (TrayMenuMarks{TrayMenuItem::miLock, false}));
  // A new match replaces the old mark.
  EXPECT_EQ(MarksFromSettings(Fields("Reboot", false), {TrayMenuItem::miLock, true}),
            (TrayMenuMarks{TrayMenuItem::miReboot, false}));
}

TEST(MarksFromSettings, UnknownActionKeepsThePreviousActionMarkButNotTheForceMark) {
  EXPECT_EQ(MarksFromSettings(Fields("logoff", false), {TrayMenuItem::miReboot, true}),
            (TrayMenuMarks{TrayMenuItem::miReboot, false}));
  // Before the first match there is no action mark at all.
  EXPECT_EQ(MarksFromSettings(Fields("", true), TrayMenuMarks{}),
            (TrayMenuMarks{std::nullopt, true}));
}

TEST(GlyphLayers, MagentaKeepsTheMenuEverythingElseIsPainted) {
  const struct {
    uint32_t in;
    bool transparent;
    uint32_t mask, colour;
  } cases[] = {
      {0x00FF00FF, true, 0x00FFFFFF, 0x00000000},
      {0xAAFF00FF, true, 0x00FFFFFF, 0x00000000},  // whatever GetDIBits leaves in the top byte
      {0x00000000, false, 0, 0x00000000},
      {0x00FFFFFF, false, 0, 0x00FFFFFF},
      {0x00FE00FF, false, 0, 0x00FE00FF},  // near magenta is a colour of the picture
      {0x12C82824, false, 0, 0x00C82824},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGlyphTransparent(c.in), c.transparent) << std::hex << c.in;
    EXPECT_EQ(GlyphMaskPixel(c.in), c.mask) << std::hex << c.in;
    EXPECT_EQ(GlyphColourPixel(c.in, false), c.colour) << std::hex << c.in;
  }
}

TEST(GlyphLayers, GreyedPixelsAreLightGreysThatKeepTheirBrightnessOrder) {
  EXPECT_EQ(GlyphColourPixel(0x00FF00FF, true), 0u);
  uint32_t previous = 0;
  for (uint32_t rgb : {0x00000000u, 0x00200000u, 0x00C82824u, 0x0000C000u, 0x00FFFFFFu}) {
    const uint32_t grey = GlyphColourPixel(rgb, true);
    const uint32_t r = grey >> 16 & 0xFF, g = grey >> 8 & 0xFF, b = grey & 0xFF;
    EXPECT_TRUE(r == g && g == b) << std::hex << rgb;
    EXPECT_GE(r, 120u) << std::hex << rgb;  // never dark: disabled pictures are faint
    EXPECT_LE(r, 220u) << std::hex << rgb;
    EXPECT_GE(grey, previous) << std::hex << rgb;
    previous = grey;
  }
}

class TrayMenuTest : public ::testing::Test {
 protected:
  TrayMenu menu{GetModuleHandleA(nullptr)};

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

  bool Checked(TrayMenuItem item) {
    return GetMenuState(menu.Handle(), static_cast<UINT>(item), MF_BYCOMMAND) & MF_CHECKED;
  }
};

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
  measure.itemID = static_cast<UINT>(TrayMenuItem::miLock);
  EXPECT_TRUE(menu.MeasureItem(measure));
  EXPECT_GE(measure.itemWidth, 16u);
  EXPECT_GE(measure.itemHeight, 16u);
}

TEST_F(TrayMenuTest, HasTheItemsInOrderWithoutShortcuts) {
  // The timed actions' two items come before "Force terminate"; the others keep their order
  // and "Exit" stays last.
  const std::vector<std::string> expected = {"Logoff",          "Lock",
                                             "Reboot",          "Poweroff",
                                             "Shutdown",        "Suspend",
                                             "Hibernate",       "-",
                                             "Run action in",   "Warn before timed action",
                                             "Force terminate", "-",
                                             "Show settings",   "Exit"};
  EXPECT_EQ(Captions(), expected);
}

TEST_F(TrayMenuTest, RunActionInOffersCancelOnlyWhileAOneShotIsPending) {
  HMENU runIn = GetSubMenu(menu.Handle(), 8);
  ASSERT_NE(runIn, nullptr);
  auto captions = [&] {
    std::vector<std::string> result;
    for (int i = 0; i < GetMenuItemCount(runIn); ++i) {
      char text[64] = {};
      GetMenuStringA(runIn, i, text, sizeof text, MF_BYPOSITION);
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
  EXPECT_EQ(captions().size(), withCancel.size());
  menu.Prepare(true, true, Fields("Shutdown", true));
  EXPECT_EQ(captions(), times);
  EXPECT_EQ(GetMenuItemID(runIn, 0), static_cast<UINT>(TrayMenuItem::miRunIn15));
  for (const auto& [item, minutes] :
       {std::pair{TrayMenuItem::miRunIn15, 15}, std::pair{TrayMenuItem::miRunIn30, 30},
        std::pair{TrayMenuItem::miRunIn60, 60}, std::pair{TrayMenuItem::miRunIn120, 120},
        std::pair{TrayMenuItem::miWarn, 0}, std::pair{TrayMenuItem::miExit, 0}}) {
    EXPECT_EQ(OneShotMinutes(item), minutes) << static_cast<UINT>(item);
  }
}

TEST_F(TrayMenuTest, WarnMarkShowsAWarningAboveZero) {
  for (const auto& [seconds, checked] :
       {std::pair{0, false}, std::pair{60, true}, std::pair{300, true}, std::pair{5, true}}) {
    SettingsFields fields = Fields("Shutdown", false);
    fields.WarnSeconds = seconds;
    menu.Prepare(true, true, fields);
    EXPECT_EQ(menu.Marks().warn, checked) << seconds;
    EXPECT_EQ(Checked(TrayMenuItem::miWarn), checked) << seconds;
    EXPECT_FALSE(Checked(TrayMenuItem::miForceterminate)) << seconds;
  }
}

TEST_F(TrayMenuTest, PrepareGreysSuspendAndHibernateAsTheProbesSay) {
  const struct {
    bool suspend, hibernate;
  } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    menu.Prepare(c.suspend, c.hibernate, Fields("Shutdown", true));
    EXPECT_EQ(menu.IsEnabled(TrayMenuItem::miSuspend), c.suspend);
    EXPECT_EQ(menu.IsEnabled(TrayMenuItem::miHibernate), c.hibernate);
    for (auto item : {TrayMenuItem::miLogoff, TrayMenuItem::miLock, TrayMenuItem::miReboot,
                      TrayMenuItem::miPoweroff, TrayMenuItem::miShutdown,
                      TrayMenuItem::miForceterminate, TrayMenuItem::miShow, TrayMenuItem::miExit}) {
      EXPECT_TRUE(menu.IsEnabled(item)) << static_cast<UINT>(item);
    }
  }
}

TEST_F(TrayMenuTest, CheckMarksFollowEachPrepare) {
  menu.Prepare(false, true, Fields("Poweroff", true));
  EXPECT_TRUE(Checked(TrayMenuItem::miPoweroff));
  EXPECT_TRUE(Checked(TrayMenuItem::miForceterminate));
  EXPECT_FALSE(Checked(TrayMenuItem::miShutdown));

  menu.Prepare(false, true, Fields("Suspend", false));
  EXPECT_FALSE(Checked(TrayMenuItem::miPoweroff));
  EXPECT_TRUE(Checked(TrayMenuItem::miSuspend));  // marked even where suspend is greyed
  EXPECT_FALSE(Checked(TrayMenuItem::miForceterminate));

  menu.Prepare(false, true, Fields("nonsense", false));
  EXPECT_TRUE(Checked(TrayMenuItem::miSuspend));
  EXPECT_FALSE(Checked(TrayMenuItem::miShow));
  EXPECT_FALSE(Checked(TrayMenuItem::miExit));
}

TEST_F(TrayMenuTest, ForceTerminateToggleInvertsTheMarkUntilTheNextPrepare) {
  menu.Prepare(false, true, Fields("Shutdown", true));
  EXPECT_FALSE(menu.ToggleForceTerminate());
  EXPECT_FALSE(Checked(TrayMenuItem::miForceterminate));
  EXPECT_TRUE(menu.ToggleForceTerminate());
  EXPECT_TRUE(Checked(TrayMenuItem::miForceterminate));
  menu.ToggleForceTerminate();
  menu.Prepare(false, true, Fields("Shutdown", true));
  EXPECT_TRUE(menu.Marks().forceTerminate);
}
