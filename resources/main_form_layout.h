// Layout of the settings window at 96 pixels per inch; the window scales every value by the
// display's DPI when it creates its controls. Positions are relative to the control's parent
// as the user sees it: children of a group box count from the group box's top-left corner.
#pragma once

struct LayoutRect {
  int left, top, width, height;
};

// Client area of the window.
constexpr int kFormClientWidth = 169;
constexpr int kFormClientHeight = 268;
// Font: 8 point (height -11 at 96 DPI).
constexpr int kFormFontPoints = 8;

constexpr LayoutRect kGbAction{3, 0, 164, 135};
constexpr LayoutRect kRbLogoff{8, 16, 65, 17};
constexpr LayoutRect kRbLock{8, 32, 49, 17};
constexpr LayoutRect kRbPoweroff{8, 48, 73, 17};
constexpr LayoutRect kRbReboot{8, 64, 73, 17};
constexpr LayoutRect kRbShutdown{8, 80, 81, 17};
constexpr LayoutRect kRbSuspend{8, 96, 129, 17};
constexpr LayoutRect kRbHibernate{8, 112, 145, 17};
constexpr LayoutRect kPowerLogo{124, 9, 32, 32};
// Labels are sized to their text: width and height are computed.
constexpr LayoutRect kDuskwatchLabel{96, 42, 0, 0};
constexpr LayoutRect kVerInfoLabel{111, 56, 0, 0};

constexpr LayoutRect kCbForceterminate{8, 139, 161, 17};
constexpr LayoutRect kRgOptions{3, 156, 164, 57};
// The radio group's items, inside the group: evenly spaced below the caption.
constexpr LayoutRect kRgOptionsItem0{8, 16, 150, 17};
constexpr LayoutRect kRgOptionsItem1{8, 34, 150, 17};
constexpr LayoutRect kCbTimerEnabled{8, 219, 89, 17};
constexpr LayoutRect kDateTimePicker{101, 216, 66, 21};
constexpr LayoutRect kBtnReboot{3, 240, 67, 25};
constexpr LayoutRect kBtnHide{101, 240, 67, 25};

// Distance of the window from the right edge of the display, and from its bottom edge when
// placed at start or by "Show settings" and when placed by the tray icon's double-click.
constexpr int kPlacementRightGap = 5;
constexpr int kPlacementBottomGap = 30;
constexpr int kPlacementBottomGapDoubleClick = 31;
