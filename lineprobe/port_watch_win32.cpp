// Waiting for a port on Windows. The system tells a window when a COM port arrives
// (WM_DEVICECHANGE with DBT_DEVICEARRIVAL): the arrival of a COM port device interface to a
// window that registered for that interface class, and, from the Ports class, the arrival of
// a port by its name to every top-level window. So the watch keeps a hidden top-level window
// of its own, on a thread of its own that does nothing but handle the window's messages, and
// the wait sleeps until that thread tells of an arrival. Nothing tells when another program
// closes a port, and some drivers announce nothing: the wait also ends every kPortRetryMs.
#include "lineprobe/port_watch_win32.h"

#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <memory>
#include <string>

#include "lineprobe/port_watch.h"
#include "lineprobe/unique_handle_win32.h"

namespace {

// GUID_DEVINTERFACE_COMPORT of <ntddser.h>, written out so that no GUID definitions have to
// be instantiated for one constant.
constexpr GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

// Posted by the watch to the window when it is done with it.
constexpr UINT kStopWatching = WM_APP + 1;

LRESULT CALLBACK PortWatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // The watch's event, set here and not later from the queue: once the sender has its
    // answer the arrival is told, so that an attempt that starts after it (and resets the
    // event) is not woken by it.
    const HANDLE arrived = reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (wParam == DBT_DEVICEARRIVAL && header && arrived &&
        (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE ||
         header->dbch_devicetype == DBT_DEVTYP_PORT)) {
      SetEvent(arrived);
    }
    return TRUE;  // no objection to any change
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct NotificationUnregisterer {
  void operator()(HDEVNOTIFY notification) const { UnregisterDeviceNotification(notification); }
};
using UniqueDeviceNotification =
    std::unique_ptr<std::remove_pointer_t<HDEVNOTIFY>, NotificationUnregisterer>;

class DeviceArrivalPortWatch final : public PortWatch {
 public:
  DeviceArrivalPortWatch() = default;
  DeviceArrivalPortWatch(const DeviceArrivalPortWatch&) = delete;
  DeviceArrivalPortWatch& operator=(const DeviceArrivalPortWatch&) = delete;

  ~DeviceArrivalPortWatch() override {
    if (!thread_) return;
    if (window_) PostMessageA(window_, kStopWatching, 0, 0);
    WaitForSingleObject(thread_.Get(), INFINITE);
  }

  void Watch(const std::string& /*port*/) override {
    if (!thread_ && !Start()) return;
    // An arrival told before this attempt is one the attempt sees for itself.
    ResetEvent(arrived_.Get());
  }

  // Every arrival of a COM port is heard of, whatever its name.
  void WatchForNewPorts() override { Watch({}); }

  void WaitForChange(const CancelSignal& stop, int timeoutMs) override {
    const DWORD wait = static_cast<DWORD>(std::min(timeoutMs, kPortRetryMs));
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(stop.WaitHandle()), arrived_.Get()};
    WaitForMultipleObjects(window_ ? 2 : 1, handles, FALSE, wait);
  }

  // Windows tells no one which program has a COM port open.
  std::string Holders(const std::string& /*port*/) const override { return {}; }

  bool HeldElsewhere(const PortError& error) const override {
    return error.HasOsError() && std::string(error.what()).rfind(kErrOpen, 0) == 0 &&
           (error.OsError() == ERROR_ACCESS_DENIED || error.OsError() == ERROR_SHARING_VIOLATION);
  }

  bool Curable(const PortError& error) const override {
    if (!error.HasOsError() || std::string(error.what()).rfind(kErrOpen, 0) != 0) return false;
    switch (error.OsError()) {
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
  // Starts the window's thread and waits until the window is there. Returns false when there
  // is none: the watch then only retries.
  bool Start() {
    arrived_ = UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ready_ = UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!arrived_ || !ready_) return false;
    thread_ = UniqueHandle(CreateThread(nullptr, 0, RunWindow, this, 0, nullptr));
    if (!thread_) return false;
    // The thread sets window_ and then `ready_`, or ends without a window; it only makes the
    // window, so neither takes long.
    HANDLE readyOrEnded[2] = {ready_.Get(), thread_.Get()};
    WaitForMultipleObjects(2, readyOrEnded, FALSE, INFINITE);
    return window_ != nullptr;
  }

  // The window's thread: makes the hidden window, registers it for the COM port interface,
  // and handles its messages until the watch is done with it.
  static DWORD WINAPI RunWindow(void* self) {
    auto& watch = *static_cast<DeviceArrivalPortWatch*>(self);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PortWatchWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kPortWatchWindowClass;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return 1;
    }
    // Top-level and never shown: a message-only window would miss the ports' broadcast.
    HWND window = CreateWindowExA(0, kPortWatchWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window) return 1;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(watch.arrived_.Get()));
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kComPortInterface;
    // Drivers that register no such interface are still heard of through the broadcast.
    UniqueDeviceNotification notification(
        RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE));
    watch.window_ = window;
    SetEvent(watch.ready_.Get());

    // The watch outlives this loop: its destructor waits for the thread to end.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != kStopWatching) {
      DispatchMessageA(&message);
    }
    notification.reset();
    DestroyWindow(window);
    return 0;
  }

  UniqueHandle arrived_;   // set by the window procedure at an arrival, reset before each attempt
  UniqueHandle ready_;     // set by the window's thread once the window is there
  HWND window_ = nullptr;  // made, used and destroyed by the window's thread
  UniqueHandle thread_;
};

}  // namespace

std::unique_ptr<PortWatch> MakePortWatch() { return std::make_unique<DeviceArrivalPortWatch>(); }
