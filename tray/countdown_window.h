// The small window that warns before a timed action: what runs and when, a progress bar that
// runs down, and "Run now", "Postpone 10 min" (the default button) and "Cancel". It stays above
// every other window at the bottom right of the taskbar's monitor, clear of the taskbar, and
// never takes the keyboard from the user's work: it is shown without activation, and only once
// the user activates it do Enter (postpone) and Esc or the close button (cancel) reach it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tray/application.h"
#include "tray/scoped_handles.h"

enum class CountdownAnswer { RunNow, Postpone, Cancel };

struct CountdownContent {
  std::string headline;  // "Shutdown at 23:00 — applications will be closed"
  std::string status;    // "Runs in 0:42"
  int remaining = 0;     // seconds left, for the progress bar
  int total = 0;         // length of the warning; 0 shows an empty bar
  // False while a policy forbids stopping the run: "Postpone" and "Cancel" are greyed, and
  // Enter, Esc and the close button do nothing; "Run now" stays.
  bool stoppable = true;
};

class CountdownWindow {
 public:
  // The window is created hidden, owned by the application window (so it has no taskbar
  // button). `onAnswer` runs for each click of a button, Enter, Esc and the close button.
  CountdownWindow(Application& application, std::function<void(CountdownAnswer)> onAnswer);
  CountdownWindow(const CountdownWindow&) = delete;
  CountdownWindow& operator=(const CountdownWindow&) = delete;
  ~CountdownWindow();

  // Fills the window; when it is hidden, places it at the bottom right of the work area of
  // the taskbar's monitor and shows it topmost without activating it.
  void Show(const CountdownContent& content);
  void Hide();
  bool Shown() const;
  HWND Handle() const { return window_.Get(); }

 private:
  template <typename Owner>
  friend LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  void Answer(CountdownAnswer answer);
  HWND Item(int id) const { return GetDlgItem(window_.Get(), id); }
  void SetText(int id, const std::string& text);

  Application& application_;
  std::function<void(CountdownAnswer)> onAnswer_;
  int dpi_ = 96;
  bool stoppable_ = true;
  UniqueFont font_;
  UniqueWindow window_;
};
