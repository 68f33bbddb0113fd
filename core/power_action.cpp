/*
 * Maps each PowerAction to its single call on the PowerActions seam; the force flag reaches only
 * the four exit actions.
 */
#include "core/power_action.h"

void RunAction(PowerAction action, bool force, PowerActions& actions) {
  switch (action) {
    case PowerAction::Logoff:
      actions.Logoff(force);
      break;
    case PowerAction::Poweroff:
      actions.Poweroff(force);
      break;
    case PowerAction::Reboot:
      actions.Reboot(force);
      break;
    case PowerAction::Shutdown:
      actions.Shutdown(force);
      break;
    case PowerAction::Suspend:
      // Not asked, DoSuspend would write entry 101; the tray offers only what is allowed.
      if (actions.SuspendAllowed()) actions.Suspend();
      break;
    case PowerAction::Hibernate:
      // Hibernate is gated by its own probe, as suspend is; when it is not allowed, nothing runs
      // and nothing is reported.
      if (actions.HibernateAllowed()) actions.Hibernate();
      break;
    case PowerAction::Lock:
      actions.Lock();
      break;
  }
}
