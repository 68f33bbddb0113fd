/*
 * Starts one std::thread per job, then joins them all, so it returns only when every job has
 * ended.
 */
#include "lineprobe/run_together.h"

#include <thread>

void RunTogether(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::thread> threads;
  threads.reserve(jobs.size());
  // Each std::thread gets its own copy of the job's function object.
  for (const std::function<void()>& job : jobs) threads.emplace_back(job);
  for (std::thread& thread : threads) thread.join();
}
