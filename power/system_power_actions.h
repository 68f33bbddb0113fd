// The PowerActions of the running system: the power unit's actions and probes.
#pragma once

#include "core/power_action.h"

PowerActions& SystemPowerActions();
