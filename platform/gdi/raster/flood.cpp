// Scanline region search with a stack of seeds. Depends on flood.h.
#include "platform/gdi/raster/flood.h"

#include <new>
#include <vector>

namespace platform::raster {
namespace {

struct Seed {
  int x, y;
};

}  // namespace

bool find_region(const Target& s, int x, int y, std::uint32_t color, bool to_border,
                 Coverage& cov) {
  if (!cov.reset(s.clip)) return false;
  const Box& box = s.clip;
  const std::uint32_t want = color & kRgbMask;
  auto fillable = [&](const std::uint32_t* row, int px) {
    return ((row[px] & kRgbMask) != want) == to_border;
  };
  try {
    std::vector<Seed> stack;
    stack.push_back(Seed{x, y});
    while (!stack.empty()) {
      const Seed seed = stack.back();
      stack.pop_back();
      const std::uint32_t* row = s.row(seed.y);
      if (cov.brush_has(seed.x, seed.y) || !fillable(row, seed.x)) continue;
      int l = seed.x, r = seed.x + 1;
      while (l > box.x0 && fillable(row, l - 1)) --l;
      while (r < box.x1 && fillable(row, r)) ++r;
      cov.brush_span(seed.y, l, r);
      // One seed for every run of unvisited region pixels above and below;
      // runs already visited (the row the fill came from) are passed over
      // a word of the mask at a time.
      for (int ny : {seed.y - 1, seed.y + 1}) {
        if (ny < box.y0 || ny >= box.y1) continue;
        const std::uint32_t* nrow = s.row(ny);
        for (int px = cov.brush_next_clear(ny, l, r); px < r;
             px = cov.brush_next_clear(ny, px, r)) {
          if (!fillable(nrow, px)) {
            ++px;
            continue;
          }
          stack.push_back(Seed{px, ny});
          for (++px; px < r && fillable(nrow, px) && !cov.brush_has(px, ny);) ++px;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace platform::raster
