#include "tray/list_view.h"

#include <commctrl.h>

void AddListColumn(HWND list, int index, const char* caption, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<char*>(caption);
  column.cx = width;
  column.iSubItem = index;
  SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(&column));
}

void SetListCell(HWND list, int row, int column, const std::string& text) {
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void UseSystemListLook(HWND list) {
  // SetWindowTheme comes with visual styles, in uxtheme.dll from Windows XP on, so it is
  // looked up. Loaded once and kept: the theme stays in use for as long as the list exists.
  // The cast goes through a function type without parameters, as the signature is known here.
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  static const HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
  if (!uxtheme) return;
  const auto setWindowTheme = reinterpret_cast<SetWindowThemeFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(uxtheme, "SetWindowTheme")));
  if (setWindowTheme) setWindowTheme(list, L"Explorer", nullptr);
}
