/*
 * Connects the submenu to a ConditionWatcher and to the timed-action UI. The watcher reports a met
 * condition to timed_.ConditionMet and reports each change to Changed. Changed passes timed_ a
 * copy of the pending condition and a tick callback.
 */
#include "tray/conditions_ui.h"

ConditionsUi::ConditionsUi(Application& application, TimedActionUi& timed, Settings& settings,
                           MachineState& machine,
                           std::function<std::vector<RunningProgram>()> listPrograms)
    : application_(application),
      timed_(timed),
      settings_(settings),
      machine_(machine),
      listPrograms_(std::move(listPrograms)),
      watcher_(
          machine, settings, [this](const RunCondition& met) { timed_.ConditionMet(met); },
          [this] { Changed(); }) {
  // Lets the timed-action UI clear the pending condition.
  timed_.SetConditionCanceller([this] { watcher_.Cancel(); });
}

void ConditionsUi::PrepareMenu(ConditionsMenu& menu) {
  const RunCondition* pending = watcher_.Pending();
  menu.Prepare(pending, QuietConditionAvailable(machine_),
               pending ? PendingConditionText(settings_.Fields().ConfiguredAction, *pending)
                       : std::string());
}

void ConditionsUi::Choose(ConditionChoice choice) {
  if (choice != ConditionChoice::ProgramEnds) {
    watcher_.Set(ConditionOfChoice(choice));
    return;
  }
  // The program list is made on first use and reused afterwards.
  if (!picker_) {
    picker_ = std::make_unique<ProgramPickerWindow>(
        application_, listPrograms_,
        [this](const RunningProgram& program) { watcher_.WatchProgram(program); });
  }
  picker_->Show();
}

void ConditionsUi::Changed() {
  const RunCondition* pending = watcher_.Pending();
  // The condition is copied because the watcher's pointer can change with the next Set or Cancel.
  timed_.SetPendingCondition(pending ? std::optional<RunCondition>(*pending) : std::nullopt,
                             [this] { watcher_.Tick(); });
}
