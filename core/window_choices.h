// What the settings window offers and shows, decided from the settings and the system's
// answers. Pure, so that every combination is tested without a window.
#pragma once

#include <string>

#include "core/power_action.h"

// The probes that decide which action buttons can be chosen: lock needs NT (IsWinNT), suspend
// and hibernate what powrprof.dll allows (SuspendAllowed, HibernateAllowed).
struct ActionAvailability {
  bool lock = true;
  bool suspend = true;
  bool hibernate = true;
};

// Whether the button of `action` is enabled; the four exit actions always are.
bool IsActionAvailable(PowerAction action, const ActionAvailability& availability);

// The action button the window selects for a stored "Action": the named one when the name is
// one of the seven (exact case) and that action is available; "Shutdown", the design
// selection, for any other text or an action the system does not offer.
PowerAction ActionButtonFor(const std::string& configuredAction,
                            const ActionAvailability& availability);

// Whether restoring the window fades it in: "UseAlphaBlend" says yes and the system is
// Windows XP (later systems draw layered windows without the effect it was made for).
bool FadesIn(bool useAlphaBlend, bool winXP);
