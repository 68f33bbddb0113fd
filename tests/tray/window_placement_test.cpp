#include "tray/window_placement.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(BottomRightPlacement, LeavesFivePixelsRightAndTheGivenGapBelow) {
  const struct {
    int screenW, screenH, windowW, windowH, gap;
    ScreenPoint at;
  } cases[] = {
      {1024, 768, 175, 294, 30, {844, 444}}, {1024, 768, 175, 294, 31, {844, 443}},
      {800, 600, 175, 294, 30, {620, 276}},  {1920, 1080, 263, 441, 30, {1652, 609}},
      {100, 100, 175, 294, 30, {-80, -224}},  // a display smaller than the window
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BottomRightPlacement(c.screenW, c.screenH, c.windowW, c.windowH, c.gap), c.at)
        << c.screenW << "x" << c.screenH << " gap " << c.gap;
  }
}

TEST(ScaleForDpi, RoundsLikeMulDiv) {
  const struct {
    int length, dpi, scaled;
  } cases[] = {
      {169, 96, 169}, {169, 120, 211}, {268, 120, 335}, {169, 144, 254}, {17, 144, 26},
      {3, 120, 4},    {1, 144, 2},     {11, 120, 14},   {-11, 144, -17}, {0, 192, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleForDpi(c.length, c.dpi), c.scaled) << c.length << " @ " << c.dpi;
    EXPECT_EQ(ScaleForDpi(c.length, c.dpi), MulDiv(c.length, c.dpi, 96));
  }
}

TEST(ScaleLayout, AddsTheParentOriginBeforeScaling) {
  const LayoutRect inGroup = ScaleLayout(kRbShutdown, 96, kGbAction.left, kGbAction.top);
  EXPECT_EQ(inGroup.left, 11);
  EXPECT_EQ(inGroup.top, 80);
  EXPECT_EQ(inGroup.width, 81);
  const LayoutRect big = ScaleLayout(kBtnHide, 192);
  EXPECT_EQ(big.left, 202);
  EXPECT_EQ(big.top, 480);
  EXPECT_EQ(big.width, 134);
  EXPECT_EQ(big.height, 50);
}

TEST(MainFormLayout, ControlsStayInsideTheClientArea) {
  for (const LayoutRect& r : {kGbAction, kCbForceterminate, kRgOptions, kCbTimerEnabled,
                              kDateTimePicker, kBtnReboot, kBtnHide}) {
    EXPECT_LE(r.left + r.width, kFormClientWidth) << r.left << "," << r.top;
    EXPECT_LE(r.top + r.height, kFormClientHeight) << r.left << "," << r.top;
  }
  for (const LayoutRect& r : {kRbLogoff, kRbLock, kRbPoweroff, kRbReboot, kRbShutdown, kRbSuspend,
                              kRbHibernate, kPowerLogo}) {
    EXPECT_LE(r.left + r.width, kGbAction.width) << r.left << "," << r.top;
    EXPECT_LE(r.top + r.height, kGbAction.height) << r.left << "," << r.top;
  }
}
