// The settings window's controls: their ids, layout at 96 pixels per inch, captions and hints.
// The window scales every length by the display's DPI when it creates its controls. Positions
// are relative to the control's parent as the user sees it: children of a group box count
// from the group box's top-left corner.
#pragma once

#include "resources/control_layout.h"

// Client area of the window.
constexpr int kSettingsClientWidth = 169;
constexpr int kSettingsClientHeight = 268;
// Font: "MS Sans Serif", 8 point, that is a character height of 11 pixels at 96 DPI.
constexpr char kSettingsFontFace[] = "MS Sans Serif";
constexpr int kSettingsFontHeight = 11;

constexpr LayoutRect kActionGroup{3, 0, 164, 135};
constexpr LayoutRect kLogoffButton{8, 16, 65, 17};
constexpr LayoutRect kLockButton{8, 32, 49, 17};
constexpr LayoutRect kPoweroffButton{8, 48, 73, 17};
constexpr LayoutRect kRebootButton{8, 64, 73, 17};
constexpr LayoutRect kShutdownButton{8, 80, 81, 17};
constexpr LayoutRect kSuspendButton{8, 96, 129, 17};
constexpr LayoutRect kHibernateButton{8, 112, 145, 17};
constexpr LayoutRect kLogo{124, 9, 32, 32};
// Labels are sized to their text: width and height are computed.
constexpr LayoutRect kProgramNameLabel{96, 42, 0, 0};
constexpr LayoutRect kVersionLabel{111, 56, 0, 0};

constexpr LayoutRect kForceTerminateBox{8, 139, 161, 17};
constexpr LayoutRect kDoubleClickGroup{3, 156, 164, 57};
// The radio group's items, inside the group: evenly spaced below the caption.
constexpr LayoutRect kDoubleClickShowsButton{8, 16, 150, 17};
constexpr LayoutRect kDoubleClickActsButton{8, 34, 150, 17};
// The picker reaches as far left as the check box's text allows, so that a 12-hour time with
// its AM/PM designator ("11:11 PM") fits beside the spin arrows.
constexpr LayoutRect kRunActionAtBox{8, 219, 84, 17};
constexpr LayoutRect kTimePicker{93, 216, 75, 21};
constexpr LayoutRect kDoNowButton{3, 240, 67, 25};
constexpr LayoutRect kHideButton{101, 240, 67, 25};

// Distance of the window from the right edge of the display, and from its bottom edge when
// placed at start or by "Show settings" and when placed by the tray icon's double-click.
constexpr int kPlacementRightGap = 5;
constexpr int kPlacementBottomGap = 30;
constexpr int kPlacementBottomGapDoubleClick = 31;

// Control ids (WM_COMMAND, WM_NOTIFY, GetDlgItem).
constexpr int kIdDoNow = 100;
constexpr int kIdForceTerminate = 101;
constexpr int kIdDoubleClickGroup = 102;
constexpr int kIdDoubleClickShows = 103;
constexpr int kIdDoubleClickActs = 104;
constexpr int kIdRunActionAt = 105;
constexpr int kIdTimePicker = 106;
constexpr int kIdActionGroup = 107;
constexpr int kIdLogoff = 108;
constexpr int kIdPoweroff = 109;
constexpr int kIdReboot = 110;
constexpr int kIdShutdown = 111;
constexpr int kIdSuspend = 112;
constexpr int kIdHibernate = 113;
constexpr int kIdLock = 114;
constexpr int kIdLogo = 115;
constexpr int kIdProgramName = 116;
constexpr int kIdVersion = 117;
constexpr int kIdHide = 118;

// In creation order, which is the tab order. "Lock" is second from the top of the action
// group but last in its tab order.
constexpr ControlEntry kSettingsControls[] = {
    {kIdDoNow, ControlKind::PushButton, "Do now", nullptr, kDoNowButton, nullptr, true, false},
    {kIdForceTerminate, ControlKind::CheckBox, "Force processes to terminate", nullptr,
     kForceTerminateBox, nullptr, true, false},
    {kIdDoubleClickGroup, ControlKind::GroupBox, " On left double click in tray ", nullptr,
     kDoubleClickGroup, nullptr, true, false},
    {kIdDoubleClickShows, ControlKind::RadioButton, "Show this window", nullptr,
     kDoubleClickShowsButton, &kDoubleClickGroup, true, false},
    {kIdDoubleClickActs, ControlKind::RadioButton, "Do defined action", nullptr,
     kDoubleClickActsButton, &kDoubleClickGroup, false, false},
    {kIdRunActionAt, ControlKind::CheckBox, "Run action at", nullptr, kRunActionAtBox, nullptr,
     true, false},
    {kIdTimePicker, ControlKind::TimePicker, "", nullptr, kTimePicker, nullptr, true, false},
    {kIdActionGroup, ControlKind::GroupBox, " Action ", nullptr, kActionGroup, nullptr, true,
     false},
    {kIdLogoff, ControlKind::RadioButton, "Logoff", "Log Off current user", kLogoffButton,
     &kActionGroup, true, false},
    {kIdPoweroff, ControlKind::RadioButton, "Poweroff", "Power Off system (ATX turn off)",
     kPoweroffButton, &kActionGroup, false, false},
    {kIdReboot, ControlKind::RadioButton, "Reboot", "Reboot system", kRebootButton, &kActionGroup,
     false, false},
    {kIdShutdown, ControlKind::RadioButton, "Shutdown", "Shutdown system", kShutdownButton,
     &kActionGroup, false, false},
    {kIdSuspend, ControlKind::RadioButton, "Suspend (if supported)", "Stand by system",
     kSuspendButton, &kActionGroup, false, false},
    {kIdHibernate, ControlKind::RadioButton, "Hibernate (if supported)", "Hibernate system",
     kHibernateButton, &kActionGroup, false, false},
    {kIdLock, ControlKind::RadioButton, "Lock", nullptr, kLockButton, &kActionGroup, false, false},
    {kIdLogo, ControlKind::Icon, "", nullptr, kLogo, &kActionGroup, true, false},
    {kIdProgramName, ControlKind::Label, "Duskwatch", nullptr, kProgramNameLabel, &kActionGroup,
     false, true},
    {kIdVersion, ControlKind::Label, "", nullptr, kVersionLabel, &kActionGroup, false, false},
    {kIdHide, ControlKind::PushButton, "Hide to tray", nullptr, kHideButton, nullptr, true, false},
};

// Design state of the window: "Shutdown" selected, "Show this window" chosen, the picker at
// 11:53:00, the schedule off.
constexpr int kDesignPickerHour = 11;
constexpr int kDesignPickerMinute = 53;
