// A Clock that shows whatever time the test sets, and moves only when told to. Its seconds
// count runs on across midnight; the local time of day is that count's time of day.
#pragma once

#include <cstdint>

#include "tray/configured_action.h"

class FakeClock : public Clock {
 public:
  FakeClock() = default;
  FakeClock(int hour, int minute, int second = 0) { Set(hour, minute, second); }

  TimeOfDay Now() const override {
    const int64_t s = seconds_ % kDay;
    return TimeOfDay{static_cast<uint16_t>(s / 3600), static_cast<uint16_t>(s / 60 % 60),
                     static_cast<uint16_t>(s % 60), millisecond_};
  }
  int64_t Seconds() const override { return seconds_; }

  // Sets the time of day within the current day (the seconds count may go back).
  void Set(int hour, int minute, int second = 0, int millisecond = 0) {
    seconds_ = seconds_ - seconds_ % kDay + (hour * 60 + minute) * 60 + second;
    millisecond_ = static_cast<uint16_t>(millisecond);
  }

  // Moves the clock forward (or back, for negative seconds), across midnight if need be.
  void Advance(int64_t seconds) { seconds_ += seconds; }

 private:
  static constexpr int64_t kDay = 24 * 60 * 60;
  // Far from zero, so that going back never reaches negative counts.
  int64_t seconds_ = 1000 * kDay;
  uint16_t millisecond_ = 0;
};
