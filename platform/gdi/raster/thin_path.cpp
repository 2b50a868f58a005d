// One-pixel segments and polylines. The solid copy and exclusive-or loops
// step a pixel pointer; everything else goes through the general walk.
// Depends on thin_path.h and thin_line.h.
#include "platform/gdi/raster/thin_path.h"

#include <cmath>

namespace platform::raster {
namespace {

template <bool kXor>
void solid_walk(const Surface& s, const ThinLine& line, long long k0, long long k1,
                std::uint32_t c) {
  long long off = line.offset(k0);
  const long long m2 = 2 * line.major, step = 2 * line.minor;
  long long r, threshold;
  if (line.major == 0) {
    r = -1;
    threshold = 1;
  } else if (line.minor_step > 0) {
    r = static_cast<long long>(static_cast<i128>(2) * k0 * line.minor - line.major -
                               static_cast<i128>(off) * m2);
    threshold = 1;
  } else {
    r = static_cast<long long>(static_cast<i128>(2) * k0 * line.minor + line.major -
                               static_cast<i128>(off) * m2) -
        m2;
    threshold = 0;
  }
  const long long x = line.steep ? line.x0 + line.minor_step * off : line.x0 + line.major_step * k0;
  const long long y = line.steep ? line.y0 + line.major_step * k0 : line.y0 + line.minor_step * off;
  std::uint32_t* p = s.row(static_cast<int>(y)) + x;
  const std::ptrdiff_t major_delta =
      line.steep ? line.major_step * s.pitch : static_cast<std::ptrdiff_t>(line.major_step);
  const std::ptrdiff_t minor_delta =
      line.steep ? static_cast<std::ptrdiff_t>(line.minor_step) : line.minor_step * s.pitch;
  // Where the walk will be some steps on: on surfaces larger than the cache
  // each new row is a miss, and asking early overlaps them.
  constexpr int kAhead = 16;
  const std::ptrdiff_t ahead =
      4 *
      (kAhead * major_delta +
       (line.major > 0 ? (kAhead * line.minor + line.major / 2) / line.major : 0) * minor_delta);
  for (long long n = k1 - k0 + 1; n > 0; --n) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + ahead),
                       1);
    if (kXor) {
      *p ^= c;
    } else {
      *p = c;
    }
    p += major_delta;
    r += step;
    // Branch-free: for most slopes the step pattern defeats prediction,
    // and on large surfaces the misses of the next rows overlap.
    const long long over = -static_cast<long long>(r >= threshold);
    p += minor_delta & over;
    r -= m2 & over;
  }
}

}  // namespace

void paint_thin_segment(const Surface& s, IPt a, IPt b, const Ink& ink, const DashPattern& dashes) {
  const ThinLine line(a.x, a.y, b.x, b.y);
  long long k0 = 0, k1 = 0;
  if (!line.clip(s.clip, &k0, &k1)) return;
  if (dashes.solid() && !ink.patterned && ink.rop2 == R2_COPYPEN) {
    solid_walk<false>(s, line, k0, k1, ink.fg);
    return;
  }
  if (dashes.solid() && !ink.patterned && ink.rop2 == R2_XORPEN) {
    solid_walk<true>(s, line, k0, k1, ink.fg);
    return;
  }
  const double len = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
  const double per_step = line.major > 0 ? len / static_cast<double>(line.major) : 0;
  walk_thin_line(line, k0, k1, [&](int x, int y, long long k) {
    if (dashes.solid() || dashes.covers(per_step * static_cast<double>(k), kThinCap)) {
      paint_pixel(s, x, y, ink);
    }
  });
}

}  // namespace platform::raster
