// A function run on a thread of its own, joined when the owner goes: the toolchain's Win32
// thread model has no std::thread.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <utility>

class BackgroundThread {
 public:
  explicit BackgroundThread(std::function<void()> work) : work_(std::move(work)) {
    thread_ = CreateThread(nullptr, 0, &BackgroundThread::Run, this, 0, nullptr);
    if (thread_ == nullptr) {
      throw std::runtime_error("CreateThread failed");
    }
  }
  ~BackgroundThread() { Join(); }
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // Waits until the function has returned; later calls return at once.
  void Join() {
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<BackgroundThread*>(self)->work_();
    return 0;
  }

  std::function<void()> work_;
  HANDLE thread_ = nullptr;
};
