// Layout and captions of the countdown window that warns before a timed action, at 96 pixels
// per inch; the window scales every value by the display's DPI.
#pragma once

#include "resources/main_form_layout.h"

constexpr char kCountdownCaption[] = "Duskwatch: timed action";
constexpr char kCountdownRunNowCaption[] = "Run now";
constexpr char kCountdownPostponeCaption[] = "Postpone 10 min";
constexpr char kCountdownCancelCaption[] = "Cancel";

constexpr int kCountdownClientWidth = 260;
constexpr int kCountdownClientHeight = 106;

// The action and its time: up to two lines.
constexpr LayoutRect kCountdownHeadline{10, 8, 240, 28};
// "Runs in 0:42" or the overdue notice.
constexpr LayoutRect kCountdownStatus{10, 40, 240, 14};
constexpr LayoutRect kCountdownProgress{10, 57, 240, 12};
constexpr LayoutRect kCountdownRunNow{10, 76, 70, 23};
constexpr LayoutRect kCountdownPostpone{86, 76, 92, 23};
constexpr LayoutRect kCountdownCancel{184, 76, 66, 23};
