// The console pieces that are the same on every platform.
#include "lineprobe/console.h"

#include <chrono>
#include <cstdio>
#include <thread>

void WriteStdout(const std::string& bytes) {
  // A console that has gone away is no reason to stop probing: the run goes on to close the
  // port in order, so a failed write is ignored.
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void PauseMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
