// The time zone that the system's local clock follows, daylight saving time included.
#pragma once

#include "core/local_calendar.h"

const LocalZone& SystemZone();
