/*
 * Checks the plain geometry behind the program's windows: placing a window at the bottom right of
 * a work area with given gaps, cutting the side a taskbar covers off a work area, scaling lengths
 * for a DPI as MulDiv does, and the settings window's layout keeping each control inside its
 * parent.
 */
#include "tray/window_placement.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "resources/settings_window_layout.h"

TEST(BottomRightPlacement, LeavesTheGivenGapsRightAndBelow) {
  const struct {
    ScreenArea area;
    int windowW, windowH, rightGap, bottomGap;
    ScreenPoint at;
  } cases[] = {
      {{0, 0, 1024, 768}, 175, 294, 5, 30, {844, 444}},
      {{0, 0, 1024, 768}, 175, 294, 5, 31, {844, 443}},
      {{0, 0, 800, 600}, 175, 294, 5, 30, {620, 276}},
      {{0, 0, 1920, 1080}, 263, 441, 5, 30, {1652, 609}},
      {{0, 0, 100, 100}, 175, 294, 5, 30, {-80, -224}},        // a display smaller than the window
      {{1920, 0, 3840, 1040}, 390, 159, 12, 12, {3438, 869}},  // a second monitor's work area
  };
  // The point is the area's right and bottom less the window's size and the gap, with no clamping:
  // 1024-175-5 = 844 and 768-294-30 = 444, while the small display gives 100-175-5 = -80; the
  // second monitor keeps its own origin, 3840-390-12 = 3438 and 1040-159-12 = 869.
  for (const auto& c : cases) {
    EXPECT_EQ(BottomRightPlacement(c.area, c.windowW, c.windowH, c.rightGap, c.bottomGap), c.at)
        << c.area.right << "x" << c.area.bottom << " gap " << c.bottomGap;
  }
}

// The countdown window keeps clear of a taskbar on any side; one on another monitor, or
// already outside the work area, changes nothing.
TEST(ClearOfTaskbar, CutsOffTheSideTheTaskbarCovers) {
  const ScreenArea screen{0, 0, 1024, 768};
  const struct {
    const char* name;
    ScreenArea workArea, taskbar, clear;
  } cases[] = {
      {"bottom", screen, {0, 728, 1024, 768}, {0, 0, 1024, 728}},
      {"right", screen, {964, 0, 1024, 768}, {0, 0, 964, 768}},
      {"left", screen, {0, 0, 60, 768}, {60, 0, 1024, 768}},
      {"top", screen, {0, 0, 1024, 40}, {0, 40, 1024, 768}},
      {"already outside", {0, 0, 1024, 728}, {0, 728, 1024, 768}, {0, 0, 1024, 728}},
      {"other monitor", screen, {1024, 1040, 2944, 1080}, screen},
      {"bar wider than the monitor",
       {1920, 0, 3840, 1080},
       {0, 1040, 3840, 1080},
       {1920, 0, 3840, 1040}},
  };
  // Only the covered side moves to the bar's edge: a bar from y 728 to 768 sets the bottom to 728,
  // and a bar spanning x 0 to 3840 still trims the second monitor's bottom to 1040; a bar wholly
  // outside the area leaves it unchanged.
  for (const auto& c : cases) {
    const ScreenArea clear = ClearOfTaskbar(c.workArea, c.taskbar);
    EXPECT_EQ((std::vector<int>{clear.left, clear.top, clear.right, clear.bottom}),
              (std::vector<int>{c.clear.left, c.clear.top, c.clear.right, c.clear.bottom}))
        << c.name;
  }
}

TEST(ScaleForDpi, RoundsLikeMulDiv) {
  const struct {
    int length, dpi, scaled;
  } cases[] = {
      {169, 96, 169}, {169, 120, 211}, {268, 120, 335}, {169, 144, 254}, {17, 144, 26},
      {3, 120, 4},    {1, 144, 2},     {11, 120, 14},   {-11, 144, -17}, {0, 192, 0},
  };
  // Scaling is length times dpi over 96, rounded half away from zero: 169*120/96 = 211.25 gives
  // 211, 3*120/96 = 3.75 gives 4, and -11*144/96 = -16.5 gives -17.
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.length, c.dpi), c.scaled) << c.length << " @ " << c.dpi;
    EXPECT_EQ(ScaleForDpi(c.length, c.dpi), MulDiv(c.length, c.dpi, 96));
  }
}

TEST(ScaleLayout, AddsTheParentOriginBeforeScaling) {
  // At 96 dpi scaling changes nothing, so 11 and 80 are the button's place inside the group plus
  // the group's own origin.
  const LayoutRect inGroup = ScaleLayout(kShutdownButton, 96, kActionGroup.left, kActionGroup.top);
  EXPECT_EQ(inGroup.left, 11);
  EXPECT_EQ(inGroup.top, 80);
  EXPECT_EQ(inGroup.width, 81);
  // At 192 dpi every length comes out exactly twice its 96-dpi value.
  const LayoutRect big = ScaleLayout(kHideButton, 192);
  EXPECT_EQ(big.left, 202);
  EXPECT_EQ(big.top, 480);
  EXPECT_EQ(big.width, 134);
  EXPECT_EQ(big.height, 50);
}

TEST(SettingsWindowLayout, ControlsStayInsideTheClientArea) {
  for (const LayoutRect& r : {kActionGroup, kForceTerminateBox, kDoubleClickGroup, kRunActionAtBox,
                              kTimePicker, kDoNowButton, kHideButton}) {
    EXPECT_LE(r.left + r.width, kSettingsClientWidth) << r.left << "," << r.top;
    EXPECT_LE(r.top + r.height, kSettingsClientHeight) << r.left << "," << r.top;
  }
  // These controls sit inside the action group, so they are checked against the group's size, not
  // the client area.
  for (const LayoutRect& r : {kLogoffButton, kLockButton, kPoweroffButton, kRebootButton,
                              kShutdownButton, kSuspendButton, kHibernateButton, kLogo}) {
    EXPECT_LE(r.left + r.width, kActionGroup.width) << r.left << "," << r.top;
    EXPECT_LE(r.top + r.height, kActionGroup.height) << r.left << "," << r.top;
  }
}
