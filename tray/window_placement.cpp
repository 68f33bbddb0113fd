/*
 * Finds where the program's windows go and scales 96-DPI layout values. TaskbarMonitorWorkArea
 * takes the work area of the taskbar's monitor and trims the visible taskbar off it with
 * ClearOfTaskbar. MoveToBottomRight places a window in such an area through BottomRightPlacement.
 * ScreenDpi supplies the dpi that ScaleForDpi and ScaleLayout take.
 */
#include "tray/window_placement.h"

#include <cstdint>

#include "tray/scoped_handles.h"

ScreenPoint BottomRightPlacement(const ScreenArea& area, int windowWidth, int windowHeight,
                                 int rightGap, int bottomGap) {
  // An area with right 1920 and bottom 1040, a 300x200 window and gaps of 10 give (1610, 830).
  return {area.right - windowWidth - rightGap, area.bottom - windowHeight - bottomGap};
}

ScreenArea ClearOfTaskbar(const ScreenArea& workArea, const ScreenArea& taskbar) {
  ScreenArea area = workArea;
  // Strict comparisons follow the exclusive right and bottom edges: a bar whose top equals
  // area.bottom does not overlap.
  const bool overlaps = taskbar.left < area.right && taskbar.right > area.left &&
                        taskbar.top < area.bottom && taskbar.bottom > area.top;
  if (!overlaps) return area;
  const bool wholeWidth = taskbar.left <= area.left && taskbar.right >= area.right;
  const bool wholeHeight = taskbar.top <= area.top && taskbar.bottom >= area.bottom;
  // Example: area 0,0,1920,1080 and bar 0,1040,1920,1080 span the whole width, and top 1040 > 0,
  // so bottom becomes 1040. A bar that spans both directions, or neither, leaves the area as it
  // is.
  if (wholeWidth && !wholeHeight) {
    if (taskbar.top > area.top) {
      area.bottom = taskbar.top;
    } else {
      area.top = taskbar.bottom;
    }
  } else if (wholeHeight && !wholeWidth) {
    if (taskbar.left > area.left) {
      area.right = taskbar.left;
    } else {
      area.left = taskbar.right;
    }
  }
  return area;
}

ScreenArea PrimaryScreenArea() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

ScreenArea TaskbarMonitorWorkArea() {
  // The taskbar may sit on any side of any monitor; the window belongs beside it, where the
  // notification icon is, and clear of it.
  const HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
  const POINT origin{0, 0};
  // The primary monitor holds (0,0), so both branches fall back to it.
  const HMONITOR monitor = taskbar ? MonitorFromWindow(taskbar, MONITOR_DEFAULTTOPRIMARY)
                                   : MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // The whole primary screen is used when the monitor's information cannot be read.
  ScreenArea work = PrimaryScreenArea();
  if (monitor && GetMonitorInfoA(monitor, &info)) {
    work = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  }
  // Not every shell takes its taskbar out of the work area: cut it
  // off here as well.
  RECT bar{};
  if (taskbar && IsWindowVisible(taskbar) && GetWindowRect(taskbar, &bar)) {
    work = ClearOfTaskbar(work, {bar.left, bar.top, bar.right, bar.bottom});
  }
  return work;
}

void MoveToBottomRight(HWND window, const ScreenArea& area, int rightGap, int bottomGap,
                       HWND insertAfter) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const ScreenPoint at = BottomRightPlacement(area, outer.right - outer.left,
                                              outer.bottom - outer.top, rightGap, bottomGap);
  SetWindowPos(window, insertAfter, at.x, at.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | (insertAfter ? 0 : SWP_NOZORDER));
}

int ScreenDpi() {
  const WindowDC screen(nullptr);
  // 96 when no screen DC is obtained or it reports a non-positive value.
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
  // The origin is added before scaling, so a control's position is scaled as one value; width and
  // height round separately.
  return {ScaleForDpi(originLeft + rect.left, dpi), ScaleForDpi(originTop + rect.top, dpi),
          ScaleForDpi(rect.width, dpi), ScaleForDpi(rect.height, dpi)};
}
