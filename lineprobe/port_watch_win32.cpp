// Waiting for a port on Windows. The system tells a window when a COM port arrives
// (WM_DEVICECHANGE with DBT_DEVICEARRIVAL): the arrival of a COM port device interface to a
// window that registered for that interface class, and, from the Ports class, the arrival of
// a port by its name to every top-level window. So while it waits the watch keeps a hidden
// top-level window of its own and wakes at an arrival, asleep in between. Nothing tells when
// another program closes a port, and some drivers announce nothing: the watch also tries
// again every kPortRetryMs.
#include "lineprobe/port_watch_win32.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <memory>
#include <string>

#include "lineprobe/port_watch.h"

namespace {

// GUID_DEVINTERFACE_COMPORT of <ntddser.h>, written out so that no GUID definitions have to
// be instantiated for one constant.
constexpr GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// Posted by the window procedure to its own queue when a port has arrived, so that the wait
// that pumps the queue sees it.
constexpr UINT kPortArrived = WM_APP + 1;

LRESULT CALLBACK PortWatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (wParam == DBT_DEVICEARRIVAL && header &&
        (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE ||
         header->dbch_devicetype == DBT_DEVTYP_PORT)) {
      PostMessageA(window, kPortArrived, 0, 0);
    }
    return TRUE;  // no objection to any change
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct NotificationUnregisterer {
  void operator()(HDEVNOTIFY notification) const { UnregisterDeviceNotification(notification); }
};
using UniqueDeviceNotification =
    std::unique_ptr<std::remove_pointer_t<HDEVNOTIFY>, NotificationUnregisterer>;

class DeviceArrivalPortWatch final : public PortWatch {
 public:
  void Watch(const std::string& /*port*/) override {
    if (!window_) Listen();
    // An arrival told before this attempt is one the attempt sees for itself. (Peeking also
    // hands the window the changes sent to it meanwhile.)
    MSG message;
    while (window_ &&
           PeekMessageA(&message, window_.get(), kPortArrived, kPortArrived, PM_REMOVE)) {
    }
  }

  void WaitForChange(const CancelSignal& stop, int timeoutMs) override {
    HANDLE stopHandle = reinterpret_cast<HANDLE>(stop.WaitHandle());
    const DWORD wait = static_cast<DWORD>(std::min(timeoutMs, kPortRetryMs));
    if (!window_) {
      WaitForSingleObject(stopHandle, wait);
      return;
    }
    const DWORD start = GetTickCount();
    for (;;) {
      // The window's messages are handled here, on the thread that made it: the system's
      // WM_DEVICECHANGE reaches the window procedure inside PeekMessageA.
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == kPortArrived) return;
        DispatchMessageA(&message);
      }
      const DWORD waited = GetTickCount() - start;
      if (waited >= wait) return;
      if (MsgWaitForMultipleObjects(1, &stopHandle, FALSE, wait - waited, QS_ALLINPUT) !=
          WAIT_OBJECT_0 + 1) {
        return;  // stopped, time up, or the wait failed: the caller tries the port again
      }
    }
  }

  // Windows tells no one which program has a COM port open.
  std::string Holders(const std::string& /*port*/) const override { return {}; }

  bool HeldElsewhere(const EComPort& error) const override {
    return error.HasWinCode() && std::string(error.what()).rfind(kErrOpen, 0) == 0 &&
           (error.WinCode() == ERROR_ACCESS_DENIED || error.WinCode() == ERROR_SHARING_VIOLATION);
  }

  bool Curable(const EComPort& error) const override {
    if (!error.HasWinCode() || std::string(error.what()).rfind(kErrOpen, 0) != 0) return false;
    switch (error.WinCode()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_ACCESS_DENIED:  // a COM port another program has open
      case ERROR_SHARING_VIOLATION:
        return true;
      default:
        return false;
    }
  }

 private:
  // Makes the hidden window and registers it for the COM port interface. Without a window the
  // watch still tries again every kPortRetryMs.
  void Listen() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PortWatchWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kPortWatchWindowClass;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    // Top-level and never shown: a message-only window would miss the ports' broadcast.
    window_.reset(CreateWindowExA(0, kPortWatchWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr));
    if (!window_) return;
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kComPortInterface;
    // Drivers that register no such interface are still heard of through the broadcast.
    notification_.reset(
        RegisterDeviceNotificationA(window_.get(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
  }

  // The window is declared first, so that the registration goes first, while the window
  // still exists.
  UniqueWindow window_;
  UniqueDeviceNotification notification_;
};

}  // namespace

std::unique_ptr<PortWatch> MakePortWatch() { return std::make_unique<DeviceArrivalPortWatch>(); }
