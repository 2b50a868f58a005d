// Wide pens: a path (device coordinates, pixel centres on integers) is cut
// into dashes, each dash widened into rectangles with square (or flat) caps
// and bevel triangles at its bends; dashes whose capped extents overlap on
// one segment are one rectangle. Each piece is convex and scanned on its
// own; a sweep down the rows merges the spans of the pieces in each row, so
// that their union is painted once. The cost grows with the pieces and the
// rows they cover, however many of them overlap. Pieces that cannot reach
// the clip are left out; that changes no pixel inside it.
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

// The union of many pieces, row by row: the pieces that cover a row each
// give their span, and the spans are merged. Few spans are sorted; many
// (thousands of squares of a thick dotted line over one row) are counted
// into the row instead, which costs the row's width once.
class PieceSweep {
 public:
  template <typename Emit>
  void scan(const std::vector<StrokePiece>& pieces, const Box& clip, Emit& emit) {
    waiting_.clear();
    active_.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const ConvexRows rows(pieces[i].p, pieces[i].n, kSub);
      if (rows.last() < rows.first() || rows.last() < clip.y0 || rows.first() >= clip.y1) continue;
      waiting_.push_back({std::max<long long>(rows.first(), clip.y0), i});
    }
    std::sort(waiting_.begin(), waiting_.end(),
              [](const Waiting& a, const Waiting& b) { return a.first < b.first; });
    const std::size_t width = static_cast<std::size_t>(clip.x1 - clip.x0);
    std::size_t next = 0;
    for (long long y = clip.y0; y < clip.y1; ++y) {
      if (active_.empty()) {
        if (next == waiting_.size()) return;
        y = std::max(y, waiting_[next].first);  // skip rows no piece covers
      }
      for (; next < waiting_.size() && waiting_[next].first <= y; ++next) {
        const StrokePiece& piece = pieces[waiting_[next].index];
        active_.emplace_back(piece.p, piece.n, kSub);
      }
      row_spans(y, clip);
      if (spans_.empty()) continue;
      if (spans_.size() * 8 < width) {
        merge_sorted(static_cast<int>(y), emit);
      } else {
        merge_counted(static_cast<int>(y), clip, emit);
      }
    }
  }

 private:
  struct Waiting {
    long long first;  // first row to scan
    std::size_t index;
  };

  // The active pieces' spans of row y, clipped; pieces that end leave.
  void row_spans(long long y, const Box& clip) {
    spans_.clear();
    for (std::size_t i = 0; i < active_.size();) {
      ConvexRows& rows = active_[i];
      long long x0 = 0, x1 = 0;
      const bool convex = rows.row(y, &x0, &x1);
      x0 = std::max<long long>(x0, clip.x0);
      x1 = std::min<long long>(x1, clip.x1);
      if (convex && x0 < x1) spans_.emplace_back(x0, x1);
      if (!convex || rows.last() <= y) {
        rows = active_.back();
        active_.pop_back();
      } else {
        ++i;
      }
    }
  }

  template <typename Emit>
  void merge_sorted(int y, Emit& emit) {
    std::sort(spans_.begin(), spans_.end());
    auto open = spans_[0];
    for (std::size_t i = 1; i < spans_.size(); ++i) {
      if (spans_[i].first <= open.second) {
        open.second = std::max(open.second, spans_[i].second);
      } else {
        emit(y, static_cast<int>(open.first), static_cast<int>(open.second));
        open = spans_[i];
      }
    }
    emit(y, static_cast<int>(open.first), static_cast<int>(open.second));
  }

  // Each span adds one where it starts and takes one away where it ends; a
  // column is covered while the running sum is above zero.
  template <typename Emit>
  void merge_counted(int y, const Box& clip, Emit& emit) {
    counts_.resize(static_cast<std::size_t>(clip.x1 - clip.x0) + 1, 0);
    long long lo = clip.x1, hi = clip.x0;
    for (const auto& [x0, x1] : spans_) {
      ++counts_[x0 - clip.x0];
      --counts_[x1 - clip.x0];
      lo = std::min(lo, x0);
      hi = std::max(hi, x1);
    }
    int depth = 0;
    long long open = 0;
    for (long long x = lo; x <= hi; ++x) {
      int& c = counts_[x - clip.x0];
      if (c == 0) continue;
      const int before = depth;
      depth += c;
      c = 0;  // left clean for the next row
      if (before == 0 && depth > 0) open = x;
      if (before > 0 && depth == 0) emit(y, static_cast<int>(open), static_cast<int>(x));
    }
  }

  std::vector<Waiting> waiting_;
  std::vector<ConvexRows> active_;
  std::vector<std::pair<long long, long long>> spans_;
  std::vector<int> counts_;
};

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
  thread_local PieceSweep sweep;
  sweep.scan(pieces, clip, emit);
}

}  // namespace platform::raster
