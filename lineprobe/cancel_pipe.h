// The cancel signal on POSIX, as a self-pipe. POSIX only.
#pragma once

#include <csignal>

#include "lineprobe/probe/probe_port.h"
#include "lineprobe/unique_fd.h"

// Set writes one byte into the pipe, after which its read end is readable for good (nothing
// ever reads it), so every later poll() that includes WaitHandle() returns at once.
// Every member that changes the signal is async-signal-safe (flag stores and write()), so a
// signal handler may call it.
class CancelPipe final : public CancelSignal {
 public:
  // Raises std::system_error when the pipe cannot be made.
  CancelPipe();

  void Set() override;
  bool IsSet() const override { return set_ != 0; }
  // The read end of the pipe.
  NativeWaitHandle WaitHandle() const override { return readEnd_.Get(); }

  // Cuts the typing off, and sets the latch.
  void StopSending();
  // Ends the run, and sets the latch.
  void End();
  bool SendingStopped() const override { return sendingStopped_ != 0; }
  bool EndRequested() const override { return end_ != 0; }

 private:
  volatile std::sig_atomic_t set_ = 0;
  volatile std::sig_atomic_t sendingStopped_ = 0;
  volatile std::sig_atomic_t end_ = 0;
  UniqueFd readEnd_;
  UniqueFd writeEnd_;
};
