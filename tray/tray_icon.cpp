#include "tray/tray_icon.h"

#include <cstring>
#include <string>

namespace {

constexpr char kTrayTip[] = "Duskwatch";
// The first version of the record holds 64 characters with the terminating NUL.
constexpr size_t kTipSize = 64;
static_assert(sizeof kTrayTip <= kTipSize, "the tip fits the first version of the record");
// The first version is what every shell32 accepts, Windows 2000's as well as today's.
static_assert(NOTIFYICONDATAA_V1_SIZE == (sizeof(void*) == 8 ? 104 : 88),
              "NOTIFYICONDATAA in its first version");

}  // namespace

bool ShellHasNotificationArea(DWORD getVersionResult) { return (getVersionResult & 0xFF) > 3; }

TrayIcon::~TrayIcon() { RemoveFromTray(); }

void TrayIcon::UpdateNotifyData(HWND window, HICON icon) {
  data_ = NOTIFYICONDATAA{};
  data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data_.hWnd = window;
  data_.uID = 0;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = WM_TRAYNOTIFY;
  data_.hIcon = icon;
  std::memcpy(data_.szTip, kTrayTip, sizeof kTrayTip);
}

void TrayIcon::AddToTray(HWND window, HICON icon) {
  if (!ShellHasNotificationArea(GetVersion())) return;
  UpdateNotifyData(window, icon);
  wanted_ = true;
  added_ = Shell_NotifyIconA(NIM_ADD, &data_) != FALSE;
}

void TrayIcon::AddAgainAfterTaskbarRestart() {
  if (!wanted_) return;
  if (Shell_NotifyIconA(NIM_ADD, &data_)) added_ = true;
}

void TrayIcon::RemoveFromTray() {
  if (added_ && wanted_) Shell_NotifyIconA(NIM_DELETE, &data_);
  wanted_ = false;
}

void TrayIcon::SetTip(const std::string& tip) {
  const std::string shown = tip.substr(0, kTipSize - 1);
  if (!wanted_ || shown == data_.szTip) return;
  std::memcpy(data_.szTip, shown.c_str(), shown.size() + 1);
  // The record keeps the new tip, so that an add after a taskbar restart shows it too.
  NOTIFYICONDATAA change = data_;
  change.uFlags = NIF_TIP;
  if (added_) Shell_NotifyIconA(NIM_MODIFY, &change);
}

UINT TrayIcon::TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}
