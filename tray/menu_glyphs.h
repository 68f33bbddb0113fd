// The small pictures beside the tray menu's action items: loaded from the program's resources,
// drawn by the menu's owner window (WM_MEASUREITEM, WM_DRAWITEM) at the display's DPI, greyed
// for a disabled item.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tray/scoped_handles.h"

// The glyphs are 24-bit pictures whose magenta (0xFF00FF) pixels are transparent. They are
// drawn in two passes: the mask ANDed onto the menu (white keeps the menu, black clears
// it), then the colour layer ORed on top (black there leaves the menu as it is).
// Pixels are 0x00RRGGBB; the top byte of the input is ignored.
bool IsGlyphTransparent(uint32_t rgb);
uint32_t GlyphMaskPixel(uint32_t rgb);
// The colour layer of a pixel: black where transparent; for a greyed item a light grey of
// the pixel's brightness, as disabled menu pictures look.
uint32_t GlyphColourPixel(uint32_t rgb, bool greyed);

class MenuGlyphs {
 public:
  // Loads the bitmap resources `ids` in order; a picture that cannot be loaded stays empty.
  MenuGlyphs(HINSTANCE instance, const int* ids, size_t count);
  MenuGlyphs(const MenuGlyphs&) = delete;
  MenuGlyphs& operator=(const MenuGlyphs&) = delete;

  bool Loaded(size_t index) const { return index < glyphs_.size() && glyphs_[index].colour; }
  // The room a picture takes in its item.
  void Measure(MEASUREITEMSTRUCT& item) const;
  // Draws picture `index` into the item; nothing for an index without a picture.
  void Draw(const DRAWITEMSTRUCT& item, size_t index) const;

 private:
  struct Glyph {
    UniqueBitmap mask, colour, greyed;
  };

  int size_ = 16;  // on the screen, at its DPI
  std::vector<Glyph> glyphs_;
};
