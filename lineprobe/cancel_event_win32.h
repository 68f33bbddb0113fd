// The cancel signal on Win32, as an event object, and what each console control event asks of
// the run. Windows only.
#pragma once

#include <windows.h>

#include <atomic>

#include "lineprobe/probe/probe_port.h"
#include "lineprobe/unique_handle_win32.h"

// A manual-reset event that nothing resets, so that once set every later wait that includes
// it returns at once; with flags for the console's further requests. Every member is safe
// from any thread: the system runs each console control handler on a thread of its own.
class CancelEventSignal final : public CancelSignal {
 public:
  // Creates the event: manual reset, not signalled, unnamed. When that fails Valid() is
  // false and GetLastError tells why.
  CancelEventSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

  bool Valid() const { return static_cast<bool>(event_); }

  void Set() override { SetEvent(event_.Get()); }
  bool IsSet() const override { return WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }
  NativeWaitHandle WaitHandle() const override {
    return reinterpret_cast<NativeWaitHandle>(event_.Get());
  }

  // Ctrl+C: the first cuts the listening short, a later one stops the typing too. Counted, as
  // two events may be handled at the same time.
  void Interrupt() {
    if (interrupts_.fetch_add(1) > 0) sendingStopped_ = true;
    Set();
  }
  // Ends the run, and sets the latch.
  void End() {
    end_ = true;
    sendingStopped_ = true;
    Set();
  }
  bool SendingStopped() const override { return sendingStopped_; }
  bool EndRequested() const override { return end_; }

 private:
  UniqueHandle event_;
  std::atomic<int> interrupts_{0};
  std::atomic<bool> sendingStopped_{false};
  std::atomic<bool> end_{false};
};

// The longest a close, logoff or shutdown event holds the process back while the run closes
// the port; the system's own limit for a console handler is 5 s.
constexpr DWORD kEndOfSessionHoldMs = 4000;

// The console control handler's work for `controlType`; returns TRUE (handled).
// Ctrl+C and Ctrl+Break interrupt (see CancelEventSignal::Interrupt) and return at once.
// Close, logoff and shutdown end the run; as the system ends the process as soon as the
// handler returns, it then holds the process for `holdMs`, in which the run closes the port
// and the program exits with its own code (ExitProcess ends this thread too).
BOOL HandleConsoleControl(CancelEventSignal& cancel, DWORD controlType, DWORD holdMs);
