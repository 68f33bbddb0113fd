/*
 * Replaces the program's global operator new and delete so that every heap allocation is counted.
 * Allocate puts the size in a header before each block, adds it to the live count and raises the
 * peak. Release reads that header back and takes the size off the count. A meter notes the live
 * bytes when it is made and resets the shared peak to that value, so making a new meter also
 * changes what an earlier meter reports.
 */
#include "lineprobe/allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

// Each block carries its size in front, so that delete can take it off the count.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  const size_t live = liveBytes.fetch_add(size) + size;
  size_t peak = peakBytes.load();
  // On failure, compare_exchange_weak reloads peak, so the loop stops once a thread has stored a
  // value at least as large as live.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  // Offsetting by alignof(max_align_t) keeps the pointer as aligned as malloc's own.
  return static_cast<char*>(block) + kHeader;
}

void Release(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  liveBytes.fetch_sub(*static_cast<size_t*>(block));
  std::free(block);
}

}  // namespace

AllocationMeter::AllocationMeter() : start_(liveBytes.load()) { peakBytes.store(start_); }

size_t AllocationMeter::PeakAbove() const {
  const size_t peak = peakBytes.load();
  // Returns 0 instead of wrapping when peak is below start.
  return peak > start_ ? peak - start_ : 0;
}

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    // The nothrow forms turn Allocate's bad_alloc into a null pointer.
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size given to sized delete is ignored; the size in the header is what comes off the count.
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
