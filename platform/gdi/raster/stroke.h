// Wide pens: a path (device coordinates, pixel centres on integers) is cut
// into dashes, each dash widened into rectangles with square (or flat) caps
// and bevel triangles at its bends. Each piece is convex and scanned on its
// own; a sweep down the rows merges the spans of the pieces in each row, so
// that their union is painted once. The cost grows with the pieces and the
// rows they cover, however many of them overlap (a thick dotted line is
// thousands of overlapping squares). Pieces that cannot reach the clip are
// left out; that changes no pixel inside it.
// Depends on dash.h and scan.h.
#pragma once

#include <algorithm>
#include <utility>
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

// Emits the union of the pieces as spans: rows ascending, spans ascending
// and disjoint (touching ones joined), already clipped. A pixel is in the
// union when it is in a piece, by the rules of scan.h; a single piece is
// just scanned.
template <typename Emit>
void scan_pieces(const std::vector<StrokePiece>& pieces, const Box& clip, Emit&& emit) {
  if (pieces.size() == 1) {
    scan_convex(pieces[0].p, pieces[0].n, kSub, clip, emit);
    return;
  }
  if (clip.empty()) return;
  struct Waiting {
    long long first;  // first row to scan
    std::size_t index;
  };
  thread_local std::vector<Waiting> waiting;
  thread_local std::vector<ConvexRows> active;
  thread_local std::vector<std::pair<long long, long long>> spans;
  waiting.clear();
  active.clear();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const ConvexRows rows(pieces[i].p, pieces[i].n, kSub);
    if (rows.last() < rows.first() || rows.last() < clip.y0 || rows.first() >= clip.y1) continue;
    waiting.push_back({std::max<long long>(rows.first(), clip.y0), i});
  }
  std::sort(waiting.begin(), waiting.end(),
            [](const Waiting& a, const Waiting& b) { return a.first < b.first; });
  std::size_t next = 0;
  for (long long y = clip.y0; y < clip.y1; ++y) {
    if (active.empty()) {
      if (next == waiting.size()) return;
      y = std::max(y, waiting[next].first);  // skip rows no piece covers
    }
    for (; next < waiting.size() && waiting[next].first <= y; ++next) {
      const StrokePiece& piece = pieces[waiting[next].index];
      active.emplace_back(piece.p, piece.n, kSub);
    }
    spans.clear();
    for (std::size_t i = 0; i < active.size();) {
      ConvexRows& rows = active[i];
      long long x0 = 0, x1 = 0;
      const bool convex = rows.row(y, &x0, &x1);
      x0 = std::max<long long>(x0, clip.x0);
      x1 = std::min<long long>(x1, clip.x1);
      if (convex && x0 < x1) spans.emplace_back(x0, x1);
      if (!convex || rows.last() <= y) {
        rows = active.back();
        active.pop_back();
      } else {
        ++i;
      }
    }
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    auto open = spans[0];
    for (std::size_t i = 1; i < spans.size(); ++i) {
      if (spans[i].first <= open.second) {
        open.second = std::max(open.second, spans[i].second);
      } else {
        emit(static_cast<int>(y), static_cast<int>(open.first), static_cast<int>(open.second));
        open = spans[i];
      }
    }
    emit(static_cast<int>(y), static_cast<int>(open.first), static_cast<int>(open.second));
  }
}

}  // namespace platform::raster
