// The notification-area icon of the settings window: the record handed to the shell, its
// callback message, and adding and removing it.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

// The icon's callback message. WParam: the icon id (0); LParam: the mouse message.
constexpr UINT WM_TRAYNOTIFY = WM_USER + 119;

// The first version of the record, which every shell since Windows 95 understands.
#ifdef _WIN64
static_assert(NOTIFYICONDATAA_V1_SIZE == 104,
              "first-version NOTIFYICONDATAA is 104 bytes in Win64");
#else
static_assert(NOTIFYICONDATAA_V1_SIZE == 88, "first-version NOTIFYICONDATAA is 88 bytes in Win32");
#endif

// Whether a shell of this version has a notification area: GetVersion's low byte (the major
// version) is 4 or more.
bool ShellHasNotificationArea(DWORD getVersionResult);

class TrayIcon {
 public:
  TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  // Deletes the icon if RemoveFromTray has not, so that no icon outlives its owner.
  ~TrayIcon();

  // Adds the icon for `window` (id 0, callback WM_TRAYNOTIFY, tip "Duskwatch"), only where the
  // shell has a notification area.
  void AddToTray(HWND window, HICON icon);
  // Adds the icon once more after the shell restarted its taskbar, which forgets every icon.
  // Does nothing when the icon was never meant to be shown or has been removed.
  void AddAgainAfterTaskbarRestart();
  // Deletes the icon when it was added; call while the window still exists.
  void RemoveFromTray();
  // Shows `tip` (cut to 63 characters) over the icon; nothing is sent when it is already shown.
  void SetTip(const std::string& tip);

  const NOTIFYICONDATAA& Data() const { return data_; }

  // The message the shell broadcasts to top-level windows when its taskbar has been created.
  static UINT TaskbarCreatedMessage();

 private:
  void UpdateNotifyData(HWND window, HICON icon);

  NOTIFYICONDATAA data_{};
  bool added_ = false;
  bool wanted_ = false;
};
