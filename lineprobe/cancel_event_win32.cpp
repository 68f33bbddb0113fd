/*
 * Maps each console control event onto the cancel signal.
 */
#include "lineprobe/cancel_event_win32.h"

BOOL HandleConsoleControl(CancelEventSignal& cancel, DWORD controlType, DWORD holdMs) {
  switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      cancel.Interrupt();
      return TRUE;
    default:  // CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      cancel.End();
      // Delays the return, after which the system ends the process.
      Sleep(holdMs);
      return TRUE;
  }
}
