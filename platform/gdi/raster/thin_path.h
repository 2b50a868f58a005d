// One-pixel pens along straight segments: a single segment is painted
// directly (its pixels are distinct), a polyline goes through the coverage
// so that vertices and crossings are painted once. Dashes are measured in
// arc length along the path: the pixel of step k of a segment of length len
// and m steps sits at len * k / m.
// Depends on coverage.h, dash.h and thin_line.h.
#pragma once

#include <cstddef>

#include "platform/gdi/raster/coverage.h"
#include "platform/gdi/raster/dash.h"
#include "platform/gdi/raster/paint.h"

namespace platform::raster {

struct IPt {
  long long x, y;
};

// Half the width of a one-pixel pen: the square cap of every dash.
constexpr double kThinCap = 0.5;

// One segment, both ends included, painted straight onto the surface.
void paint_thin_segment(const Surface& s, IPt a, IPt b, const Ink& ink, const DashPattern& dashes);

// The pixels of a polyline (closed: back to its first point) into the pen
// mask of `cov`; `phase` is the arc length already run before the first
// point. Returns the arc length at the end.
double cover_thin_path(Coverage& cov, const IPt* pts, std::size_t n, bool closed,
                       const DashPattern& dashes, double phase = 0);

}  // namespace platform::raster
