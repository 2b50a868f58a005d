// The span painter: what goes into the pixels that a shape covers. An Ink is
// a solid colour or an 8x8 two-colour pattern (hatches, pattern brushes)
// aligned to the surface's top-left corner, combined with the surface under
// a binary raster operation (copy, exclusive-or, or any of the sixteen).
// Depends on target.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gdi/raster/target.h"

namespace platform::raster {

struct Ink {
  bool patterned = false;    // false: every pixel gets fg
  bool transparent = false;  // patterned: clear bits leave the pixel alone
  int rop2 = R2_COPYPEN;
  std::uint32_t fg = 0, bg = 0;  // surface pixels (0x00RRGGBB)
  std::uint8_t rows[8] = {};     // patterned: bit (7 - x % 8) of rows[y % 8] set = fg
};

// The pen's colour under the context's raster operation.
Ink pen_ink(const DeviceContext& dc);
// The brush's paint under raster operation `rop2`; false for a null or
// hollow brush, which paints nothing.
bool brush_ink(const DeviceContext& dc, const Brush* brush, int rop2, Ink* out);

// n pixels of colour c from p on, 64 bytes a step: short and middling runs
// (the rows of most shapes) are faster this way than through a call.
inline void fill_pixels(std::uint32_t* p, int n, std::uint32_t c) {
  typedef std::uint32_t V __attribute__((vector_size(16)));
  const V v = {c, c, c, c};
  if (n < 4) {
    if (n > 0) p[0] = c;
    if (n > 1) p[1] = c;
    if (n > 2) p[2] = c;
    return;
  }
  int i = 0;
  if (n >= 64) {
    // Aligned stores from the first 16-byte boundary on.
    for (; (reinterpret_cast<std::uintptr_t>(p + i) & 15) != 0; ++i) p[i] = c;
  }
  for (; i + 16 <= n; i += 16) {
    std::memcpy(p + i, &v, 16);
    std::memcpy(p + i + 4, &v, 16);
    std::memcpy(p + i + 8, &v, 16);
    std::memcpy(p + i + 12, &v, 16);
  }
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &v, 16);
  // The last four, overlapping what is done: no loop over the remainder.
  if (i < n) std::memcpy(p + n - 4, &v, 16);
}

// n pixels from s to d (not overlapping); long rows go to memcpy.
inline void copy_pixels(std::uint32_t* d, const std::uint32_t* s, int n) {
  if (n >= 256) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
    return;
  }
  if (n < 4) {
    for (int i = 0; i < n; ++i) d[i] = s[i];
    return;
  }
  typedef std::uint32_t V __attribute__((vector_size(16)));
  int i = 0;
  for (; (reinterpret_cast<std::uintptr_t>(d + i) & 15) != 0; ++i) d[i] = s[i];
  for (; i + 16 <= n; i += 16) {
    V a, b, c, e;
    std::memcpy(&a, s + i, 16);
    std::memcpy(&b, s + i + 4, 16);
    std::memcpy(&c, s + i + 8, 16);
    std::memcpy(&e, s + i + 12, 16);
    std::memcpy(d + i, &a, 16);
    std::memcpy(d + i + 4, &b, 16);
    std::memcpy(d + i + 8, &c, 16);
    std::memcpy(d + i + 12, &e, 16);
  }
  for (; i + 4 <= n; i += 4) {
    V a;
    std::memcpy(&a, s + i, 16);
    std::memcpy(d + i, &a, 16);
  }
  if (i < n) {  // the last four again, overlapping
    V a;
    std::memcpy(&a, s + n - 4, 16);
    std::memcpy(d + n - 4, &a, 16);
  }
}

void paint_span_general(const Target& s, int y, int x0, int x1, const Ink& ink);

// Paints pixels x0 .. x1-1 of row y. The caller has clipped: the span lies
// inside the surface's clip and x0 < x1.
inline void paint_span(const Target& s, int y, int x0, int x1, const Ink& ink) {
  if (!ink.patterned && ink.rop2 == R2_COPYPEN) {
    fill_pixels(s.row(y) + x0, x1 - x0, ink.fg);
    return;
  }
  paint_span_general(s, y, x0, x1, ink);
}

void paint_pixel_general(const Target& s, int x, int y, const Ink& ink);

// One pixel under the ink (the pattern looked up at x, y).
inline void paint_pixel(const Target& s, int x, int y, const Ink& ink) {
  if (!ink.patterned && ink.rop2 == R2_COPYPEN) {
    s.row(y)[x] = ink.fg;
    return;
  }
  paint_pixel_general(s, x, y, ink);
}

// Each bit of the result is bit ((P << 1) | D) of (rop2 - 1).
inline std::uint32_t apply_rop2(int rop2, std::uint32_t p, std::uint32_t d) {
  const unsigned r = static_cast<unsigned>(rop2 - 1);
  std::uint32_t out = 0;
  if (r & 1) out |= ~p & ~d;
  if (r & 2) out |= ~p & d;
  if (r & 4) out |= p & ~d;
  if (r & 8) out |= p & d;
  return out & kRgbMask;
}

// Each bit of the result is bit ((P << 2) | (S << 1) | D) of the truth table
// in bits 16..23 of a ternary raster operation.
inline std::uint32_t apply_rop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s,
                                std::uint32_t d) {
  const unsigned table = (rop >> 16) & 0xFF;
  std::uint32_t out = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((table >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & kRgbMask;
}

}  // namespace platform::raster
