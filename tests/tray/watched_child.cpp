// A program for the tests to watch: a visible top-level window whose title is the command line.
// It ends when its window is closed, and after 60 seconds in any case, so that a failed test
// leaves nothing running.
#include <windows.h>

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "WatchedChild";
  if (!RegisterClassA(&windowClass)) return 1;
  HWND window = CreateWindowA("WatchedChild", commandLine, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              240, 120, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetTimer(window, kGiveUpTimer, 60 * 1000, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
