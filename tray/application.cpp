#include "tray/application.h"

#include "resources/resource_ids.h"

namespace {

constexpr char kApplicationWindowClass[] = "DuskwatchApplication";

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HICON LoadMainIcon(HINSTANCE instance, int size) {
  HICON icon = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(IDI_MAIN), IMAGE_ICON, size, size, LR_SHARED));
  return icon ? icon : LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
  if (message.empty() || message.back() == '.') return message;
  return message + ".";
}

Application::Application(HINSTANCE instance)
    : instance_(instance),
      icon_(LoadMainIcon(instance, GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadMainIcon(instance, GetSystemMetrics(SM_CXSMICON))) {
  RegisterWindowClass(kApplicationWindowClass, ApplicationWindowProc);
  // A zero-size popup that is never shown: owning the main window keeps that window off the
  // taskbar, and as it is itself never visible it carries no button either.
  window_.Reset(CreateWindowExA(0, kApplicationWindowClass, "Duskwatch",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                                nullptr, nullptr, instance, nullptr));
}

HWND Application::CreateOwnedWindow(const char* className, WNDPROC procedure, const char* caption,
                                    DWORD style, DWORD exStyle, int clientWidth, int clientHeight,
                                    void* param, HWND owner) const {
  RegisterWindowClass(className, procedure);
  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  return CreateWindowExA(exStyle, className, caption, style, 0, 0, outer.right - outer.left,
                         outer.bottom - outer.top, owner ? owner : window_.Get(), nullptr,
                         instance_, param);
}

void Application::RegisterWindowClass(const char* className, WNDPROC procedure) const {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance_;
  windowClass.hIcon = icon_;
  windowClass.hIconSm = smallIcon_;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  RegisterClassExA(&windowClass);
}

void Application::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  if (mainWindow_) ShowWindow(mainWindow_, SW_HIDE);
  if (onMinimize_) onMinimize_();
}

void Application::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (mainWindow_) {
    // The first showing leaves the creation state for the normal one; later ones show the
    // window where the program last put it.
    ShowWindow(mainWindow_, everShown_ ? SW_SHOW : SW_SHOWNORMAL);
    everShown_ = true;
  }
  if (onRestore_) onRestore_();
}

void Application::BringToFront() {
  HWND target = GetLastActivePopup(window_.Get());
  if (!target || target == window_.Get() || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
    target = mainWindow_;
  }
  if (target && IsWindowVisible(target)) SetForegroundWindow(target);
}

bool Application::Dispatch(MSG& message) {
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  // Tab, arrow keys and mnemonics move between the main window's controls as in a dialog.
  if (mainWindow_ && IsDialogMessageA(mainWindow_, &message)) return true;
  if (dialogWindow_ && IsDialogMessageA(dialogWindow_, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

void Application::ProcessMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!Dispatch(message)) {
      // Leave the quit request for the loop in Run.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
  }
}

void Application::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

int Application::Run() {
  Guard([this] { Minimize(); });
  MSG message;
  for (;;) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  terminated_ = true;
  return 0;
}

void Application::ShowException(const std::string& message) noexcept {
  // Owned by a window of ours (the main window when it is on screen) so that the box gets no
  // taskbar button; MB_SETFOREGROUND because a tray program is rarely the foreground one.
  HWND owner = mainWindow_ && IsWindowVisible(mainWindow_) ? mainWindow_ : window_.Get();
  MessageBoxA(owner, ErrorBoxText(message).c_str(), "Duskwatch",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
