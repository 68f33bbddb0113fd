// Where the settings window goes, and how 96-DPI layout values grow on larger displays.
#pragma once

#include "resources/main_form_layout.h"

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint& other) const { return x == other.x && y == other.y; }
};

// Top-left corner of a window of outer size `windowWidth` x `windowHeight` at the bottom
// right of a `screenWidth` x `screenHeight` display: kPlacementRightGap from the right edge,
// `bottomGap` from the bottom edge.
ScreenPoint BottomRightPlacement(int screenWidth, int screenHeight, int windowWidth,
                                 int windowHeight, int bottomGap);

// Pixels per inch of the screen (LOGPIXELSY); 96 when the system cannot tell.
int ScreenDpi();

// A length designed at 96 DPI, for a display of `dpi` pixels per inch (rounded like MulDiv).
int ScaleForDpi(int length, int dpi);

// A layout rectangle scaled to `dpi`, moved by the parent's (unscaled) origin.
LayoutRect ScaleLayout(const LayoutRect& rect, int dpi, int originLeft = 0, int originTop = 0);
