// The span painter's loops, one per kind of ink and raster operation; copy
// and exclusive-or of solid colours are the fast paths.
// Depends on paint.h.
#include "platform/gdi/raster/paint.h"

#include <algorithm>

namespace platform::raster {
namespace {

// Our 8x8 hatch cells, row r and column c counted from the cell's top-left.
void hatch_rows(int hatch, std::uint8_t rows[8]) {
  for (int r = 0; r < 8; ++r) {
    std::uint8_t bits = 0;
    const bool horizontal = hatch == HS_HORIZONTAL || hatch == HS_CROSS;
    const bool vertical = hatch == HS_VERTICAL || hatch == HS_CROSS;
    const bool falling = hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS;
    const bool rising = hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS;
    if (horizontal && r == 3) bits = 0xFF;
    if (vertical) bits |= 0x80 >> 3;
    if (falling) bits |= static_cast<std::uint8_t>(0x80 >> r);       // c == r
    if (rising) bits |= static_cast<std::uint8_t>(0x80 >> (7 - r));  // c == 7 - r
    rows[r] = bits;
  }
}

}  // namespace

Ink pen_ink(const DeviceContext& dc) {
  Ink ink;
  ink.rop2 = dc.rop2;
  ink.fg = ColorToPixel(dc.pen != nullptr ? dc.pen->color : 0);
  return ink;
}

bool brush_ink(const DeviceContext& dc, const Brush* brush, int rop2, Ink* out) {
  if (brush == nullptr || brush->style == BS_NULL) return false;
  Ink ink;
  ink.rop2 = rop2;
  switch (brush->style) {
    case BS_SOLID:
      ink.fg = ColorToPixel(brush->color);
      break;
    case BS_HATCHED:
      ink.patterned = true;
      ink.fg = ColorToPixel(brush->color);
      ink.bg = ColorToPixel(dc.bk_color);
      ink.transparent = dc.bk_mode == TRANSPARENT;
      hatch_rows(brush->hatch, ink.rows);
      break;
    case BS_PATTERN:
      // Clear bits take the text colour, set bits the background colour;
      // both are always painted.
      ink.patterned = true;
      ink.fg = ColorToPixel(dc.text_color);
      ink.bg = ColorToPixel(dc.bk_color);
      for (int r = 0; r < 8; ++r) ink.rows[r] = static_cast<std::uint8_t>(~brush->pattern[r]);
      break;
    default:
      return false;
  }
  *out = ink;
  return true;
}

void paint_span_general(const Target& s, int y, int x0, int x1, const Ink& ink) {
  std::uint32_t* p = s.row(y) + x0;
  const int n = x1 - x0;
  if (!ink.patterned) {
    const std::uint32_t c = ink.fg;
    switch (ink.rop2) {
      case R2_COPYPEN:
        fill_pixels(p, n, c);
        return;
      case R2_XORPEN:
        for (int i = 0; i < n; ++i) p[i] ^= c;
        return;
      default:
        for (int i = 0; i < n; ++i) p[i] = apply_rop2(ink.rop2, c, p[i]);
        return;
    }
  }
  const unsigned bits = ink.rows[y & 7];
  if (ink.transparent) {
    for (int i = 0; i < n; ++i) {
      const int x = x0 + i;
      if ((bits >> (7 - (x & 7))) & 1) p[i] = apply_rop2(ink.rop2, ink.fg, p[i]);
    }
    return;
  }
  // The eight pixels of the pattern row, starting at x0's phase.
  std::uint32_t tile[8];
  for (int i = 0; i < 8; ++i) {
    const int x = (x0 + i) & 7;
    tile[i] = ((bits >> (7 - x)) & 1) ? ink.fg : ink.bg;
  }
  switch (ink.rop2) {
    case R2_COPYPEN:
      for (int i = 0; i < n; ++i) p[i] = tile[i & 7];
      return;
    case R2_XORPEN:
      for (int i = 0; i < n; ++i) p[i] ^= tile[i & 7];
      return;
    default:
      for (int i = 0; i < n; ++i) p[i] = apply_rop2(ink.rop2, tile[i & 7], p[i]);
      return;
  }
}

void paint_pixel_general(const Target& s, int x, int y, const Ink& ink) {
  std::uint32_t* p = s.row(y) + x;
  if (!ink.patterned) {
    *p = ink.rop2 == R2_COPYPEN  ? ink.fg
         : ink.rop2 == R2_XORPEN ? *p ^ ink.fg
                                 : apply_rop2(ink.rop2, ink.fg, *p);
    return;
  }
  const bool set = (ink.rows[y & 7] >> (7 - (x & 7))) & 1;
  if (!set && ink.transparent) return;
  *p = apply_rop2(ink.rop2, set ? ink.fg : ink.bg, *p);
}

}  // namespace platform::raster
