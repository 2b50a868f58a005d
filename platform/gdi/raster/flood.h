// Flood fill: the 4-connected region around a seed, found first and painted
// after, so that painting cannot steer the search. Iterative, with its own
// stack; any size of surface.
// Depends on coverage.h.
#pragma once

#include <cstdint>

#include "platform/gdi/raster/coverage.h"

namespace platform::raster {

// Marks in the brush mask of `cov` the region of (x, y) inside the clip:
// pixels whose colour bits differ from `color` (to_border) or equal it (not
// to_border). The seed must lie inside the clip. False when memory runs out.
bool find_region(const Target& s, int x, int y, std::uint32_t color, bool to_border,
                 Coverage& cov);

}  // namespace platform::raster
