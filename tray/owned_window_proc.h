// The window procedure of a window that one of our objects owns.
#pragma once

#include <windows.h>

// The object arrives as the creation parameter of CreateWindowExA and is kept in the window's
// user data; once its `window_` holds the window, every message goes to its WindowProc through
// its application's one exception boundary (`application_.Guard`). Messages before that (and
// after the object has cleared the user data) get the default handling. Owner declares this
// template a friend.
template <typename Owner>
LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Owner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || !self->window_) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  self->application_.Guard([&] { result = self->WindowProc(message, wParam, lParam); });
  return result;
}
