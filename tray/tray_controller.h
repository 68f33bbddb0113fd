// Tray mode's owner of the notification icon: the icon and its hidden window, the tray menu,
// the timed actions and the one copy of the settings in memory. It turns clicks on the icon
// and menu choices into actions, and makes the settings window once the icon shows.
#pragma once

#include <windows.h>

#include <memory>

#include "control/instance_channel.h"
#include "core/machine_state.h"
#include "core/power_action.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "tray/application.h"
#include "tray/conditions_ui.h"
#include "tray/configured_action.h"
#include "tray/schedules_window.h"
#include "tray/scoped_handles.h"
#include "tray/settings_window.h"
#include "tray/timed_action_ui.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"
#include "tray/tray_scripting.h"

class TrayController {
 public:
  // Adds the icon, then reads the settings and switches the schedule on when they say so and
  // their time can be read; an unreadable time is shown in the standard error box. The
  // settings file is read and written through `store`; every action and probe goes through
  // `actions`; the timed actions read `clock`, the conditions of "Run action when…" `machine`.
  TrayController(Application& application, SettingsStore& store, PowerActions& actions,
                 const Clock& clock, MachineState& machine);
  TrayController(const TrayController&) = delete;
  TrayController& operator=(const TrayController&) = delete;
  ~TrayController();

  // The hidden window that receives the icon's messages and carries the timers.
  HWND Handle() const { return window_.Get(); }
  // The end of tray mode, while the window still exists.
  void RemoveFromTray() { trayIcon_.RemoveFromTray(); }

  // Carries out an item chosen in the tray menu.
  void Choose(TrayMenuItem item);

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void Start();
  void OnDoubleClick();
  void OpenMenu(POINT at);
  void ShowSettings(int bottomGap);
  // The settings window, made now if it was not yet.
  SettingsWindow& SettingsWindowMade();
  // "Schedules…": the one window of the schedule's entries, made on first use.
  void ShowSchedules();
  // Reloads the settings for the icon's paths: an unreadable time is shown in the standard
  // error box and the caller goes on with the other fields as read. False when the time was
  // not read.
  bool Reload();

  Application& application_;
  PowerActions& actions_;
  Settings settings_;
  TrayIcon trayIcon_;
  UniqueWindow window_;
  std::unique_ptr<TimedActionUi> timed_;
  std::unique_ptr<ConditionsUi> conditions_;
  // Made after the icon shows: the menu on first use, the window when the program is idle.
  std::unique_ptr<TrayMenu> menu_;
  std::unique_ptr<SettingsWindow> settingsWindow_;
  std::unique_ptr<SchedulesWindow> schedulesWindow_;
  // The script commands of this user and session: answered over the timed actions.
  std::unique_ptr<TrayScripting> scripting_;
  std::unique_ptr<InstanceListener> listener_;
};
