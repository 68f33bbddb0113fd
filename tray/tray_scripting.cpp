/*
 * Each script command is carried out on the shared TimedActionUi, and the reply is built from the
 * texts it reports. Starting a one-shot gives back the pending one-shot text read after the start,
 * not one derived from the arguments. Cancelling lists what is pending before anything is stopped.
 * The status report gathers the same texts without changing anything.
 */
#include "tray/tray_scripting.h"

#include "core/time_text.h"
#include "core/timed_action_plan.h"
#include "platform/locale_time.h"

namespace {

// A "; " goes between texts, never before the first; {"a", "b"} gives "a; b", and an empty list
// gives "".
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined += "; ";
    joined += text;
  }
  return joined;
}

}  // namespace

std::string TrayScripting::StartOneShotIn(int minutes) {
  timed_.StartOneShot(minutes);
  return timed_.PendingOneShot();
}

std::string TrayScripting::StartOneShotAt(uint16_t hour, uint16_t minute) {
  timed_.StartOneShotAt(hour, minute);
  return timed_.PendingOneShot();
}

std::vector<std::string> TrayScripting::CancelPending() {
  // What is cancelled is what /status names: every run on the agenda that has not started,
  // and the pending condition. The schedule and the entries stay on.
  std::vector<std::string> cancelled;
  // Every text is read before any abort or cancel, so the reply names what was pending when the
  // call came.
  const std::string countdown = timed_.PendingCountdown();
  if (!countdown.empty()) cancelled.push_back("countdown " + countdown);
  const std::string oneShot = timed_.PendingOneShot();
  if (!oneShot.empty()) cancelled.push_back("one-shot " + oneShot);
  const TimedActionUi::WaitingRuns runs = timed_.PendingRuns();
  for (const std::string& run : runs.postponed) cancelled.push_back("postponed " + run);
  for (const std::string& run : runs.waiting) cancelled.push_back("waiting " + run);
  // AbortRuns runs only when at least one run was listed, so an empty agenda is left alone.
  if (!countdown.empty() || !oneShot.empty() || !runs.postponed.empty() || !runs.waiting.empty()) {
    timed_.AbortRuns();
  }
  const std::string condition = timed_.PendingCondition();
  if (!condition.empty()) {
    cancelled.push_back("condition " + condition);
    timed_.CancelCondition();
  }
  return cancelled;
}

PendingReport TrayScripting::Pending() {
  PendingReport pending;
  pending.countdown = timed_.PendingCountdown();
  pending.oneShot = timed_.PendingOneShot();
  const TimedActionUi::WaitingRuns runs = timed_.PendingRuns();
  // Several postponed or waiting runs share one report field, joined by Joined.
  pending.postponed = Joined(runs.postponed);
  pending.waiting = Joined(runs.waiting);
  pending.condition = timed_.PendingCondition();
  pending.schedule = timed_.NextScheduledRun();
  return pending;
}
