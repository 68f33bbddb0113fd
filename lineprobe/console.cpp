// The console pieces that are the same on every platform.
#include "lineprobe/console.h"

#include <chrono>
#include <cstdio>
#include <thread>

void WriteStdout(const std::string& bytes) {
  // Nobody reads what the run says any more (a pipe whose reader ended, as with "| head"):
  // the run ends at once, closing the port in order, as when it is told to end.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) != 0 || !written) EndRunForClosedOutput();
}

void PauseMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
