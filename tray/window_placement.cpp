#include "tray/window_placement.h"

#include <windows.h>

#include <cstdint>

ScreenPoint BottomRightPlacement(int screenWidth, int screenHeight, int windowWidth,
                                 int windowHeight, int bottomGap) {
  return {screenWidth - windowWidth - kPlacementRightGap, screenHeight - windowHeight - bottomGap};
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int ScaleForDpi(int length, int dpi) {
  // MulDiv's rounding: half away from zero.
  const int64_t product = static_cast<int64_t>(length) * dpi;
  const int64_t half = 48;
  return static_cast<int>(product >= 0 ? (product + half) / 96 : (product - half) / 96);
}

LayoutRect ScaleLayout(const LayoutRect& rect, int dpi, int originLeft, int originTop) {
  return {ScaleForDpi(originLeft + rect.left, dpi), ScaleForDpi(originTop + rect.top, dpi),
          ScaleForDpi(rect.width, dpi), ScaleForDpi(rect.height, dpi)};
}
