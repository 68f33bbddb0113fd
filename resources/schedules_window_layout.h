// Layout and captions of the "Schedules…" window (the list of schedule entries) and of its
// entry editor, at 96 pixels per inch; the windows scale every value by the display's DPI.
#pragma once

#include "resources/control_layout.h"

// ---- The list of entries -------------------------------------------------------------------

constexpr char kSchedulesCaption[] = "Duskwatch: schedules";

// The list spans 8 + 524 + 8 = 540, filling the width with an 8-pixel margin on each side.
constexpr int kSchedulesClientWidth = 540;
constexpr int kSchedulesClientHeight = 240;

// The list ends at 200 and the buttons start at 209. The buttons end at 232, leaving 8 pixels to
// the bottom edge at 240.
constexpr LayoutRect kScheduleList{8, 8, 524, 192};
// The left buttons sit 81 apart (8, 89, 170, 251), which leaves 6 pixels between 75-pixel buttons.
constexpr LayoutRect kScheduleAddButton{8, 209, 75, 23};
constexpr LayoutRect kScheduleEditButton{89, 209, 75, 23};
constexpr LayoutRect kScheduleRemoveButton{170, 209, 75, 23};
constexpr LayoutRect kScheduleSwitchButton{251, 209, 75, 23};
// 457 + 75 = 532, so Close lines up with the list's right edge.
constexpr LayoutRect kSchedulesCloseButton{457, 209, 75, 23};

// The list's columns, left to right, and their widths.
struct ScheduleColumn {
  // Points at a string literal, so the table can stay constexpr.
  const char* caption;
  int width;
};
// The widths add up to 520, four pixels less than the list's 524.
constexpr ScheduleColumn kScheduleColumns[] = {
    {"Time", 80}, {"Days", 110}, {"Action", 100}, {"Warning", 70}, {"State", 160},
};

// Control ids (WM_COMMAND, WM_NOTIFY, GetDlgItem).
constexpr int kIdScheduleList = 300;
// The ids follow kIdScheduleList consecutively, from 301 to 305.
constexpr int kIdScheduleAdd = 301;
constexpr int kIdScheduleEdit = 302;
constexpr int kIdScheduleRemove = 303;
constexpr int kIdScheduleSwitch = 304;
constexpr int kIdSchedulesClose = 305;

// In tab order. "Edit" is the default button: Enter edits the selected entry; Esc closes.
constexpr ControlEntry kSchedulesControls[] = {
    {kIdScheduleList, ControlKind::ListView, "", nullptr, kScheduleList, nullptr, true, false},
    {kIdScheduleAdd, ControlKind::PushButton, "&Add...", nullptr, kScheduleAddButton, nullptr, true,
     false},
    {kIdScheduleEdit, ControlKind::DefaultPushButton, "&Edit...", nullptr, kScheduleEditButton,
     nullptr, false, false},
    {kIdScheduleRemove, ControlKind::PushButton, "&Remove", nullptr, kScheduleRemoveButton, nullptr,
     false, false},
    {kIdScheduleSwitch, ControlKind::PushButton, "&On/Off", nullptr, kScheduleSwitchButton, nullptr,
     false, false},
    {kIdSchedulesClose, ControlKind::PushButton, "Close", nullptr, kSchedulesCloseButton, nullptr,
     false, false},
};

// ---- The entry editor ------------------------------------------------------------------------

constexpr char kScheduleEditorCaption[] = "Duskwatch: schedule entry";

// Every control's right edge stays within 300, with the widest reaching 295 (the force box).
constexpr int kScheduleEditorClientWidth = 300;
constexpr int kScheduleEditorClientHeight = 226;

// Each field label sits 4 pixels below its field's top so that their centres line up. For example,
// the label's 12 + 14/2 = 19 matches the picker's 8 + 21/2 ≈ 18.5.
constexpr LayoutRect kEditorTimeLabel{10, 12, 110, 14};
constexpr LayoutRect kEditorTimePicker{120, 8, 100, 21};
// The day boxes start below this label at 54, not beside it, because seven boxes need the full
// width.
constexpr LayoutRect kEditorDaysLabel{10, 38, 110, 14};
// The first day's check box; the others follow to its right, kEditorDayStep apart.
constexpr int kEditorDayStep = 40;
// A constexpr function, so the constexpr editor table can call it. The table uses indexes 0 to 6,
// giving lefts 10 to 250, and the last box ends at 290.
constexpr LayoutRect kEditorDayBox(int index) { return {10 + index * kEditorDayStep, 54, 40, 17}; }
constexpr LayoutRect kEditorActionLabel{10, 86, 110, 14};
// 82 + 160 = 242, past the 226 client height. Only the open list reaches that far, and it also
// covers the force box at 107 while open.
constexpr LayoutRect kEditorActionList{120, 82, 120, 160};
constexpr LayoutRect kEditorForceBox{120, 107, 175, 17};
constexpr LayoutRect kEditorWarningLabel{10, 134, 110, 14};
constexpr LayoutRect kEditorWarningField{120, 130, 60, 21};
// 10 + 280 = 290 keeps the same 10-pixel right margin as the day boxes and Cancel.
constexpr LayoutRect kEditorWakeBox{10, 160, 280, 17};
// OK and Cancel are 6 apart, and Cancel ends at 290. Their bottom is at 217, 9 above the client
// edge.
constexpr LayoutRect kEditorOkButton{134, 194, 75, 23};
constexpr LayoutRect kEditorCancelButton{215, 194, 75, 23};

