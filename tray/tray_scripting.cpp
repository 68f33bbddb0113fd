#include "tray/tray_scripting.h"

#include "core/time_text.h"
#include "core/timed_action_plan.h"
#include "tray/locale_time.h"

std::string TrayScripting::StartOneShotIn(int minutes) {
  timed_.StartOneShot(minutes);
  return timed_.PendingOneShot();
}

std::string TrayScripting::StartOneShotAt(uint16_t hour, uint16_t minute) {
  timed_.StartOneShotAt(hour, minute);
  return timed_.PendingOneShot();
}

std::vector<std::string> TrayScripting::CancelPending() {
  std::vector<std::string> cancelled;
  const std::string countdown = timed_.PendingCountdown();
  if (!countdown.empty()) {
    cancelled.push_back("countdown " + countdown);
    timed_.CancelCountdown();
  }
  // After the countdown: a one-shot it served has gone with it, one that waits is still here.
  const std::string oneShot = timed_.PendingOneShot();
  if (!oneShot.empty()) {
    cancelled.push_back("one-shot " + oneShot);
    timed_.CancelOneShot();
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
  pending.condition = timed_.PendingCondition();
  pending.schedule = timed_.NextScheduledRun();
  return pending;
}
