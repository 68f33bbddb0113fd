// The report-style lists of the tray's windows (the running programs, the schedule's entries):
// their columns, their cells and their look.
#pragma once

#include <windows.h>

#include <string>

// Adds column `index` with `caption`, `width` pixels wide.
void AddListColumn(HWND list, int index, const char* caption, int width);
// Sets the text of `column` in `row` (column 0 is the item's own text, set when it is added).
void SetListCell(HWND list, int row, int column, const std::string& text);
// Gives `list` the look of the system's own lists (Explorer's, with its selection) where the
// system has visual styles; Windows 2000 keeps the classic list.
void UseSystemListLook(HWND list);
