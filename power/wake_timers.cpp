#include "power/wake_timers.h"

#include "power/power.h"

bool WakeTimersCanWake() { return PowerPlanAllowsWakeTimers().value_or(true); }

bool WakeTimers::Arm(const std::vector<Wake>& wakes) {
  if (!WakeTimersCanWake()) {
    ReleaseAll();
    return false;
  }
  PowerApi& api = CurrentPowerApi();
  std::vector<std::pair<int, UniqueApiHandle>> armed;
  for (const Wake& wake : wakes) {
    UniqueApiHandle timer(api, nullptr);
    for (auto& [number, kept] : timers_) {
      if (number == wake.number) timer = std::move(kept);
    }
    // Unnamed: each entry has a timer of its own, and none is shared with another program.
    if (!timer) timer = UniqueApiHandle(api, api.CreateWaitableTimerA(false, nullptr));
    // resume: the expiry wakes a sleeping machine. Nobody waits on the timer; the schedule's
    // own timer runs the entry once the machine is up. One that cannot be armed is let go.
    if (timer && api.SetWaitableTimer(timer.Get(), wake.dueTime, 0, true)) {
      armed.emplace_back(wake.number, std::move(timer));
    }
  }
  // What is left in timers_ belongs to entries that no longer wake: released here.
  timers_ = std::move(armed);
  return true;
}
