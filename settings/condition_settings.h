// The keys of "Run action when…" in section "Settings" of the settings file. Every one is
// optional; without them no condition outlives the program and nothing holds a condition back.
//   KeepCondition=Yes   a pending condition is kept in "Condition" and set again at the next
//                       start (only "Yes", exactly, keeps it)
//   Condition=          the kept condition: "Idle 30", "Quiet", "ProgramEnds 1234 backup.exe"
//   VetoOnBattery=Yes   a met condition waits while the machine runs on battery
//   VetoPrograms=       a met condition waits while one of these programs runs
//   QuietCpuPercent=10, QuietNetworkKB=50 (KB a second), QuietMinutes=10
#pragma once

#include <optional>

#include "core/run_condition.h"

struct ConditionSettings {
  bool keepCondition = false;
  std::optional<RunCondition> kept;  // only with keepCondition
  Vetoes vetoes;
  QuietLimits quiet;
};
