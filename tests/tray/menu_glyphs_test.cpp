/*
 * Tests the per-pixel rules that split a 32-bit menu picture into a mask layer and a colour layer,
 * including the grey colour used for a disabled item.
 */
#include "tray/menu_glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Only an exact 0xFF00FF in the low 24 bits is transparent, giving a white mask and a zero colour.
// Any other pixel keeps its low 24 bits as colour with a zero mask and loses its top byte, for
// example 0x12C82824 becomes 0x00C82824.
TEST(GlyphLayers, MagentaKeepsTheMenuEverythingElseIsPainted) {
  const struct {
    uint32_t in;
    bool transparent;
    uint32_t mask, colour;
  } cases[] = {
      {0x00FF00FF, true, 0x00FFFFFF, 0x00000000},
      {0xAAFF00FF, true, 0x00FFFFFF, 0x00000000},  // whatever GetDIBits leaves in the top byte
      {0x00000000, false, 0, 0x00000000},
      {0x00FFFFFF, false, 0, 0x00FFFFFF},
      {0x00FE00FF, false, 0, 0x00FE00FF},  // near magenta is a colour of the picture
      {0x12C82824, false, 0, 0x00C82824},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGlyphTransparent(c.in), c.transparent) << std::hex << c.in;
    EXPECT_EQ(GlyphMaskPixel(c.in), c.mask) << std::hex << c.in;
    EXPECT_EQ(GlyphColourPixel(c.in, false), c.colour) << std::hex << c.in;
  }
}

TEST(GlyphLayers, GreyedPixelsAreLightGreysThatKeepTheirBrightnessOrder) {
  // A transparent pixel stays zero in the colour layer even when greyed, so the mask alone decides
  // what shows there.
  EXPECT_EQ(GlyphColourPixel(0x00FF00FF, true), 0u);
  uint32_t previous = 0;
  // These inputs are listed so that their greys must never decrease from one to the next.
  for (uint32_t rgb : {0x00000000u, 0x00200000u, 0x00C82824u, 0x0000C000u, 0x00FFFFFFu}) {
    const uint32_t grey = GlyphColourPixel(rgb, true);
    const uint32_t r = grey >> 16 & 0xFF, g = grey >> 8 & 0xFF, b = grey & 0xFF;
    EXPECT_TRUE(r == g && g == b) << std::hex << rgb;
    EXPECT_GE(r, 120u) << std::hex << rgb;  // never dark: disabled pictures are faint
    EXPECT_LE(r, 220u) << std::hex << rgb;
    // With r, g and b equal, comparing whole pixel values orders the greys exactly as comparing r
    // does.
    EXPECT_GE(grey, previous) << std::hex << rgb;
    previous = grey;
  }
}

}  // namespace
