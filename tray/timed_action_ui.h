// The timed actions as the user meets them in tray mode: the countdown window, the timer that
// watches pending items between the schedule's ticks, and the icon's tip while something is
// pending. The main window routes its schedule tick, the watch timer and the menu's "Run
// action in" items here.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "tray/application.h"
#include "tray/configured_action.h"
#include "tray/countdown_window.h"
#include "tray/settings.h"
#include "tray/timed_actions.h"
#include "tray/tray_icon.h"

class TimedActionUi {
 public:
  // The id of the watch timer on the owner window; its WM_TIMER goes to WatchTick.
  static constexpr UINT_PTR kWatchTimerId = 2;

  // `owner`: the main window, which carries the watch timer. `scheduleOn` tells whether "Run
  // action at" is ticked.
  TimedActionUi(Application& application, HWND owner, TrayIcon& trayIcon, SettingsFields& fields,
                const Clock& clock, PowerActions& actions, std::function<bool()> scheduleOn);
  TimedActionUi(const TimedActionUi&) = delete;
  TimedActionUi& operator=(const TimedActionUi&) = delete;
  ~TimedActionUi();

  // A tick of the schedule's 10-second timer.
  void ScheduleTick();
  // A tick of the watch timer.
  void WatchTick();

  void StartOneShot(int minutes);
  void CancelOneShot();
  // "Shutdown at 23:40" while a one-shot is pending, otherwise empty.
  std::string PendingOneShot() const;

 private:
  void Tick(bool scheduleTick);
  void OnAnswer(CountdownAnswer answer);
  // Brings the countdown window, the watch timer and the tip in line with the plan.
  void Sync();
  std::string PendingText(int64_t due) const;

  Application& application_;
  HWND owner_;
  TrayIcon& trayIcon_;
  SettingsFields& fields_;
  std::function<bool()> scheduleOn_;
  TimedActions timed_;
  // Made when the first countdown starts: a program that never warns has no such window.
  std::unique_ptr<CountdownWindow> window_;
  bool watching_ = false;
};
