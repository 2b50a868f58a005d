// Where a shape's pixels go. In copy mode straight onto the surface, brush
// first and pen after: painting a pixel twice there shows nothing, so the
// result is that of the coverage without building it. In every other mode
// into a Coverage, which paints each pixel once with the pen on top.
// Both offer area(), pen_pixel (inside area), pen_span and brush_span.
// Depends on coverage.h, paint.h and thin_path.h.
#pragma once

#include <algorithm>

#include "platform/gdi/raster/coverage.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/thin_path.h"

namespace platform::raster {

class DirectSink {
 public:
  static constexpr bool kDirect = true;
  DirectSink(const Target& s, const Ink* pen, const Ink* brush) : s_(s), pen_(pen), brush_(brush) {}
  const Box& area() const { return s_.clip; }
  void pen_pixel(int x, int y) { paint_pixel(s_, x, y, *pen_); }
  __attribute__((always_inline)) void pen_span(int y, int x0, int x1) { span(y, x0, x1, *pen_); }
  __attribute__((always_inline)) void brush_span(int y, int x0, int x1) {
    span(y, x0, x1, *brush_);
  }
  // A pen span known to lie inside the clip. The runs of an outline are
  // mostly a single pixel (along its steep parts every run is): a solid
  // copy stores that in place, and fills the longer ones.
  __attribute__((always_inline)) void pen_span_inside(int y, int x0, int x1) {
    if (pen_->patterned || pen_->rop2 != R2_COPYPEN) {
      paint_span(s_, y, x0, x1, *pen_);
      return;
    }
    const std::uint32_t c = pen_->fg;
    std::uint32_t* p = s_.row(y) + x0;
    if (x1 - x0 == 1) {
      *p = c;
    } else {
      fill_pixels(p, x1 - x0, c);
    }
  }
  void prefetch(long long x, long long y) const { s_.prefetch(x, y); }
  // A solid one-pixel segment's clipped steps with the pixel-pointer walk,
  // when the pen's ink allows it; false otherwise.
  bool solid_segment(const ThinLine& line, long long k0, long long k1) {
    if (pen_->patterned || pen_->rop2 != R2_COPYPEN) return false;
    solid_walk<false>(s_, line, k0, k1, pen_->fg);
    return true;
  }

 private:
  __attribute__((always_inline)) void span(int y, int x0, int x1, const Ink& ink) {
    if (y < s_.clip.y0 || y >= s_.clip.y1) return;
    x0 = std::max(x0, s_.clip.x0);
    x1 = std::min(x1, s_.clip.x1);
    if (x0 < x1) paint_span(s_, y, x0, x1, ink);
  }
  const Target& s_;
  const Ink* pen_;
  const Ink* brush_;
};

}  // namespace platform::raster
