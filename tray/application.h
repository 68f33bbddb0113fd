// Duskwatch's application object: the hidden application window that owns the main window
// (so the program never gets a taskbar button), minimize and restore of the whole program,
// the message loop, and the one place where an error escaping an event handler is shown.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "tray/scoped_handles.h"

class Application {
 public:
  explicit Application(HINSTANCE instance);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HINSTANCE Instance() const { return instance_; }
  // The application window: top-level, never shown, owner of the main window.
  HWND Handle() const { return window_.Get(); }
  // The program's main icon, large and small.
  HICON Icon() const { return icon_; }
  HICON SmallIcon() const { return smallIcon_; }

  // Creates a window of the program: its class (registered here, with the program's icons,
  // the arrow cursor and the button-face background) runs `procedure`; the window is owned by
  // the application window, which keeps it off the taskbar; its client area is `clientWidth`
  // x `clientHeight`; `param` arrives with WM_NCCREATE. `owner`, when given, owns it instead
  // (a window of the program that it stays in front of). Null when the system refuses.
  HWND CreateOwnedWindow(const char* className, WNDPROC procedure, const char* caption, DWORD style,
                         DWORD exStyle, int clientWidth, int clientHeight, void* param,
                         HWND owner = nullptr) const;

  // The window whose closing ends the message loop. It starts in the creation state
  // (minimized, never shown) until the first Restore shows it.
  void SetMainWindow(HWND window) { mainWindow_ = window; }
  void SetOnMinimize(std::function<void()> handler) { onMinimize_ = std::move(handler); }
  void SetOnRestore(std::function<void()> handler) { onRestore_ = std::move(handler); }
  // A second window whose keys work as in a dialog (Tab, Enter for its default button, Esc),
  // as the main window's do; nullptr for none.
  void SetDialogWindow(HWND window) { dialogWindow_ = window; }

  // Hides the main window and raises on-minimize; nothing when already minimized.
  void Minimize();
  // Shows the main window (normal state) and raises on-restore; nothing unless minimized.
  void Restore();
  // Puts the last active visible, enabled window of the program in the foreground.
  void BringToFront();
  // Dispatches every waiting message and returns. A WM_QUIT met here ends the program's
  // loop as soon as control returns to it.
  void ProcessMessages();
  bool Minimized() const { return minimized_; }
  bool Terminated() const { return terminated_; }
  // Asks the message loop to end.
  void Terminate();

  // The message loop: minimizes the application first (the main window starts minimized),
  // then runs until Terminate. Returns the exit code.
  int Run();

  // Runs `handler`; an exception escaping it is shown in the standard error box, and the
  // program goes on. Every window procedure entry of the program goes through here.
  template <typename Handler>
  void Guard(Handler&& handler) noexcept {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowException(error.what());
    } catch (...) {
      ShowException("Unexpected error");
    }
  }

  // The standard error box: the message (with a closing full stop added, as the platform's
  // error box does), icon "error", caption "Duskwatch".
  void ShowException(const std::string& message) noexcept;

 private:
  bool Dispatch(MSG& message);
  // A class of the program's windows: its icons, the arrow cursor, the button-face background.
  void RegisterWindowClass(const char* className, WNDPROC procedure) const;

  HINSTANCE instance_;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  UniqueWindow window_;
  HWND mainWindow_ = nullptr;
  HWND dialogWindow_ = nullptr;
  bool minimized_ = false;
  bool everShown_ = false;
  bool terminated_ = false;
  std::function<void()> onMinimize_;
  std::function<void()> onRestore_;
};

// The error text as the standard error box shows it: a full stop is added unless the text
// already ends with one (or is empty).
std::string ErrorBoxText(const std::string& message);
