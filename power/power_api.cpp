#include "power/power_api.h"

namespace {
PowerApi* overrideApi = nullptr;
}  // namespace

PowerApi& CurrentPowerApi() {
  return overrideApi != nullptr ? *overrideApi : Win32PowerApiInstance();
}

ScopedPowerApi::ScopedPowerApi(PowerApi& api) : previous_(overrideApi) { overrideApi = &api; }

ScopedPowerApi::~ScopedPowerApi() { overrideApi = previous_; }
