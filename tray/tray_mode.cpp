#include "tray/tray_mode.h"

#include <commctrl.h>

#include "power/system_power_actions.h"
#include "tray/application.h"
#include "tray/main_form.h"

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
  DeclareDpiAware();
  // Two calls: the common controls of Windows 2000 (5.81) know no ICC_STANDARD_CLASSES, and
  // a version that refuses a flag it does not know would register none of the others.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  Application application(instance);
  TShutDownForm form(application, SystemPowerActions());
  const int exitCode = application.Run();
  // The icon goes while the window still exists, before the window and the application.
  form.RemoveFromTray();
  return exitCode;
}
