// The condition tray mode waits for: one at a time, set from the "Run action when…" submenu
// or the program list, sampled at each tick of the schedule's 10-second timer, and handed to
// the timed actions once it is met and no veto holds it back. With KeepCondition=Yes it is kept
// in the settings file and set again at the next start; without it nothing outlives the
// program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/machine_state.h"
#include "core/run_condition.h"
#include "settings/condition_settings.h"
#include "settings/settings.h"

// Raised when a chosen program cannot be waited for; what() is the error box's text.
class ConditionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConditionWatcher {
 public:
  // `onMet` runs with the condition once it is met (it is no longer pending then); `onChange`
  // after every change of what is pending. The condition's keys are read from and written
  // through `settings`: a reload of the copy counts for every later write of "Condition".
  ConditionWatcher(MachineState& machine, Settings& settings,
                   std::function<void(const RunCondition&)> onMet, std::function<void()> onChange);
  ConditionWatcher(const ConditionWatcher&) = delete;
  ConditionWatcher& operator=(const ConditionWatcher&) = delete;

  // At start: sets the kept condition again when KeepCondition=Yes. A kept program that no
  // longer runs (or whose id went to another program) is dropped: nobody saw it end.
  void RestoreKept();
  // "Idle for N minutes" or "The machine is quiet": replaces what was pending, with the
  // vetoes and limits the settings file holds now.
  void Set(const RunCondition& condition);
  // The program chosen in the list. Throws ConditionError, and leaves what was pending as it
  // was, when it has ended or may not be waited for.
  void WatchProgram(const RunningProgram& program);
  void Cancel();
  // A tick of the 10-second timer: one sample of the machine.
  void Tick();

  // The condition pending, or null.
  const RunCondition* Pending() const { return pending_ ? &pending_->Condition() : nullptr; }
  // Whether the last sample found the condition met but held back by a veto.
  bool HeldBack() const { return heldBack_; }

 private:
  void Start(const RunCondition& condition, std::unique_ptr<WatchedProcess> process,
             const ConditionSettings& conditions);
  void Drop();

  MachineState& machine_;
  Settings& settings_;
  std::function<void(const RunCondition&)> onMet_;
  std::function<void()> onChange_;
  std::unique_ptr<PendingCondition> pending_;
  bool heldBack_ = false;
};
