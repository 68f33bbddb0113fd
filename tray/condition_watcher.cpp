/*
 * Holds at most one PendingCondition, which Start builds from the condition, the quiet limits and
 * vetoes just reloaded from the settings, and an optional watched process. Each start, cancel or
 * met condition first calls onChange and then writes the kept condition through Settings, so the
 * new state is in effect even when that write throws. Tick samples the condition and, once it is
 * met, drops it before calling onMet.
 */
#include "tray/condition_watcher.h"

ConditionWatcher::ConditionWatcher(MachineState& machine, Settings& settings,
                                   std::function<void(const RunCondition&)> onMet,
                                   std::function<void()> onChange)
    : machine_(machine),
      settings_(settings),
      onMet_(std::move(onMet)),
      onChange_(std::move(onChange)) {}

void ConditionWatcher::RestoreKept() {
  const ConditionSettings conditions = settings_.ReloadConditions();
  if (!conditions.kept) return;
  std::unique_ptr<WatchedProcess> process;
  // A kept program is found again by its id and name; other kinds need no process, so they go on
  // with a null one.
  if (conditions.kept->kind == ConditionKind::ProgramEnds) {
    process = StartProgramWatch(machine_, conditions.kept->pid, conditions.kept->program).process;
    if (!process) {
      settings_.SetKeptCondition(nullptr);
      return;
    }
  }
  Start(*conditions.kept, std::move(process), conditions);
}

void ConditionWatcher::Set(const RunCondition& condition) {
  Start(condition, nullptr, settings_.ReloadConditions());
}

void ConditionWatcher::WatchProgram(const RunningProgram& program) {
  ProcessWatch watch = StartProgramWatch(machine_, program.pid, program.name);
  switch (watch.error) {
    case WatchError::None:
      break;
    case WatchError::Gone:
      throw ConditionError(program.name + " has already ended");
    case WatchError::Denied:
      throw ConditionError("Duskwatch may not wait for " + program.name);
  }
  RunCondition condition;
  condition.kind = ConditionKind::ProgramEnds;
  condition.pid = program.pid;
  condition.program = program.name;
  Start(condition, std::move(watch.process), settings_.ReloadConditions());
}

void ConditionWatcher::Cancel() {
  if (!pending_) return;
  Drop();
  if (onChange_) onChange_();
  settings_.SetKeptCondition(nullptr);
}

void ConditionWatcher::Tick() {
  if (!pending_) return;
  const ConditionState state = pending_->Check();
  heldBack_ = state == ConditionState::Vetoed;
  if (state != ConditionState::Met) return;
  // The condition is copied first because Drop destroys the PendingCondition that owns it.
  const RunCondition met = pending_->Condition();
  Drop();
  if (onChange_) onChange_();
  if (onMet_) onMet_(met);
  // Last: a file that cannot be written must not keep the action from running.
  settings_.SetKeptCondition(nullptr);
}

void ConditionWatcher::Start(const RunCondition& condition, std::unique_ptr<WatchedProcess> process,
                             const ConditionSettings& conditions) {
  // Assigning the new condition destroys the one pending before, together with any process it
  // watched.
  pending_ = std::make_unique<PendingCondition>(condition, conditions.quiet, conditions.vetoes,
                                                machine_, std::move(process));
  heldBack_ = false;
  if (onChange_) onChange_();
  settings_.SetKeptCondition(&pending_->Condition());
}

void ConditionWatcher::Drop() {
  pending_.reset();
  heldBack_ = false;
}
