// The running system as the conditions of "Run action when…" read it.
#pragma once

#include <vector>

#include "core/machine_state.h"

// The system's MachineState, made on first use; it lives until the process ends.
MachineState& SystemMachineState();

// The programs running now, each with the title of its first visible top-level window, for
// the list the user chooses a program from. Process 0 (the idle process) is left out.
std::vector<RunningProgram> RunningProgramsWithTitles();
