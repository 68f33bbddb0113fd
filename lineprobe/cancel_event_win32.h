// The cancel signal on Win32, as an event object. Windows only.
#pragma once

#include <windows.h>

#include "core/probe_port.h"
#include "lineprobe/unique_handle_win32.h"

// A manual-reset event that nothing resets, so that once set every later wait that includes
// it returns at once.
class CancelEventSignal final : public CancelSignal {
 public:
  // Creates the event: manual reset, not signalled, unnamed. When that fails Valid() is
  // false and GetLastError tells why.
  CancelEventSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  bool Valid() const { return static_cast<bool>(event_); }

  // SetEvent is safe from any thread, the console control thread included.
  void Set() override { SetEvent(event_.Get()); }
  bool IsSet() const override { return WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }
  NativeWaitHandle WaitHandle() const override {
    return reinterpret_cast<NativeWaitHandle>(event_.Get());
  }

 private:
  UniqueHandle event_;
};
