// Program entry of Duskwatch. A switch in first place runs that one power action, without any
// window or settings file, and ends the process; anything else starts tray mode.
//   Duskwatch [/shutdown|/logoff|/poweroff|/reboot [/terminate]]
//   Duskwatch [/suspend|/hibernate [minutes]]
//   Duskwatch [/lock]
// Exit code 0, whatever the action returned; 1 when the wake-up minutes overflow or an error
// escapes the action (it is shown in an error message box first).
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/duskwatch_switches.h"
#include "power/power.h"
#include "tray/tray_mode.h"

namespace {

constexpr char kCaption[] = "Duskwatch";

// Switches are matched after the system's ANSI lower-casing for the user's locale, the same
// rule the rest of the program applies to texts typed by the user.
std::string LowerCased(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

void ShowError(const char* text) {
  MessageBoxA(nullptr, text, kCaption, MB_ICONERROR | MB_OK);
}

// Calls the operation that the request names and waits for it; the result is not looked at.
// Suspend and hibernate return only after the machine has resumed.
void RunCommandLineAction(const CommandLineRequest& request) {
  switch (request.action) {
    case CommandLineAction::Shutdown:
      DoShutdown(request.force);
      break;
    case CommandLineAction::Logoff:
      DoLogoff(request.force);
      break;
    case CommandLineAction::Poweroff:
      DoPoweroff(request.force);
      break;
    case CommandLineAction::Reboot:
      DoReboot(request.force);
      break;
    case CommandLineAction::Suspend:
      if (request.wakeUp) {
        SuspendWithWakeup(request.wakeUpSeconds, false);
      } else {
        DoSuspend(false);
      }
      break;
    case CommandLineAction::Hibernate:
      if (request.wakeUp) {
        HibernateWithWakeup(request.wakeUpSeconds, false);
      } else {
        DoHibernate(false);
      }
      break;
    case CommandLineAction::Lock:
      // Not DoLock: a lock from the command line leaves no event log entry.
      if (IsWinNT()) LockWorkStation();
      break;
    case CommandLineAction::None:
      break;
  }
}

int Run(HINSTANCE instance) {
  const std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
  const std::string option = ParamStr(args, 2);
  const CommandLineRequest request =
      DecodeCommandLine(LowerCased(ParamStr(args, 1)), LowerCased(option), option);
  if (request.overflow) {
    ShowError("Integer overflow");
    return 1;
  }
  if (request.action == CommandLineAction::None) return RunTrayMode(instance);
  RunCommandLineAction(request);
  return 0;
}

}  // namespace

// Replaces libstdc++'s default std::terminate handler, which writes the demangled name of
// the escaping exception to stderr. A GUI program has no stderr, and the demangler that the
// handler drags into a static link weighs some 50 KB; an error that reaches std::terminate
// simply aborts. Defined here, in an object linked directly, so that the linker never takes
// the library's own definition.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The one place where an error that escapes an action (the event log writer's "Failed to
  // set data for 'EventMessageFile'") is caught: it is shown, and the process fails.
  try {
    return Run(instance);
  } catch (const std::exception& error) {
    ShowError(error.what());
  } catch (...) {
    ShowError("Unknown error");
  }
  return 1;
}