constexpr int kIdEditorTimeLabel = 320;
constexpr int kIdEditorTime = 321;
constexpr int kIdEditorDaysLabel = 322;
// The seven days take 323 to 329, so kIdEditorActionLabel at 330 follows without overlap.
constexpr int kIdEditorFirstDay = 323;  // Monday; Sunday is kIdEditorFirstDay + 6
constexpr int kIdEditorActionLabel = 330;
constexpr int kIdEditorAction = 331;
constexpr int kIdEditorForce = 332;
constexpr int kIdEditorWarningLabel = 333;
constexpr int kIdEditorWarning = 334;
constexpr int kIdEditorWake = 335;
constexpr int kIdEditorOk = 1;      // IDOK, which Enter presses
constexpr int kIdEditorCancel = 2;  // IDCANCEL, which Esc presses

// In tab order; each caption's mnemonic leads to the field after it.
constexpr ControlEntry kScheduleEditorControls[] = {
    {kIdEditorTimeLabel, ControlKind::FieldLabel, "&Time:", nullptr, kEditorTimeLabel, nullptr,
     false, false},
    {kIdEditorTime, ControlKind::TimePicker, "", nullptr, kEditorTimePicker, nullptr, true, false},
    {kIdEditorDaysLabel, ControlKind::FieldLabel, "&Days:", nullptr, kEditorDaysLabel, nullptr,
     false, false},
    {kIdEditorFirstDay + 0, ControlKind::CheckBox, "Mon", nullptr, kEditorDayBox(0), nullptr, true,
     false},
    {kIdEditorFirstDay + 1, ControlKind::CheckBox, "Tue", nullptr, kEditorDayBox(1), nullptr, true,
     false},
    {kIdEditorFirstDay + 2, ControlKind::CheckBox, "Wed", nullptr, kEditorDayBox(2), nullptr, true,
     false},
    {kIdEditorFirstDay + 3, ControlKind::CheckBox, "Thu", nullptr, kEditorDayBox(3), nullptr, true,
     false},
    {kIdEditorFirstDay + 4, ControlKind::CheckBox, "Fri", nullptr, kEditorDayBox(4), nullptr, true,
     false},
    {kIdEditorFirstDay + 5, ControlKind::CheckBox, "Sat", nullptr, kEditorDayBox(5), nullptr, true,
     false},
    {kIdEditorFirstDay + 6, ControlKind::CheckBox, "Sun", nullptr, kEditorDayBox(6), nullptr, true,
     false},
    {kIdEditorActionLabel, ControlKind::FieldLabel, "&Action:", nullptr, kEditorActionLabel,
     nullptr, false, false},
    {kIdEditorAction, ControlKind::DropDownList, "", nullptr, kEditorActionList, nullptr, true,
     false},
    {kIdEditorForce, ControlKind::CheckBox, "&Force processes to terminate", nullptr,
     kEditorForceBox, nullptr, true, false},
    {kIdEditorWarningLabel, ControlKind::FieldLabel, "&Warning (seconds):", nullptr,
     kEditorWarningLabel, nullptr, false, false},
    {kIdEditorWarning, ControlKind::NumberEdit, "", nullptr, kEditorWarningField, nullptr, true,
     false},
    {kIdEditorWake, ControlKind::CheckBox, "Wa&ke the PC to run it", nullptr, kEditorWakeBox,
     nullptr, true, false},
    {kIdEditorOk, ControlKind::DefaultPushButton, "OK", nullptr, kEditorOkButton, nullptr, true,
     false},
    {kIdEditorCancel, ControlKind::PushButton, "Cancel", nullptr, kEditorCancelButton, nullptr,
     false, false},
};
