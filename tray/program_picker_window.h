// The window of "A program ends…": the programs running now (name, process id, window title),
// a filter box that narrows the list as the user types, "Refresh", "Watch" (the default
// button; a double-click on a row does the same) and "Cancel" (Esc and the close button too).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/machine_state.h"
#include "tray/application.h"
#include "tray/scoped_handles.h"

class ProgramPickerWindow {
 public:
  // `listPrograms` gives the programs to show; `onChosen` runs with the row the user chose,
  // after the window has hidden. The window is created hidden, owned by the application
  // window (so it has no taskbar button).
  ProgramPickerWindow(Application& application,
                      std::function<std::vector<RunningProgram>()> listPrograms,
                      std::function<void(const RunningProgram&)> onChosen);
  ProgramPickerWindow(const ProgramPickerWindow&) = delete;
  ProgramPickerWindow& operator=(const ProgramPickerWindow&) = delete;
  ~ProgramPickerWindow();

  // Reads the programs afresh, clears the filter, and shows and activates the window in the
  // middle of the work area.
  void Show();
  void Hide();
  bool Shown() const;
  HWND Handle() const { return window_.Get(); }

  // The rows shown, in order.
  const std::vector<RunningProgram>& Rows() const { return rows_; }
  // Types `text` into the filter box, as the user would.
  void SetFilter(const std::string& text);
  // Selects row `index` and chooses it, as a double-click does; false when there is no such
  // row.
  bool ChooseRow(size_t index);

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void Refresh();
  void Refill();
  void ChooseSelected();

  Application& application_;
  std::function<std::vector<RunningProgram>()> listPrograms_;
  std::function<void(const RunningProgram&)> onChosen_;
  int dpi_ = 96;
  UniqueFont font_;
  UniqueWindow window_;
  HWND filter_ = nullptr, list_ = nullptr, watch_ = nullptr;
  std::vector<RunningProgram> programs_;  // as last read
  std::vector<RunningProgram> rows_;      // filtered and sorted, as shown
};
