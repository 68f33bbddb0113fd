#include "lineprobe/run_together.h"

#include <windows.h>

#include "lineprobe/unique_handle_win32.h"

namespace {

DWORD WINAPI RunJob(void* job) {
  (*static_cast<const std::function<void()>*>(job))();
  return 0;
}

}  // namespace

// The toolchain's win32 thread model has no std::thread (it would need winpthreads, whose
// imports Windows 2000 lacks): the threads are the system's own.
void RunTogether(const std::vector<std::function<void()>>& jobs) {
  std::vector<UniqueHandle> threads;
  threads.reserve(jobs.size());
  for (const std::function<void()>& job : jobs) {
    HANDLE thread =
        CreateThread(nullptr, 0, RunJob, const_cast<std::function<void()>*>(&job), 0, nullptr);
    // Without a thread of its own the job runs on this one: slower, never lost.
    if (!thread) {
      job();
      continue;
    }
    threads.emplace_back(thread);
  }
  for (UniqueHandle& thread : threads) WaitForSingleObject(thread.Get(), INFINITE);
}
