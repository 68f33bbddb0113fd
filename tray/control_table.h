// Creates a window's controls from its table in resources/: one CreateWindowExA per entry,
// with the window class and styles of its kind, scaled to the display's DPI.
#pragma once

#include <windows.h>

#include <cstddef>

#include "resources/control_layout.h"
#include "tray/scoped_handles.h"

// What the controls of one window share.
struct ControlTableLook {
  int dpi = 96;
  HFONT font = nullptr;
  HFONT boldFont = nullptr;  // for the entries marked bold; `font` when null
  HICON icon = nullptr;      // shown by the Icon entries
  HWND hints = nullptr;      // tooltip window that takes the entries' hints; none when null
};

// Creates the controls of `entries` as children of `parent`, in table order (the tab order).
template <size_t Count>
void CreateControlTable(HWND parent, HINSTANCE instance, const ControlEntry (&entries)[Count],
                        const ControlTableLook& look);
void CreateControlTable(HWND parent, HINSTANCE instance, const ControlEntry* entries, size_t count,
                        const ControlTableLook& look);

template <size_t Count>
void CreateControlTable(HWND parent, HINSTANCE instance, const ControlEntry (&entries)[Count],
                        const ControlTableLook& look) {
  CreateControlTable(parent, instance, entries, Count, look);
}

// Registers the common-control classes `classes` (ICC_* flags) for the process.
void RegisterCommonControls(DWORD classes);

// Resizes a label to the extent of its text in its font.
void FitLabelToText(HWND label);

// The system's message font, as message boxes use it; its size already follows the DPI.
UniqueFont MessageFont();

// WM_NEXTDLGCTL for a window whose keys work as in a dialog: the dialog keys send it to move
// the keyboard (a caption's mnemonic moves it to the field after the caption), and only a
// dialog's own window procedure would answer it. With LOWORD(lParam) set, `wParam` is the
// control to focus; otherwise the next control in tab order (the previous for a nonzero
// `wParam`). Text in a field that takes the keyboard this way is selected, as in a dialog.
void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam);

// The control that had the keyboard when its window went inactive, for when the window is
// active again: a plain window, unlike a dialog, does not remember it.
class RememberedFocus {
 public:
  // WM_ACTIVATE with WA_INACTIVE: keeps the control of `window` that has the focus.
  void Keep(HWND window);
  // The window is active again: the kept control takes the focus while it is enabled, else
  // `fallback`.
  void Restore(HWND fallback) const;
  // The next Restore gives the focus to its fallback.
  void Forget() { control_ = nullptr; }

 private:
  HWND control_ = nullptr;
};
