#include "app/command_line_mode.h"

#include <windows.h>

#include <vector>

#include "core/command_line.h"

namespace {

// Switches are matched after the system's ANSI lower-casing for the user's locale, the same
// rule the rest of the program applies to texts typed by the user.
std::string LowerCased(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

CommandLineRequest DecodeProgramCommandLine(const std::string& commandLine) {
  const std::vector<std::string> args = SplitCommandLine(commandLine);
  const std::string option = ParamStr(args, 2);
  return DecodeCommandLine(LowerCased(ParamStr(args, 1)), LowerCased(option), option);
}

void RunCommandLineAction(const CommandLineRequest& request, PowerActions& actions) {
  if (!request.action || request.overflow) return;
  switch (*request.action) {
    case PowerAction::Logoff:
    case PowerAction::Poweroff:
    case PowerAction::Reboot:
    case PowerAction::Shutdown:
      RunAction(*request.action, request.force, actions);
      break;
    case PowerAction::Suspend:
      // Returns only after the machine has resumed.
      if (request.wakeUp) {
        actions.SuspendWithWakeup(request.wakeUpSeconds);
      } else {
        actions.Suspend();
      }
      break;
    case PowerAction::Hibernate:
      if (request.wakeUp) {
        actions.HibernateWithWakeup(request.wakeUpSeconds);
      } else {
        actions.Hibernate();
      }
      break;
    case PowerAction::Lock:
      // Not DoLock: a lock from the command line leaves no event log entry.
      if (actions.IsWinNT()) actions.LockWorkStation();
      break;
  }
}
