/*
 * Turns 16-pixel bitmap resources into menu pictures: each is read once as 32-bit top-down pixels
 * and split into a mask layer, a colour layer and a greyed colour layer. At draw time the layers
 * are stretched to the DPI-scaled size and laid onto the item with an AND pass and then an OR
 * pass.
 */
#include "tray/menu_glyphs.h"

#include "tray/window_placement.h"

namespace {

// The size the pictures are made at.
constexpr int kGlyphSize = 16;

// Shared by the read in the constructor and the layers MakeLayer creates, so pixel i is the same
// spot in both; the negative height makes row 0 the top row.
BITMAPINFO GlyphBitmapInfo() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kGlyphSize;
  info.bmiHeader.biHeight = -kGlyphSize;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit top-down DIB section of kGlyphSize square filled by `pixel` from the source.
UniqueBitmap MakeLayer(HDC screen, const std::vector<uint32_t>& source,
                       uint32_t (*pixel)(uint32_t, bool), bool greyed) {
  const BITMAPINFO info = GlyphBitmapInfo();
  void* bits = nullptr;
  UniqueBitmap layer(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On failure the layer is empty; Draw skips a picture that lacks its mask or colour layer.
  if (!layer || !bits) return {};
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < source.size(); ++i) out[i] = pixel(source[i], greyed);
  return layer;
}

uint32_t MaskLayerPixel(uint32_t rgb, bool) { return GlyphMaskPixel(rgb); }

}  // namespace

bool IsGlyphTransparent(uint32_t rgb) { return (rgb & 0x00FFFFFF) == 0x00FF00FF; }

uint32_t GlyphMaskPixel(uint32_t rgb) { return IsGlyphTransparent(rgb) ? 0x00FFFFFF : 0; }

uint32_t GlyphColourPixel(uint32_t rgb, bool greyed) {
  if (IsGlyphTransparent(rgb)) return 0;
  rgb &= 0x00FFFFFF;
  if (!greyed) return rgb;
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  // Weighted brightness from 0 to 255: white gives (255*30+255*59+255*11)/100 = 255, so grey 220
  // (0xDCDCDC); black gives grey 120 (0x787878).
  const uint32_t brightness = (r * 30 + g * 59 + b * 11) / 100;
  const uint32_t grey = 120 + brightness * 100 / 255;  // 120..220: light, low contrast
  return grey << 16 | grey << 8 | grey;
}

MenuGlyphs::MenuGlyphs(HINSTANCE instance, const int* ids, size_t count)
    : size_(ScaleForDpi(kGlyphSize, ScreenDpi())), glyphs_(count) {
  const WindowDC screen(nullptr);
  for (size_t i = 0; i < count; ++i) {
    UniqueBitmap source(static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(ids[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!source) continue;
    BITMAPINFO info = GlyphBitmapInfo();
    std::vector<uint32_t> pixels(kGlyphSize * kGlyphSize);
    // GetDIBits returns the number of rows it copied; any count other than 16 leaves this picture
    // empty.
    if (GetDIBits(screen.Get(), source.Get(), 0, kGlyphSize, pixels.data(), &info,
                  DIB_RGB_COLORS) != kGlyphSize) {
      continue;
    }
    Glyph& glyph = glyphs_[i];
    glyph.mask = MakeLayer(screen.Get(), pixels, MaskLayerPixel, false);
    glyph.colour = MakeLayer(screen.Get(), pixels, GlyphColourPixel, false);
    glyph.greyed = MakeLayer(screen.Get(), pixels, GlyphColourPixel, true);
  }
}

// With size_ 24 the width is 24 + MulDiv(4, 24, 16) = 30: four source pixels of room, scaled like
// the picture.
void MenuGlyphs::Measure(MEASUREITEMSTRUCT& item) const {
  // A little room after the picture, which Wine's menus do not leave themselves.
  item.itemWidth = static_cast<UINT>(size_ + MulDiv(4, size_, kGlyphSize));
  item.itemHeight = static_cast<UINT>(size_);
}

void MenuGlyphs::Draw(const DRAWITEMSTRUCT& item, size_t index) const {
  if (index >= glyphs_.size()) return;
  const Glyph& glyph = glyphs_[index];
  if (!glyph.mask || !glyph.colour) return;
  const RECT& box = item.rcItem;
  // A left margin of one source pixel, scaled; the picture is centred vertically, so a
  // 20-pixel-high item with size_ 16 gives y = top + 2.
  const int x = box.left + MulDiv(1, size_, kGlyphSize);
  const int y = box.top + (box.bottom - box.top - size_) / 2;
  const UniqueMemoryDC memory(CreateCompatibleDC(item.hDC));
  if (!memory) return;
  const SelectedObject layer(memory.Get(), glyph.mask.Get());
  SetStretchBltMode(item.hDC, COLORONCOLOR);
  StretchBlt(item.hDC, x, y, size_, size_, memory.Get(), 0, 0, kGlyphSize, kGlyphSize, SRCAND);
  // The greyed layer is used only when it was made; otherwise a disabled item shows its normal
  // colours.
  const bool greyed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) && glyph.greyed;
  layer.Select((greyed ? glyph.greyed : glyph.colour).Get());
  StretchBlt(item.hDC, x, y, size_, size_, memory.Get(), 0, 0, kGlyphSize, kGlyphSize, SRCPAINT);
}
