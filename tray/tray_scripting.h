// What the tray program does for the script commands (/in, /at, /abort, /status), carried out
// on its timed actions and described with the texts the tray shows.
#pragma once

#include <string>
#include <vector>

#include "core/instance_protocol.h"
#include "settings/settings.h"
#include "tray/timed_action_ui.h"

class TrayScripting : public ScriptableTray {
 public:
  TrayScripting(TimedActionUi& timed, const Settings& settings)
      : timed_(timed), settings_(settings) {}

  std::string StartOneShotIn(int minutes) override;
  std::string StartOneShotAt(uint16_t hour, uint16_t minute) override;
  std::vector<std::string> CancelPending() override;
  PendingReport Pending() override;
  std::string AbortRefusal() override { return timed_.AbortRefusal(); }

 private:
  TimedActionUi& timed_;
  const Settings& settings_;
};
