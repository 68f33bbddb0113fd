#include "app/tray_mode.h"

#include <memory>

#include "control/instance_channel.h"
#include "power/system_power_actions.h"
#include "settings/settings_store.h"
#include "tray/application.h"
#include "tray/configured_action.h"
#include "tray/machine_state_win32.h"
#include "tray/tray_controller.h"

namespace {

// The manifest declares the program DPI-aware; this covers Vista-era systems that read only
// the call. SetProcessDPIAware does not exist before Vista, so it is looked up by name.
void DeclareDpiAware() {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (!user32) return;
  using SetProcessDpiAwareFunction = BOOL(WINAPI*)();
  // Through void(*)(): the one function type GCC lets a FARPROC be cast from without warning.
  auto function = reinterpret_cast<SetProcessDpiAwareFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (function) function();
}

}  // namespace

int RunTrayMode(HINSTANCE instance) {
  // One tray program per user and session: a second one ends at once, before it shows an
  // icon, and a command that started it talks to the first.
  const std::unique_ptr<TrayInstanceLock> onlyTray = TrayInstanceLock::Acquire();
  if (!onlyTray) return 0;
  DeclareDpiAware();
  Application application(instance);
  TrayController tray(application, PrivateProfileStore(), SystemPowerActions(), SystemClock(),
                      SystemMachineState());
  const int exitCode = application.Run();
  // The icon goes while its window still exists, before the window and the application.
  tray.RemoveFromTray();
  return exitCode;
}
