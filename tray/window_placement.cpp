#include "tray/window_placement.h"

#include <windows.h>

#include <cstdint>

#include "tray/scoped_handles.h"

ScreenPoint BottomRightPlacement(int screenWidth, int screenHeight, int windowWidth,
                                 int windowHeight, int bottomGap) {
  return {screenWidth - windowWidth - kPlacementRightGap, screenHeight - windowHeight - bottomGap};
}

int ScreenDpi() {
  const WindowDC screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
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
