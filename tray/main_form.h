// TShutDownForm: the settings window of tray mode. It owns its window, controls, the tray
// icon, the tray menu and the schedule's timer, and routes every event to a named handler;
// the settings, the schedule's dispatch, the icon and the menu live in their own files.
#pragma once

#include <windows.h>

#include <memory>

#include "core/power_action.h"
#include "tray/application.h"
#include "tray/scoped_handles.h"
#include "tray/settings.h"
#include "tray/timed_action_ui.h"
#include "tray/tray_icon.h"
#include "tray/tray_menu.h"

class TShutDownForm {
 public:
  // Creates the window (hidden, in the creation state) and its controls, then runs FormCreate;
  // an error in FormCreate is shown and the window keeps the state reached so far. Every
  // action and probe goes through `actions`.
  TShutDownForm(Application& application, PowerActions& actions);
  TShutDownForm(const TShutDownForm&) = delete;
  TShutDownForm& operator=(const TShutDownForm&) = delete;
  ~TShutDownForm();

  HWND Handle() const { return window_.Get(); }
  // The end of tray mode, while the window still exists.
  void RemoveFromTray() { trayIcon_.RemoveFromTray(); }

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void OnCommand(int id, int code);

  // Events.
  void FormCreate();
  void FormShow();
  void AppMinimize();
  void AppRestore();
  void btnHideClick();
  void rbLogoffClick();
  void btnRebootClick();
  void cbTimerEnabledClick();
  void cbForceterminateClick();
  void rgOptionsClick();
  void DateTimePickerChange();
  void ActionTimerTimer();
  void TrayNotify(LPARAM mouseMessage);
  void TrayPopupMenuPopup();
  void miLogoffClick();
  void miLockClick();
  void miRebootClick();
  void miPoweroffClick();
  void miShutdownClick();
  void miSuspendClick();
  void miHibernateClick();
  void miForceterminateClick();
  void miWarnClick();
  void miShowClick();
  void miExitClick();
  void RunMenuItem(TrayMenuItem item);
  // An action item of the menu, with the "Force terminate" mark.
  void RunMenuAction(TrayMenuItem item);

  // Helpers of the handlers.
  // FormCreate's filling of the controls from the fields and the probes; runs no handler.
  // Without a readable time the schedule stays off and the picker keeps its time.
  void FillControls(bool timeRead);
  HWND Item(int id) const { return GetDlgItem(window_.Get(), id); }
  // LoadSettings for the tray icon's paths: an unreadable time is shown in the standard error
  // box and the caller goes on with the other fields as read. False when the time was not
  // read.
  bool ReloadSettings();
  // Whether the next restore fades the window in.
  bool FadeInWanted();
  void PlaceBottomRight(int bottomGap);
  void HideApplicationWindow();
  void SetAlpha(BYTE alpha);
  void SetActionTimer(bool on);
  // SaveSettings with the four choices the controls show.
  void SaveShownSettings();
  // Whether a click on a radio button of a group moved the group's selection to it; when it
  // did, `selected` (the button the user last saw selected) follows.
  bool SelectionMoved(HWND button, HWND& selected);
  const char* SelectedActionName() const;
  void SelectActionButton(PowerAction action);
  void ShowOptionsIndex(int index);
  int OptionsIndex() const;
  double PickerTime() const;
  void ShowPickerTime(double dayFraction);
  bool IsChecked(HWND control) const;
  void SetChecked(HWND control, bool checked);

  Application& application_;
  PowerActions& actions_;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueFont boldFont_;
  UniqueIcon logo_;
  UniqueWindow window_;
  HWND hints_ = nullptr;  // tooltip window of the action group's radio buttons
  SettingsFields fields_;
  TrayIcon trayIcon_;
  TrayMenu trayMenu_;
  // The warning, the one-shot and the schedule's runs; made once the window exists.
  std::unique_ptr<TimedActionUi> timedActions_;
  bool actionTimerOn_ = false;
  // While FormCreate fills the controls, their notifications run no handler.
  bool filling_ = false;
  // Which button of each radio group the user last saw selected: a click on the selected
  // button is not a change.
  HWND selectedAction_ = nullptr;
  HWND selectedOption_ = nullptr;
  HWND lastFocus_ = nullptr;
};
