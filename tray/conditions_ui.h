// "Run action when…" as the user meets it in tray mode: the submenu's choices, the program list
// of "A program ends…", the pending condition sampled on the schedule's 10-second timer, and
// the timed actions that take it over once it is met.
#pragma once

#include <memory>

#include "core/machine_state.h"
#include "core/run_condition.h"
#include "settings/settings.h"
#include "tray/application.h"
#include "tray/condition_watcher.h"
#include "tray/conditions_menu.h"
#include "tray/program_picker_window.h"
#include "tray/timed_action_ui.h"

class ConditionsUi {
 public:
  // `listPrograms` gives the program list's rows.
  ConditionsUi(Application& application, TimedActionUi& timed, Settings& settings,
               MachineState& machine, std::function<std::vector<RunningProgram>()> listPrograms);
  ConditionsUi(const ConditionsUi&) = delete;
  ConditionsUi& operator=(const ConditionsUi&) = delete;

  // At start: the condition kept with KeepCondition=Yes, if any.
  void RestoreKept() { watcher_.RestoreKept(); }
  // Before the menu opens: its marks and "Cancel (…)".
  void PrepareMenu(ConditionsMenu& menu);
  // An item of the submenu: idle and quiet are set at once; "A program ends…" opens the list.
  void Choose(ConditionChoice choice);
  void Cancel() { watcher_.Cancel(); }

  const RunCondition* Pending() const { return watcher_.Pending(); }
  // The program list, once it has been opened.
  ProgramPickerWindow* Picker() const { return picker_.get(); }

 private:
  void Changed();

  Application& application_;
  TimedActionUi& timed_;
  Settings& settings_;
  MachineState& machine_;
  std::function<std::vector<RunningProgram>()> listPrograms_;
  ConditionWatcher watcher_;
  // Made when first opened.
  std::unique_ptr<ProgramPickerWindow> picker_;
};
