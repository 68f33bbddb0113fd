// Owners of the Win32 and GDI handles and device contexts that tray mode creates.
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
struct FreeMemoryDC {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

using UniqueBitmap = ScopedHandle<HBITMAP, FreeGdiObject>;
using UniqueFont = ScopedHandle<HFONT, FreeGdiObject>;
using UniqueMenu = ScopedHandle<HMENU, FreeMenu>;
using UniqueIcon = ScopedHandle<HICON, FreeIcon>;
using UniqueWindow = ScopedHandle<HWND, FreeWindow>;
// A memory device context from CreateCompatibleDC, deleted with DeleteDC.
using UniqueMemoryDC = ScopedHandle<HDC, FreeMemoryDC>;

// The device context of a window (or of the screen, for no window) from GetDC, released to
// the same window with ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for the life of the scope; the object selected
// before is put back on every path out of it.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

  // Selects another object; the one selected first is still the one put back.
  void Select(HGDIOBJ object) const { SelectObject(dc_, object); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
