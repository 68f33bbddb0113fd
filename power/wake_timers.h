// Waitable timers that wake the machine for the entries of the schedule while the tray runs:
// one unnamed timer per entry, armed with resume for an absolute time. They are not the named
// timer of the timed suspend and hibernate, which lives only for the length of that call.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "power/power_api.h"

// Whether the power plan lets the program's timers wake the machine, asked afresh: what Arm
// obeys. A plan that cannot be asked (Windows XP) counts as letting them.
bool WakeTimersCanWake();

class WakeTimers {
 public:
  // An entry, by the number of its section, and when to wake for it: a due time in 100 ns
  // units since 1601 (UTC), as SetWaitableTimer reads a positive value.
  struct Wake {
    int number;
    int64_t dueTime;
  };

  WakeTimers() = default;
  WakeTimers(const WakeTimers&) = delete;
  WakeTimers& operator=(const WakeTimers&) = delete;

  // Arms a timer for each of `wakes` (a timer kept from before is armed anew) and releases the
  // timers of entries that are not among them. When the power plan does not let timers wake the
  // machine, arms nothing and releases every timer. Returns false exactly then: the entries
  // will not wake the machine. A plan that cannot be asked (Windows XP) counts as letting them.
  bool Arm(const std::vector<Wake>& wakes);

  // Releases every timer (an entry turned off, the tray ending).
  void ReleaseAll() { timers_.clear(); }

 private:
  std::vector<std::pair<int, UniqueApiHandle>> timers_;
};
