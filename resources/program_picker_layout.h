// Layout and captions of the window of "A program ends…", at 96 pixels per inch; the window
// scales every value by the display's DPI.
#pragma once

#include "resources/control_layout.h"

constexpr char kPickerCaption[] = "Duskwatch: run action when a program ends";
constexpr char kPickerFilterCaption[] = "Filter:";
constexpr char kPickerRefreshCaption[] = "Refresh";
constexpr char kPickerWatchCaption[] = "Watch";
constexpr char kPickerCancelCaption[] = "Cancel";
// The list's columns and their widths.
constexpr char kPickerNameColumn[] = "Program";
constexpr char kPickerPidColumn[] = "PID";
constexpr char kPickerTitleColumn[] = "Window title";
constexpr int kPickerNameWidth = 130;
constexpr int kPickerPidWidth = 56;
constexpr int kPickerTitleWidth = 190;

constexpr int kPickerClientWidth = 400;
constexpr int kPickerClientHeight = 290;

constexpr LayoutRect kPickerFilterLabel{10, 12, 40, 14};
constexpr LayoutRect kPickerFilter{52, 8, 338, 21};
constexpr LayoutRect kPickerList{10, 36, 380, 210};
constexpr LayoutRect kPickerRefresh{10, 256, 75, 23};
constexpr LayoutRect kPickerWatch{234, 256, 75, 23};
constexpr LayoutRect kPickerCancel{315, 256, 75, 23};
