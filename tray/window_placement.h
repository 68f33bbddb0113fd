// Where the program's windows go, and how 96-DPI layout values grow on larger displays.
#pragma once

#include <windows.h>

#include "resources/control_layout.h"

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint& other) const { return x == other.x && y == other.y; }
};

// A rectangle of the screen: left and top inclusive, right and bottom exclusive.
struct ScreenArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Top-left corner of a window of outer size `windowWidth` x `windowHeight` at the bottom
// right of `area`: `rightGap` from its right edge, `bottomGap` from its bottom edge.
ScreenPoint BottomRightPlacement(const ScreenArea& area, int windowWidth, int windowHeight,
                                 int rightGap, int bottomGap);

// `workArea` less the part a taskbar at `taskbar` covers: a bar along the whole width cuts
// off the top or bottom, one along the whole height the left or right side. A taskbar that
// does not overlap the area (another monitor's, or a hidden one) changes nothing.
ScreenArea ClearOfTaskbar(const ScreenArea& workArea, const ScreenArea& taskbar);

// The primary display as a whole, taskbar included (SM_CXSCREEN x SM_CYSCREEN).
ScreenArea PrimaryScreenArea();
// The work area (the display less the taskbar and other desktop bars) of the monitor that
// holds the taskbar; of the primary monitor when there is no taskbar.
ScreenArea TaskbarMonitorWorkArea();

// Moves `window` (keeping its size) to BottomRightPlacement in `area`, without activating it;
// `insertAfter` is the new place in the z-order, or nullptr to keep it.
void MoveToBottomRight(HWND window, const ScreenArea& area, int rightGap, int bottomGap,
                       HWND insertAfter = nullptr);

// Pixels per inch of the screen (LOGPIXELSY); 96 when the system cannot tell.
int ScreenDpi();

// A length designed at 96 DPI, for a display of `dpi` pixels per inch (rounded like MulDiv).
int ScaleForDpi(int length, int dpi);

// A layout rectangle scaled to `dpi`, moved by the parent's (unscaled) origin.
LayoutRect ScaleLayout(const LayoutRect& rect, int dpi, int originLeft = 0, int originTop = 0);
