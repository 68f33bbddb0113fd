// The readings of /check that the power unit can take: the shutdown privilege, what the system
// offers, the power plan's wake timers, the event source and the sleep states. Everything goes
// through PowerApi and only reads: no privilege is enabled, no key is created or written.
#pragma once

#include "core/readiness_report.h"

// Every reading except the settings file's, which the caller adds.
ReadinessReadings ReadSystemReadiness();
