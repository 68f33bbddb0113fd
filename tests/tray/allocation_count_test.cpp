// Replaces the global operator new of this test program with one that counts. The array and
// nothrow forms of the library call this one, so they are counted too.
#include "allocation_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

// GCC sees the malloc inside our operator new and the free inside our operator delete when it
// inlines them, and takes the pair for a mismatch; it is the matching pair by construction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<unsigned long> gAllocations{0};
}  // namespace

unsigned long AllocationCount() { return gAllocations.load(); }

void* operator new(std::size_t size) {
  ++gAllocations;
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Without this the "allocates nothing" checks could pass against a counter that never moves.
TEST(AllocationCount, SeesEveryKindOfNew) {
  unsigned long before = AllocationCount();
  auto single = std::make_unique<int>(1);
  EXPECT_EQ(AllocationCount(), before + 1);
  auto array = std::make_unique<int[]>(3);
  EXPECT_EQ(AllocationCount(), before + 2);
  std::unique_ptr<int> nothrow(new (std::nothrow) int(2));
  EXPECT_EQ(AllocationCount(), before + 3);
  std::string text(100, 'x');
  EXPECT_EQ(AllocationCount(), before + 4);
}

}  // namespace
