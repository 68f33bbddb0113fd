// The start-up baseline for tests/bench/bench: the least a Win32 GUI program does.
// It registers a window class, creates a window, destroys it and ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "BaselineWindow";
  if (RegisterClassA(&windowClass) == 0) return 1;
  HWND window = CreateWindowExA(0, "BaselineWindow", "Baseline", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                100, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  DestroyWindow(window);
  return 0;
}
