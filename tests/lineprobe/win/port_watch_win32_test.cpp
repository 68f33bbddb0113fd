// The Windows port watch of --wait: the device change messages the system sends to its
// window, sent here from another thread as the system would, wake the wait when a port has
// arrived; anything else leaves the wait to its retry. (Wine tells of no COM port arrivals,
// so the end-to-end tests see only the retry.)
#include "lineprobe/port_watch_win32.h"

#include <windows.h>

#include <dbt.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "lineprobe/cancel_event_win32.h"
#include "lineprobe/port_watch.h"
#include "lineprobe/unique_handle_win32.h"

namespace {

// A WM_DEVICECHANGE sent to the watch's window `delayMs` after Start, from a thread of its own.
class DeviceChangeLater {
 public:
  DeviceChangeLater(WPARAM event, DWORD deviceType) : event_(event) {
    std::memset(&data_, 0, sizeof data_);
    switch (deviceType) {
      case DBT_DEVTYP_DEVICEINTERFACE:
        data_.deviceInterface.dbcc_size = sizeof data_.deviceInterface;
        PutName(&data_, offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name),
                "\\\\?\\USB#VID_0403&PID_6001#A50285BI#{86e0d1e0-8089-11d0-9ce4-08003e301f73}");
        break;
      case DBT_DEVTYP_PORT:
        data_.port.dbcp_size = sizeof data_.port;
        PutName(&data_, offsetof(DEV_BROADCAST_PORT_A, dbcp_name), "COM5");
        break;
      default:
        data_.volume.dbcv_size = sizeof data_.volume;
        data_.volume.dbcv_unitmask = 1u << ('E' - 'A');
        break;
    }
    data_.header.dbch_devicetype = deviceType;
  }

  void Start(DWORD delayMs) {
    delayMs_ = delayMs;
    thread_ = UniqueHandle(CreateThread(nullptr, 0, Send, this, 0, nullptr));
    ASSERT_TRUE(thread_);
  }

  // Waits for the sending thread; true when it found the window and the window took the
  // message within 5 s.
  bool Delivered() {
    WaitForSingleObject(thread_.Get(), INFINITE);
    return delivered_;
  }

 private:
  static DWORD WINAPI Send(void* self) {
    auto& change = *static_cast<DeviceChangeLater*>(self);
    Sleep(change.delayMs_);
    HWND window = FindWindowA(kPortWatchWindowClass, nullptr);
    DWORD_PTR result = 0;
    change.delivered_ = window && SendMessageTimeoutA(window, WM_DEVICECHANGE, change.event_,
                                                      reinterpret_cast<LPARAM>(&change.data_),
                                                      SMTO_NORMAL, 5000, &result);
    return 0;
  }

  // The name runs on past the one character its structure declares, into the room after it:
  // written through the whole message's bytes.
  static void PutName(void* message, size_t offset, const char* name) {
    std::memcpy(static_cast<char*>(message) + offset, name, std::strlen(name) + 1);
  }

  WPARAM event_;
  union {
    DEV_BROADCAST_HDR header;
    struct {
      DEV_BROADCAST_DEVICEINTERFACE_A deviceInterface;
      char nameRoom[MAX_PATH];
    };
    struct {
      DEV_BROADCAST_PORT_A port;
      char portNameRoom[16];
    };
    DEV_BROADCAST_VOLUME volume;
  } data_;
  DWORD delayMs_ = 0;
  bool delivered_ = false;
  UniqueHandle thread_;
};

DWORD MsSince(DWORD start) { return GetTickCount() - start; }

// A wait that ends at its retry ends no sooner than this; one that something ended at once
// ends before it, with room for a busy machine in between.
constexpr DWORD kBeforeTheRetryMs = kPortRetryMs - 50;

TEST(PortWatchWindow, ArrivalOfAPortWakesTheWaitAndOtherChangesDoNot) {
  const struct {
    const char* what;
    WPARAM event;
    DWORD deviceType;
    bool wakes;
  } cases[] = {
      {"a COM port interface arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, true},
      {"the Ports class tells of COM5", DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, true},
      {"a port goes away", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, false},
      {"a disk arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CancelEventSignal stop;
    const std::unique_ptr<PortWatch> watch = MakePortWatch();
    watch->Watch("COM5");
    DeviceChangeLater change(c.event, c.deviceType);
    change.Start(100);
    const DWORD start = GetTickCount();
    watch->WaitForChange(stop, 30000);
    const DWORD waited = MsSince(start);
    ASSERT_TRUE(change.Delivered()) << "the watch's window was not found or took no message";
    if (c.wakes) {
      EXPECT_LT(waited, kBeforeTheRetryMs);
    } else {
      // Not woken: the wait runs on to its retry, not to the time left.
      EXPECT_GE(waited, kBeforeTheRetryMs);
      EXPECT_LT(waited, static_cast<DWORD>(kPortRetryMs * 10));
    }
  }
}

TEST(PortWatchWindow, WatchingForNewPortsWakesAtTheArrivalOfAnyPort) {
  // A port given by identity has no name yet: the window is made for it all the same.
  CancelEventSignal stop;
  const std::unique_ptr<PortWatch> watch = MakePortWatch();
  watch->WatchForNewPorts();
  DeviceChangeLater change(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
  change.Start(100);
  const DWORD start = GetTickCount();
  watch->WaitForChange(stop, 10000);
  const DWORD waited = MsSince(start);
  ASSERT_TRUE(change.Delivered()) << "the watch's window was not found or took no message";
  EXPECT_LT(waited, kBeforeTheRetryMs);
}

TEST(PortWatchWindow, WithoutNewsTheWaitEndsAtTheRetryTheTimeLeftOrTheStop) {
  const std::unique_ptr<PortWatch> watch = MakePortWatch();
  watch->Watch("COM5");
  CancelEventSignal stop;

  DWORD start = GetTickCount();
  watch->WaitForChange(stop, 200);  // less time left than the retry
  EXPECT_GE(MsSince(start), 180u);
  EXPECT_LT(MsSince(start), kBeforeTheRetryMs);

  // The window answers while the program does something else (here: nothing), so that no
  // program that tells every window of a change waits on lineprobe. An arrival told before
  // the next attempt is one the attempt sees for itself: no wake for it afterwards.
  DeviceChangeLater before(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
  before.Start(0);
  ASSERT_TRUE(before.Delivered());
  watch->Watch("COM5");
  start = GetTickCount();
  watch->WaitForChange(stop, 10000);
  EXPECT_GE(MsSince(start), kBeforeTheRetryMs);

  // One told during the attempt wakes the wait that follows at once.
  watch->Watch("COM5");
  DeviceChangeLater during(DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE);
  during.Start(0);
  ASSERT_TRUE(during.Delivered());
  start = GetTickCount();
  watch->WaitForChange(stop, 10000);
  EXPECT_LT(MsSince(start), kBeforeTheRetryMs);

  stop.Set();
  start = GetTickCount();
  watch->WaitForChange(stop, 10000);
  EXPECT_LT(MsSince(start), kBeforeTheRetryMs);
}

}  // namespace
