// Move-only owners of the Win32 and GDI handles that tray mode creates.
#pragma once

#include <windows.h>

#include <utility>

template <typename Handle, typename Free>
class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~ScopedHandle() { Reset(); }

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (handle_) Free()(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

struct FreeGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct FreeMenu {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
struct FreeIcon {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct FreeWindow {
  void operator()(HWND window) const { DestroyWindow(window); }
};

using UniqueBitmap = ScopedHandle<HBITMAP, FreeGdiObject>;
using UniqueFont = ScopedHandle<HFONT, FreeGdiObject>;
using UniqueMenu = ScopedHandle<HMENU, FreeMenu>;
using UniqueIcon = ScopedHandle<HICON, FreeIcon>;
using UniqueWindow = ScopedHandle<HWND, FreeWindow>;
