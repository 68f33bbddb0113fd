/*
 * Decides which power-action button the settings window selects, and whether it fades in, from the
 * stored settings and the system probes.
 */
#include "core/window_choices.h"

#include <optional>

bool IsActionAvailable(PowerAction action, const ActionAvailability& availability) {
  switch (action) {
    case PowerAction::Lock:
      return availability.lock;
    case PowerAction::Suspend:
      return availability.suspend;
    case PowerAction::Hibernate:
      return availability.hibernate;
    case PowerAction::Logoff:
    case PowerAction::Poweroff:
    case PowerAction::Reboot:
    case PowerAction::Shutdown:
      // These exit actions have no probe, so they fall through to true.
      break;
  }
  return true;
}

PowerAction ActionButtonFor(const std::string& configuredAction,
                            const ActionAvailability& availability) {
  const std::optional<PowerAction> named = ActionFromName(configuredAction);
  // An unknown name, or an available check that fails, selects Shutdown.
  if (named && IsActionAvailable(*named, availability)) return *named;
  return PowerAction::Shutdown;
}

bool FadesIn(bool useAlphaBlend, bool winXP) { return useAlphaBlend && winXP; }
