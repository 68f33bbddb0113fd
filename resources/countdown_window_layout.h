// Layout and captions of the countdown window that warns before a timed action, at 96 pixels
// per inch; the window scales every value by the display's DPI.
#pragma once

#include "resources/control_layout.h"

constexpr char kCountdownCaption[] = "Duskwatch: timed action";

constexpr int kCountdownClientWidth = 260;
constexpr int kCountdownClientHeight = 106;
// Distance of the window from the right and bottom edges of the work area (the screen less
// the taskbar) of the monitor that holds the taskbar.
constexpr int kCountdownEdgeGap = 8;

// The action and its time: up to two lines.
constexpr LayoutRect kCountdownHeadline{10, 8, 240, 28};
// "Runs in 0:42" or the overdue notice.
constexpr LayoutRect kCountdownStatus{10, 40, 240, 14};
constexpr LayoutRect kCountdownProgress{10, 57, 240, 12};
constexpr LayoutRect kCountdownRunNow{10, 76, 70, 23};
constexpr LayoutRect kCountdownPostpone{86, 76, 92, 23};
constexpr LayoutRect kCountdownCancel{184, 76, 66, 23};

// Control ids (WM_COMMAND, GetDlgItem).
constexpr int kIdCountdownHeadline = 200;
constexpr int kIdCountdownStatus = 201;
constexpr int kIdCountdownProgress = 202;
constexpr int kIdRunNow = 203;
constexpr int kIdPostpone = 204;
constexpr int kIdCancel = 205;

// In tab order; "Postpone 10 min" is the default, so Enter never runs the action.
constexpr ControlEntry kCountdownControls[] = {
    {kIdCountdownHeadline, ControlKind::Text, "", nullptr, kCountdownHeadline, nullptr, false,
     false},
    {kIdCountdownStatus, ControlKind::Text, "", nullptr, kCountdownStatus, nullptr, false, false},
    {kIdCountdownProgress, ControlKind::ProgressBar, "", nullptr, kCountdownProgress, nullptr,
     false, false},
    {kIdRunNow, ControlKind::PushButton, "Run now", nullptr, kCountdownRunNow, nullptr, true,
     false},
    {kIdPostpone, ControlKind::DefaultPushButton, "Postpone 10 min", nullptr, kCountdownPostpone,
     nullptr, false, false},
    {kIdCancel, ControlKind::PushButton, "Cancel", nullptr, kCountdownCancel, nullptr, false,
     false},
};
