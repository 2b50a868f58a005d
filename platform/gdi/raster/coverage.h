// The coverage of one drawing call: which pixels the pen takes and which the
// brush takes, as two bit masks over the clipped bounding box. A pixel set
// twice is still one pixel, and the pen wins over the brush, so painting the
// coverage touches every pixel of the call exactly once.
// Depends on target.h and paint.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/target.h"

namespace platform::raster {

class Coverage {
 public:
  static constexpr bool kDirect = false;
  // Empties both masks over `area` (device pixels, already clipped); false
  // when the memory cannot be had.
  bool reset(const Box& area);
  const Box& area() const { return area_; }

  void pen_pixel(int x, int y) {
    if (!area_.contains(x, y)) return;
    const int i = x - area_.x0;
    pen_[index(y) + (i >> 6)] |= std::uint64_t{1} << (i & 63);
  }
  void pen_span(int y, int x0, int x1) { set_span(pen_, y, x0, x1); }
  bool brush_has(int x, int y) const {
    const int i = x - area_.x0;
    return (brush_[index(y) + (i >> 6)] >> (i & 63)) & 1;
  }
  void brush_span(int y, int x0, int x1) { set_span(brush_, y, x0, x1); }
  // The first column of [x, end) in row y whose brush bit is clear, or end;
  // a word of set bits is passed over at once.
  int brush_next_clear(int y, int x, int end) const {
    const std::uint64_t* row = brush_.data() + index(y);
    const int stop = end - area_.x0;
    for (int i = x - area_.x0; i < stop; i = (i | 63) + 1) {
      const std::uint64_t clear = ~row[i >> 6] >> (i & 63);
      if (clear != 0) return std::min(i + __builtin_ctzll(clear), stop) + area_.x0;
    }
    return end;
  }
  void prefetch(long long, long long) const {}

  // Paints brush pixels (less pen pixels) with `brush`, then pen pixels with
  // `pen`; either ink may be null.
  void paint(const Target& s, const Ink* pen, const Ink* brush);

 private:
  std::size_t index(int y) const {
    return static_cast<std::size_t>(y - area_.y0) * static_cast<std::size_t>(words_);
  }
  void set_span(std::vector<std::uint64_t>& mask, int y, int x0, int x1);

  Box area_;
  int words_ = 0;
  std::vector<std::uint64_t> pen_, brush_, rest_;
};

// A per-thread coverage whose memory is kept between calls.
Coverage& scratch_coverage();

}  // namespace platform::raster
