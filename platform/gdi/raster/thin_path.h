// One-pixel pens along straight segments: a single segment is painted
// directly (its pixels are distinct); a polyline goes to a sink, which
// either paints at once (copy mode) or gathers a coverage so that vertices
// and crossings are painted once. Dashes are measured in arc length along
// the path: the pixel of step k of a segment of length len and m steps sits
// at len * k / m.
// Depends on dash.h, paint.h and thin_line.h.
#pragma once

#include <cmath>
#include <cstddef>

#include "platform/gdi/raster/dash.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/thin_line.h"

namespace platform::raster {

struct IPt {
  long long x, y;
};

// Half the width of a one-pixel pen: the square cap of every dash.
constexpr double kThinCap = 0.5;

// One segment, both ends included, painted straight onto the surface.
void paint_thin_segment(const Surface& s, IPt a, IPt b, const Ink& ink, const DashPattern& dashes);

// The pixels of a polyline (closed: back to its first point) into
// sink.pen_pixel, inside sink.area(); `phase` is the arc length already run
// before the first point. Returns the arc length at the end.
template <typename Sink>
double thin_path(Sink& sink, const IPt* pts, std::size_t n, bool closed, const DashPattern& dashes,
                 double phase = 0) {
  if (n == 0) return phase;
  const Box& area = sink.area();
  if (n == 1) {
    if ((dashes.solid() || dashes.covers(phase, kThinCap)) && pts[0].x >= area.x0 &&
        pts[0].x < area.x1 && pts[0].y >= area.y0 && pts[0].y < area.y1) {
      sink.pen_pixel(static_cast<int>(pts[0].x), static_cast<int>(pts[0].y));
    }
    return phase;
  }
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    const IPt a = pts[i], b = pts[(i + 1) % n];
    const ThinLine line(a.x, a.y, b.x, b.y);
    const double len = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    long long k0 = 0, k1 = 0;
    if (line.clip(area, &k0, &k1)) {
      if (dashes.solid()) {
        walk_thin_line(line, k0, k1, [&](int x, int y, long long) { sink.pen_pixel(x, y); });
      } else {
        const double per_step = line.major > 0 ? len / static_cast<double>(line.major) : 0;
        walk_thin_line(line, k0, k1, [&](int x, int y, long long k) {
          if (dashes.covers(phase + per_step * static_cast<double>(k), kThinCap)) {
            sink.pen_pixel(x, y);
          }
        });
      }
    }
    phase += len;
  }
  return phase;
}

}  // namespace platform::raster
