// A Clock that shows whatever time of day the test sets, and moves only when told to.
#pragma once

#include "tray/configured_action.h"

class FakeClock : public Clock {
 public:
  FakeClock() = default;
  FakeClock(int hour, int minute, int second = 0) { Set(hour, minute, second); }

  TimeOfDay Now() const override { return now_; }

  void Set(int hour, int minute, int second = 0, int millisecond = 0) {
    now_ = TimeOfDay{static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                     static_cast<uint16_t>(second), static_cast<uint16_t>(millisecond)};
  }

  // Moves the wall clock forward (or back, for negative seconds) across midnight.
  void Advance(int seconds) {
    constexpr int kDay = 24 * 60 * 60;
    int s = ((now_.hour * 60 + now_.minute) * 60 + now_.second + seconds) % kDay;
    if (s < 0) s += kDay;
    Set(s / 3600, s / 60 % 60, s % 60, now_.millisecond);
  }

 private:
  TimeOfDay now_;
};
