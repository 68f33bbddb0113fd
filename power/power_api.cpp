/*
 * Picks the innermost ScopedPowerApi's implementation, else the Win32 one.
 */
#include "power/power_api.h"

PowerApi& CurrentPowerApi() { return ScopedPowerApi::CurrentOr(Win32PowerApiInstance()); }
