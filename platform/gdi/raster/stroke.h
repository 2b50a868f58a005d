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

// One convex piece of a stroke outline (a rectangle, a square or a bevel),
// in kSub units.
struct StrokePiece {
  FixPt p[4];
  int n;
};

// The outline of `path` stroked with `style` and `dashes`, as pieces.
void stroke_path(const std::vector<Vec>& path, bool closed, const StrokeStyle& style,
                 const DashPattern& dashes, const Box& clip, std::vector<StrokePiece>& out);

// Emits the union of the pieces as spans (see EdgeTable::scan); a single
// piece is scanned as the convex polygon it is.
template <typename Emit>
void scan_pieces(const std::vector<StrokePiece>& pieces, const Box& clip, Emit&& emit) {
  if (pieces.size() == 1) {
    scan_convex(pieces[0].p, pieces[0].n, kSub, clip, emit);
    return;
  }
  thread_local EdgeTable table(kSub);
  table.reset(kSub);
  for (const StrokePiece& piece : pieces) table.add_polygon(piece.p, piece.n, true);
  table.scan(true, clip, emit);
}

}  // namespace platform::raster
