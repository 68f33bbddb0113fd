// GoogleTest's Notification (used only by its own thread helpers) is written with
// std::mutex and std::condition_variable, which the toolchain's Win32 thread model does not
// have. This one waits on a flag; GoogleTest takes it when GTEST_HAS_NOTIFICATION_ is set.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }

  void WaitForNotification() {
    while (!notified_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
