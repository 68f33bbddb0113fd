// Measures the heap a piece of code holds: this test program's operator new and delete count
// the bytes live at each moment, and a meter tells the most that were live above where it
// started. For the rule that a run keeps only what it needs, whatever the device sends.
#pragma once

#include <cstddef>

class AllocationMeter {
 public:
  AllocationMeter();
  // The most bytes that were live at one moment since the meter was made, above the bytes
  // live when it was made.
  size_t PeakAbove() const;

 private:
  size_t start_;
};
