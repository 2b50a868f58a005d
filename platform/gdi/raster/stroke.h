// Wide pens: a path (device coordinates, pixel centres on integers) is cut
// into dashes, each dash widened into rectangles with square (or flat) caps
// and bevel triangles at its bends. The pieces go into an edge table as
// positively turned polygons, so that one nonzero scan paints their union
// once. Pieces that cannot reach the clip are left out; that changes no
// pixel inside it.
// Depends on dash.h and scan.h.
#pragma once

#include <vector>

#include "platform/gdi/raster/dash.h"
#include "platform/gdi/raster/scan.h"

namespace platform::raster {

struct Vec {
  double x, y;
};

struct StrokeStyle {
  double width = 1;
  bool caps = true;  // square caps; false: flat
};

// Adds the outline of `path` stroked with `style` and `dashes` to `edges`
// (which must use scale kSub).
void stroke_path(const std::vector<Vec>& path, bool closed, const StrokeStyle& style,
                 const DashPattern& dashes, const Box& clip, EdgeTable& edges);

}  // namespace platform::raster
