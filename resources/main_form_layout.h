// The settings window's controls: their ids, layout at 96 pixels per inch, captions and hints.
// The window scales every length by the display's DPI when it creates its controls. Positions
// are relative to the control's parent as the user sees it: children of a group box count
// from the group box's top-left corner.
#pragma once

struct LayoutRect {
  int left, top, width, height;
};

// Client area of the window.
constexpr int kFormClientWidth = 169;
constexpr int kFormClientHeight = 268;
// Font: "MS Sans Serif", 8 point, that is a character height of 11 pixels at 96 DPI.
constexpr char kFormFontFace[] = "MS Sans Serif";
constexpr int kFormFontHeight = 11;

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
// The picker reaches as far left as the check box's text allows, so that a 12-hour time with
// its AM/PM designator ("11:11 PM") fits beside the spin arrows.
constexpr LayoutRect kCbTimerEnabled{8, 219, 84, 17};
constexpr LayoutRect kDateTimePicker{93, 216, 75, 21};
constexpr LayoutRect kBtnReboot{3, 240, 67, 25};
constexpr LayoutRect kBtnHide{101, 240, 67, 25};

// Distance of the window from the right edge of the display, and from its bottom edge when
// placed at start or by "Show settings" and when placed by the tray icon's double-click.
constexpr int kPlacementRightGap = 5;
constexpr int kPlacementBottomGap = 30;
constexpr int kPlacementBottomGapDoubleClick = 31;

// Control ids (WM_COMMAND, WM_NOTIFY, GetDlgItem).
enum MainFormControlId : int {
  kIdBtnReboot = 100,
  kIdCbForceterminate,
  kIdRgOptions,
  kIdRgOptionsShow,
  kIdRgOptionsAction,
  kIdCbTimerEnabled,
  kIdDateTimePicker,
  kIdGbAction,
  kIdRbLogoff,
  kIdRbPoweroff,
  kIdRbReboot,
  kIdRbShutdown,
  kIdRbSuspend,
  kIdRbHibernate,
  kIdRbLock,
  kIdPowerLogo,
  kIdDuskwatch,
  kIdVerInfoLabel,
  kIdBtnHide,
};

enum class ControlKind {
  PushButton,
  CheckBox,  // ticked and cleared by the user's click
  GroupBox,
  RadioButton,  // one of a group: selecting it deselects the others
  TimePicker,   // time of day with spin arrows
  Icon,         // the program's logo
  Label,        // navy text sized to itself
};

struct ControlEntry {
  int id;
  ControlKind kind;
  const char* caption;
  const char* hint;  // shown over the control; nullptr for none
  LayoutRect place;
  const LayoutRect* origin;  // the group box that `place` counts from; nullptr: the window
  bool startsGroup;          // first control of a group: tab stop and arrow-key group
  bool bold;
};

// In creation order, which is the tab order. "Lock" is second from the top of the action
// group but last in its tab order.
constexpr ControlEntry kMainFormControls[] = {
    {kIdBtnReboot, ControlKind::PushButton, "Do now", nullptr, kBtnReboot, nullptr, true, false},
    {kIdCbForceterminate, ControlKind::CheckBox, "Force processes to terminate", nullptr,
     kCbForceterminate, nullptr, true, false},
    {kIdRgOptions, ControlKind::GroupBox, " On left double click in tray ", nullptr, kRgOptions,
     nullptr, true, false},
    {kIdRgOptionsShow, ControlKind::RadioButton, "Show this window", nullptr, kRgOptionsItem0,
     &kRgOptions, true, false},
    {kIdRgOptionsAction, ControlKind::RadioButton, "Do defined action", nullptr, kRgOptionsItem1,
     &kRgOptions, false, false},
    {kIdCbTimerEnabled, ControlKind::CheckBox, "Run action at", nullptr, kCbTimerEnabled, nullptr,
     true, false},
    {kIdDateTimePicker, ControlKind::TimePicker, "", nullptr, kDateTimePicker, nullptr, true,
     false},
    {kIdGbAction, ControlKind::GroupBox, " Action ", nullptr, kGbAction, nullptr, true, false},
    {kIdRbLogoff, ControlKind::RadioButton, "Logoff", "Log Off current user", kRbLogoff, &kGbAction,
     true, false},
    {kIdRbPoweroff, ControlKind::RadioButton, "Poweroff", "Power Off system (ATX turn off)",
     kRbPoweroff, &kGbAction, false, false},
    {kIdRbReboot, ControlKind::RadioButton, "Reboot", "Reboot system", kRbReboot, &kGbAction, false,
     false},
    {kIdRbShutdown, ControlKind::RadioButton, "Shutdown", "Shutdown system", kRbShutdown,
     &kGbAction, false, false},
    {kIdRbSuspend, ControlKind::RadioButton, "Suspend (if supported)", "Stand by system",
     kRbSuspend, &kGbAction, false, false},
    {kIdRbHibernate, ControlKind::RadioButton, "Hibernate (if supported)", "Hibernate system",
     kRbHibernate, &kGbAction, false, false},
    {kIdRbLock, ControlKind::RadioButton, "Lock", nullptr, kRbLock, &kGbAction, false, false},
    {kIdPowerLogo, ControlKind::Icon, "", nullptr, kPowerLogo, &kGbAction, true, false},
    {kIdDuskwatch, ControlKind::Label, "Duskwatch", nullptr, kDuskwatchLabel, &kGbAction, false,
     true},
    {kIdVerInfoLabel, ControlKind::Label, "", nullptr, kVerInfoLabel, &kGbAction, false, false},
    {kIdBtnHide, ControlKind::PushButton, "Hide to tray", nullptr, kBtnHide, nullptr, true, false},
};

// Design state of the window: "Shutdown" selected, "Show this window" chosen, the picker at
// 11:53:00, the schedule off.
constexpr int kDesignPickerHour = 11;
constexpr int kDesignPickerMinute = 53;
