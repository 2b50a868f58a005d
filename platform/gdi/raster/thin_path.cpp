// One-pixel segments and polylines. The solid copy and exclusive-or loops
// step a pixel pointer; everything else goes through the general walk.
// Depends on thin_path.h and thin_line.h.
#include "platform/gdi/raster/thin_path.h"

#include <cmath>

namespace platform::raster {

void paint_thin_segment(const Target& s, IPt a, IPt b, const Ink& ink, const DashPattern& dashes) {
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
