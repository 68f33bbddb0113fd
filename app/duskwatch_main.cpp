// Program entry of Duskwatch. A switch in first place runs that one power action, without any
// window or settings file, and ends the process; anything else starts tray mode.
//   Duskwatch [/shutdown|/logoff|/poweroff|/reboot [/terminate]]
//   Duskwatch [/suspend|/hibernate [minutes]]
//   Duskwatch [/lock]
//   Duskwatch /in MINUTES | /at HH:MM | /abort | /status | /check [/suspend|/hibernate]  [/quiet]
//     script mode: control the tray program of this user and session, or check beforehand
// Exit code 0, whatever the action returned; 1 when the wake-up minutes overflow or an error
// escapes the action (it is shown in an error message box first).
#include <windows.h>

#include <cstdlib>
#include <exception>

#include "app/command_line_mode.h"
#include "app/tray_mode.h"
#include "control/script_mode.h"
#include "power/system_power_actions.h"
#include "settings/settings.h"

namespace {

constexpr char kCaption[] = "Duskwatch";

void ShowError(const char* text) { MessageBoxA(nullptr, text, kCaption, MB_ICONERROR | MB_OK); }

int Run(HINSTANCE instance) {
  // The script words first: they are first arguments that would otherwise start tray mode.
  if (const std::optional<ScriptCommand> script = DecodeProgramScriptCommand(GetCommandLineA())) {
    return RunScriptCommand(*script, SettingsFilePath());
  }
  const CommandLineRequest request = DecodeProgramCommandLine(GetCommandLineA());
  if (request.overflow) {
    ShowError("Integer overflow");
    return 1;
  }
  if (!request.action) return RunTrayMode(instance);
  RunCommandLineAction(request, SystemPowerActions());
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
