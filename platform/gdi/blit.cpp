// Block transfers and bitmap bits: BitBlt, StretchBlt, GetBitmapBits and
// SetBitmapBits. Only the destination is clipped; source pixels outside the
// source bitmap are not transferred. Raster operations act on the colour bits.
// Depends on gdi.h and raster/.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/target.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

using raster::Box;
using raster::kRgbMask;
using raster::Target;

int clamp_coord(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
}

// Whether bits 16..23 of a ternary operation read the source or the pattern.
bool reads_source(DWORD rop) {
  const unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
bool reads_pattern(DWORD rop) {
  const unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// One row of the transfer: n pixels from s to d under rop. The colour bits
// only: the unused top byte stays zero.
void blit_row(std::uint32_t* d, const std::uint32_t* s, int n, DWORD rop, const raster::Ink* pat,
              const Target& dst, int x, int y) {
  switch (rop) {
    case SRCCOPY:
      std::memmove(d, s, static_cast<std::size_t>(n) * 4);
      return;
    case SRCINVERT:
      for (int i = 0; i < n; ++i) d[i] ^= s[i];
      return;
    case SRCPAINT:
      for (int i = 0; i < n; ++i) d[i] |= s[i];
      return;
    case SRCAND:
      for (int i = 0; i < n; ++i) d[i] &= s[i];
      return;
    case NOTSRCCOPY:
      for (int i = 0; i < n; ++i) d[i] = ~s[i] & kRgbMask;
      return;
    default:
      break;
  }
  for (int i = 0; i < n; ++i) {
    std::uint32_t p = 0;
    if (pat != nullptr) {
      const bool set = !pat->patterned || ((pat->rows[y & 7] >> (7 - ((x + i) & 7))) & 1);
      p = set ? pat->fg : pat->bg;
    }
    d[i] = raster::apply_rop3(rop, p, s != nullptr ? s[i] : 0, d[i]);
  }
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  Target d;
  if (!raster::target_of(dst, &d)) return FALSE;
  if (width <= 0 || height <= 0) return width == 0 || height == 0 ? TRUE : FALSE;
  const bool with_source = reads_source(rop);
  Target s;
  if (with_source && !raster::bitmap_of(src, &s)) return FALSE;
  raster::Ink pattern;
  const raster::Ink* pat = nullptr;
  if (reads_pattern(rop)) {
    if (!raster::brush_ink(*dst, dst->brush, R2_COPYPEN, &pattern)) {
      pattern = raster::Ink{};  // a hollow brush reads as black
    }
    pat = &pattern;
  }

  const long long dx0 = static_cast<long long>(x) + d.ox;
  const long long dy0 = static_cast<long long>(y) + d.oy;
  Box box{clamp_coord(dx0), clamp_coord(dy0), clamp_coord(dx0 + width), clamp_coord(dy0 + height)};
  box = raster::intersect(box, d.clip);
  // Source offset: source device = destination device + shift.
  long long shift_x = 0, shift_y = 0;
  if (with_source) {
    shift_x = static_cast<long long>(sx) + s.ox - dx0;
    shift_y = static_cast<long long>(sy) + s.oy - dy0;
    Box in_src{clamp_coord(-shift_x), clamp_coord(-shift_y), clamp_coord(s.width - shift_x),
               clamp_coord(s.height - shift_y)};
    box = raster::intersect(box, in_src);
  }
  if (box.empty()) return TRUE;
  const int n = box.x1 - box.x0;

  // Overlapping source and destination in one bitmap: read the source first.
  std::vector<std::uint32_t> copy;
  const bool same = with_source && s.base == d.base;
  if (same) {
    try {
      copy.resize(static_cast<std::size_t>(n) * (box.y1 - box.y0));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    for (int yy = box.y0; yy < box.y1; ++yy) {
      std::memcpy(copy.data() + static_cast<std::size_t>(yy - box.y0) * n,
                  s.row(static_cast<int>(yy + shift_y)) + (box.x0 + shift_x),
                  static_cast<std::size_t>(n) * 4);
    }
  }
  if (rop == SRCCOPY && !same) {
    const std::uint32_t* sp = s.row(static_cast<int>(box.y0 + shift_y)) + (box.x0 + shift_x);
    std::uint32_t* dp = d.row(box.y0) + box.x0;
    for (int yy = box.y0; yy < box.y1; ++yy, sp += s.pitch, dp += d.pitch) {
      raster::copy_pixels(dp, sp, n);
    }
    return TRUE;
  }
  for (int yy = box.y0; yy < box.y1; ++yy) {
    const std::uint32_t* sp = nullptr;
    if (same) {
      sp = copy.data() + static_cast<std::size_t>(yy - box.y0) * n;
    } else if (with_source) {
      sp = s.row(static_cast<int>(yy + shift_y)) + (box.x0 + shift_x);
    }
    std::uint32_t* dp = d.row(yy) + box.x0;
    if (!with_source) {
      if (rop == BLACKNESS) {
        std::fill_n(dp, n, 0u);
        continue;
      }
      if (rop == WHITENESS) {
        std::fill_n(dp, n, kRgbMask);
        continue;
      }
    }
    blit_row(dp, sp, n, rop, pat, d, box.x0, yy);
  }
  return TRUE;
}

// Enlarging repeats the nearest source pixel; shrinking combines the source
// pixels that fall on one destination pixel with AND, the platform's default
// stretch mode. Opposite signs of the two widths (or heights) mirror.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  if (width == swidth && height == sheight && width > 0 && height > 0) {
    return BitBlt(dst, x, y, width, height, src, sx, sy, rop);
  }
  Target d;
  if (!raster::target_of(dst, &d)) return FALSE;
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return TRUE;
  const bool with_source = reads_source(rop);
  Target s;
  if (with_source && !raster::bitmap_of(src, &s)) return FALSE;
  raster::Ink pattern;
  const raster::Ink* pat = nullptr;
  if (reads_pattern(rop)) {
    if (!raster::brush_ink(*dst, dst->brush, R2_COPYPEN, &pattern)) pattern = raster::Ink{};
    pat = &pattern;
  }
  // Normalise both rectangles to positive sizes, remembering the mirroring.
  // A negative size runs left (or up) from the corner given, which is the
  // first pixel: x + w - 1 with width -w mirrors the columns x .. x + w - 1.
  auto normalise = [](long long& origin, long long& size, bool& flip) {
    if (size >= 0) return;
    origin += size + 1;
    size = -size;
    flip = !flip;
  };
  long long dx0 = static_cast<long long>(x) + d.ox, dy0 = static_cast<long long>(y) + d.oy;
  long long w = width, h = height;
  long long sx0 = static_cast<long long>(sx) + s.ox, sy0 = static_cast<long long>(sy) + s.oy;
  long long sw = swidth, sh = sheight;
  bool flip_x = false, flip_y = false;
  normalise(dx0, w, flip_x);
  normalise(dy0, h, flip_y);
  normalise(sx0, sw, flip_x);
  normalise(sy0, sh, flip_y);

  Box box{clamp_coord(dx0), clamp_coord(dy0), clamp_coord(dx0 + w), clamp_coord(dy0 + h)};
  box = raster::intersect(box, d.clip);
  if (box.empty()) return TRUE;
  // Source block [first, last) of destination index i (0 .. size-1).
  auto block = [](long long i, long long dsize, long long ssize, bool flip, long long* first,
                  long long* last) {
    if (flip) i = dsize - 1 - i;
    *first = i * ssize / dsize;
    *last = std::max(*first + 1, (i + 1) * ssize / dsize);
  };
  for (int yy = box.y0; yy < box.y1; ++yy) {
    long long r0 = 0, r1 = 0;
    block(yy - dy0, h, sh, flip_y, &r0, &r1);
    std::uint32_t* dp = d.row(yy);
    for (int xx = box.x0; xx < box.x1; ++xx) {
      std::uint32_t sv = 0;
      if (with_source) {
        long long c0 = 0, c1 = 0;
        block(xx - dx0, w, sw, flip_x, &c0, &c1);
        const long long ax = sx0 + c0, bx = sx0 + c1, ay = sy0 + r0, by = sy0 + r1;
        if (ax < 0 || ay < 0 || bx > s.width || by > s.height) continue;
        sv = kRgbMask;
        for (long long ry = ay; ry < by; ++ry) {
          const std::uint32_t* sp = s.row(static_cast<int>(ry));
          for (long long rx = ax; rx < bx; ++rx) sv &= sp[rx];
        }
      }
      blit_row(dp + xx, with_source ? &sv : nullptr, 1, rop, pat, d, xx, yy);
    }
  }
  return TRUE;
}

namespace {

// Row length of the bits interface: 4 bytes a pixel, or 1-bit rows padded to
// 16 bits.
std::size_t row_bytes(const Bitmap& b) {
  return b.bits_pixel == 1 ? static_cast<std::size_t>((b.width + 15) / 16 * 2)
                           : static_cast<std::size_t>(b.width) * 4;
}

}  // namespace

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* out) {
  if (bitmap == nullptr || out == nullptr || bytes <= 0) return 0;
  const std::size_t rb = row_bytes(*bitmap);
  std::size_t left = std::min<std::size_t>(static_cast<std::size_t>(bytes), rb * bitmap->height);
  auto* o = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  for (int y = 0; left > 0; ++y) {
    const std::size_t n = std::min(left, rb);
    const std::uint8_t* row =
        bitmap->bits_pixel == 1 ? bitmap->mono.data() + static_cast<std::size_t>(y) * bitmap->stride
                                : reinterpret_cast<const std::uint8_t*>(bitmap->row(y));
    std::memcpy(o + done, row, n);
    done += n;
    left -= n;
  }
  return static_cast<LONG>(done);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* in) {
  // The placeholder of fresh contexts is shared by every thread: never written.
  if (bitmap == nullptr || in == nullptr || bytes == 0 || bitmap->stock) return 0;
  const std::size_t rb = row_bytes(*bitmap);
  std::size_t left = std::min<std::size_t>(bytes, rb * bitmap->height);
  const auto* src = static_cast<const std::uint8_t*>(in);
  std::size_t done = 0;
  for (int y = 0; left > 0; ++y) {
    const std::size_t n = std::min(left, rb);
    if (bitmap->bits_pixel == 1) {
      std::memcpy(bitmap->mono.data() + static_cast<std::size_t>(y) * bitmap->stride, src + done,
                  n);
    } else {
      std::uint32_t* row = bitmap->row(y);
      std::memcpy(row, src + done, n);
      for (std::size_t i = 0; i < (n + 3) / 4; ++i) row[i] &= kRgbMask;
    }
    done += n;
    left -= n;
  }
  return static_cast<LONG>(done);
}

}  // namespace platform
