// Where a shape's pixels go. In copy mode straight onto the surface, brush
// first and pen after: painting a pixel twice there shows nothing, so the
// result is that of the coverage without building it. In every other mode
// into a Coverage, which paints each pixel once with the pen on top.
// Both offer area(), pen_pixel (inside area), pen_span and brush_span.
// Depends on coverage.h and paint.h.
#pragma once

#include <algorithm>

#include "platform/gdi/raster/coverage.h"
#include "platform/gdi/raster/paint.h"

namespace platform::raster {

class DirectSink {
 public:
  DirectSink(const Surface& s, const Ink* pen, const Ink* brush)
      : s_(s), pen_(pen), brush_(brush) {}
  const Box& area() const { return s_.clip; }
  void pen_pixel(int x, int y) { paint_pixel(s_, x, y, *pen_); }
  void pen_span(int y, int x0, int x1) { span(y, x0, x1, *pen_); }
  void brush_span(int y, int x0, int x1) { span(y, x0, x1, *brush_); }
  void prefetch(long long x, long long y) const { s_.prefetch(x, y); }

 private:
  void span(int y, int x0, int x1, const Ink& ink) {
    if (y < s_.clip.y0 || y >= s_.clip.y1) return;
    x0 = std::max(x0, s_.clip.x0);
    x1 = std::min(x1, s_.clip.x1);
    if (x0 < x1) paint_span(s_, y, x0, x1, ink);
  }
  const Surface& s_;
  const Ink* pen_;
  const Ink* brush_;
};

}  // namespace platform::raster
