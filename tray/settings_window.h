// The settings window of tray mode: the action, the force flag, what a double-click on the
// icon does and the daily time, each change stored at once through the settings; "Do now",
// "Hide to tray" and the close button that ends the program.
#pragma once

#include <windows.h>

#include "core/power_action.h"
#include "settings/settings.h"
#include "tray/application.h"
#include "tray/control_table.h"
#include "tray/scoped_handles.h"
#include "tray/timed_action_ui.h"

class SettingsWindow {
 public:
  // Creates the window hidden and fills its controls from `settings`, the probes of `actions`
  // and whether `timed` runs the schedule; it becomes the application's main window. Every
  // action and probe goes through `actions`.
  SettingsWindow(Application& application, Settings& settings, PowerActions& actions,
                 TimedActionUi& timed);
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;
  ~SettingsWindow();

  HWND Handle() const { return window_.Get(); }

  // Places the window `bottomGap` above the bottom right of the screen, restores the program
  // (fading the window in where that is wanted) and brings the window to the front.
  void Show(int bottomGap);
  // Fills the controls again from the settings, the probes and the schedule, after another
  // window changed them; runs no handler and writes nothing.
  void Refill() { FillControls(); }

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void OnCommand(int id, int code);

  // The user's doings.
  void DoNow();
  void HideToTray();
  void ChooseAction();
  void SwitchSchedule();
  void SwitchForceTerminate();
  void ChooseDoubleClickOption();
  void ChangeTime();
  void OnMinimize();
  void OnRestore();

  // Fills the controls from the settings, the probes and the schedule; runs no handler.
  // Without a time the user can see, the picker keeps its design time.
  void FillControls();
  HWND Item(int id) const { return GetDlgItem(window_.Get(), id); }
  // Whether the next restore fades the window in.
  bool FadeInWanted();
  void HideApplicationWindow();
  void SetAlpha(BYTE alpha);
  // The four choices the controls show, into the settings at once.
  void SaveShownChoices();
  // Whether a click on a radio button of a group moved the group's selection to it; when it
  // did, `selected` (the button the user last saw selected) follows.
  bool SelectionMoved(HWND button, HWND& selected);
  const char* SelectedActionName() const;
  void SelectActionButton(PowerAction action);
  void ShowDoubleClickShows(bool shows);
  bool DoubleClickShows() const;
  double PickerTime() const;
  void ShowPickerTime(double dayFraction);
  bool IsChecked(HWND control) const;
  void SetChecked(HWND control, bool checked);

  Application& application_;
  Settings& settings_;
  PowerActions& actions_;
  TimedActionUi& timed_;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueFont boldFont_;
  UniqueIcon logo_;
  UniqueWindow window_;
  // While the controls are filled, their notifications run no handler.
  bool filling_ = false;
  // Which button of each radio group the user last saw selected: a click on the selected
  // button is not a change.
  HWND selectedAction_ = nullptr;
  HWND selectedOption_ = nullptr;
  RememberedFocus focus_;
};
