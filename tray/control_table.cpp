#include "tray/control_table.h"

#include <commctrl.h>

#include "tray/scoped_handles.h"
#include "tray/window_placement.h"

namespace {

const char* ControlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::TimePicker:
      return DATETIMEPICK_CLASSA;
    case ControlKind::ProgressBar:
      return PROGRESS_CLASSA;
    case ControlKind::ListView:
      return WC_LISTVIEWA;
    case ControlKind::DropDownList:
      return "COMBOBOX";
    case ControlKind::NumberEdit:
      return "EDIT";
    case ControlKind::FieldLabel:
    case ControlKind::Icon:
    case ControlKind::Label:
    case ControlKind::Text:
      return "STATIC";
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
    case ControlKind::RadioButton:
      break;
  }
  return "BUTTON";
}

// WS_GROUP starts each group, so an auto radio button unchecks only its own group, and the
// dialog manager tabs to its first control.
DWORD ControlStyle(const ControlEntry& entry) {
  DWORD style = WS_CHILD | WS_VISIBLE | (entry.startsGroup ? WS_GROUP : 0);
  switch (entry.kind) {
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON | WS_TABSTOP;
    case ControlKind::DefaultPushButton:
      return style | BS_DEFPUSHBUTTON | WS_TABSTOP;
    case ControlKind::CheckBox:
      return style | BS_AUTOCHECKBOX | WS_TABSTOP;
    case ControlKind::GroupBox:
      return style | BS_GROUPBOX;
    case ControlKind::RadioButton:
      return style | BS_AUTORADIOBUTTON | (entry.startsGroup ? WS_TABSTOP : 0);
    case ControlKind::TimePicker:
      return style | DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP;
    case ControlKind::Icon:
      return style | SS_ICON | SS_CENTERIMAGE;
    case ControlKind::Label:
    case ControlKind::Text:
      return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::ProgressBar:
      return style | PBS_SMOOTH;
    case ControlKind::ListView:
      return style | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
    case ControlKind::DropDownList:
      return style | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    case ControlKind::NumberEdit:
      return style | ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
    case ControlKind::FieldLabel:
      return style | SS_LEFT;
  }
  return style;
}

// The sunken edge of the fields the user types or picks in.
DWORD ControlExStyle(ControlKind kind) {
  return kind == ControlKind::ListView || kind == ControlKind::NumberEdit ? WS_EX_CLIENTEDGE : 0;
}

void AddHint(HWND hints, HWND parent, HWND control, const char* hint) {
  // The first version of the record: the common controls of Windows 2000 reject a tool
  // registered with the size of a newer one, and then no hint ever shows.
  TTTOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V1_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<char*>(hint);
  SendMessageA(hints, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

void CreateControlTable(HWND parent, HINSTANCE instance, const ControlEntry* entries, size_t count,
                        const ControlTableLook& look) {
  for (size_t i = 0; i < count; ++i) {
    const ControlEntry& entry = entries[i];
    const LayoutRect at = ScaleLayout(entry.place, look.dpi, entry.origin ? entry.origin->left : 0,
                                      entry.origin ? entry.origin->top : 0);
    HWND control =
        CreateWindowExA(ControlExStyle(entry.kind), ControlClass(entry.kind), entry.caption,
                        ControlStyle(entry), at.left, at.top, at.width, at.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
    const HFONT font = entry.bold && look.boldFont ? look.boldFont : look.font;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (entry.kind == ControlKind::Icon) {
      SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(look.icon), 0);
    }
    if (entry.kind == ControlKind::Label) FitLabelToText(control);
    if (entry.hint && look.hints) AddHint(look.hints, parent, control, entry.hint);
  }
}

void FitLabelToText(HWND label) {
  char text[256] = {};
  const int length = GetWindowTextA(label, text, sizeof text);
  SIZE extent{};
  TEXTMETRICA metrics{};
  {
    const WindowDC dc(label);
    const SelectedObject font(dc.Get(),
                              reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32A(dc.Get(), text, length, &extent);
    GetTextMetricsA(dc.Get(), &metrics);
  }
  SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegisterCommonControls(DWORD classes) {
  // comctl32.dll is loaded by name when the first window with common controls is made, not
  // by the loader at start: the tray icon comes sooner without it, and the DLL with the
  // classes it registers is a megabyte of memory that a run which never opens a window does
  // without. Every Windows has it; the manifest still selects its version 6. It stays loaded.
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  static const HMODULE comctl32 = LoadLibraryA("comctl32.dll");
  if (!comctl32) return;
  static const auto initCommonControlsEx = reinterpret_cast<InitCommonControlsExFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(comctl32, "InitCommonControlsEx")));
  if (!initCommonControlsEx) return;
  // ICC_STANDARD_CLASSES on a call of its own: the common controls of Windows 2000 (5.81) do
  // not know it, and a version that refuses a flag it does not know registers none of the
  // others either.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = classes & ~ICC_STANDARD_CLASSES;
  if (controls.dwICC != 0) initCommonControlsEx(&controls);
  if ((classes & ICC_STANDARD_CLASSES) == 0) return;
  controls.dwICC = ICC_STANDARD_CLASSES;
  initCommonControlsEx(&controls);
}

UniqueFont MessageFont() {
  // Declared as Windows 2000 and XP know it (without Vista's iPaddedBorderWidth), the size
  // that every later system accepts too.
  NONCLIENTMETRICSA metrics{};
  static_assert(sizeof(metrics) == 340, "NONCLIENTMETRICSA as Windows 2000 knows it");
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return {};
  return UniqueFont(CreateFontIndirectA(&metrics.lfMessageFont));
}

void RememberedFocus::Keep(HWND window) {
  const HWND focus = GetFocus();
  if (focus && IsChild(window, focus)) control_ = focus;
}

void RememberedFocus::Restore(HWND fallback) const {
  SetFocus(control_ && IsWindowEnabled(control_) ? control_ : fallback);
}

void MoveDialogFocus(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND control = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
  if (!control || !IsChild(window, control)) return;
  SetFocus(control);
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
    SendMessageA(control, EM_SETSEL, 0, -1);
  }
}
