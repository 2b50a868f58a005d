// Scan conversion of polygons into spans of pixel centres, even-odd or
// nonzero. Vertices are integers in 1/scale pixel units (scale 1 for the
// integer polygons of Polygon, kSub for stroke outlines). A pixel centre
// (x, y) is covered when it lies inside; on an edge, left and top edges
// count as inside, right and bottom edges as outside. Each edge's crossing is
// computed exactly from the edge itself, so clipping changes nothing but
// which rows and columns are reported.
// Depends on target.h and thin_line.h (exact division helpers).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/gdi/raster/target.h"
#include "platform/gdi/raster/thin_line.h"

namespace platform::raster {

constexpr int kSub = 256;  // subpixel units of stroke outlines

struct FixPt {
  long long x, y;
};

// An edge's crossing of successive row centres, exactly: pixel q =
// ceil(N / d) for the current row, with remainder f = N - q d in (-d, 0];
// each row adds qd d + rd to N.
struct Active {
  long long q, f, qd, rd, d;
  int last;  // last row, cut to the int range (rows beyond never show)
  int dir;
  // Without a branch: whether the remainder overflows is as good as random.
  void step() {
    q += qd;
    f += rd;
    const long long over = -static_cast<long long>(f > 0);
    q -= over;
    f -= d & over;
  }
};

// The crossing of the edge a -> b (a.y < b.y) with the centre of row y.
inline Active start_edge(FixPt a, FixPt b, long long y, int scale) {
  const i128 dy = b.y - a.y, dx = b.x - a.x;
  const i128 d = dy * scale;
  const i128 n = static_cast<i128>(a.x) * dy + (static_cast<i128>(y) * scale - a.y) * dx;
  Active r;
  r.q = ceil_div(n, d);
  r.f = static_cast<long long>(n - static_cast<i128>(r.q) * d);
  const i128 inc = dx * scale;
  r.qd = floor_div(inc, d);
  r.rd = static_cast<long long>(inc - static_cast<i128>(r.qd) * d);
  r.d = static_cast<long long>(d);
  r.last = 0;
  r.dir = 1;
  return r;
}

// A convex polygon's span in each row, row by row downwards: the two chains
// from its top vertex to its bottom one, each stepped exactly as an edge of
// the general scan is, so the spans are those of a scan of the polygon alone.
class ConvexRows {
 public:
  ConvexRows(const FixPt* p, int n, int scale) : p_(p), n_(n), scale_(scale) {
    if (n < 3) return;
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
      if (p[i].y < p[top].y) top = i;
      if (p[i].y > p[bottom].y) bottom = i;
    }
    if (p[top].y == p[bottom].y) return;
    chains_[0].at = chains_[1].at = top;
    chains_[0].step = 1;
    chains_[1].step = n - 1;
    first_ = ceil_div(p[top].y, scale);
    last_ = ceil_div(p[bottom].y, scale) - 1;
  }
  // The rows whose centres the polygon covers (none when last < first).
  long long first() const { return first_; }
  long long last() const { return last_; }

  // The span [x0, x1) of row y, for any first row in first() .. last() and
  // then each next one in turn. False when the polygon was not convex.
  __attribute__((always_inline)) bool row(long long y, long long* x0, long long* x1) {
    for (Chain& c : chains_) {
      if (c.last >= y) continue;
      // Move down the chain to the edge that crosses this row.
      for (int guard = 0;; ++guard) {
        if (guard > n_) return false;
        const int next = (c.at + c.step) % n_;
        const FixPt a = p_[c.at], b = p_[next];
        c.at = next;
        if (b.y <= a.y) continue;  // flat
        const long long last = ceil_div(b.y, scale_) - 1;
        if (last < y) continue;
        c.a = start_edge(a, b, y, scale_);
        c.last = last;
        break;
      }
    }
    *x0 = chains_[0].a.q;
    *x1 = chains_[1].a.q;
    if (*x0 > *x1) std::swap(*x0, *x1);
    chains_[0].a.step();
    chains_[1].a.step();
    return true;
  }

 private:
  struct Chain {
    int at = 0, step = 1;
    long long last = INT64_MIN;  // last row of the current edge
    Active a{};
  };
  const FixPt* p_;
  int n_;
  int scale_;
  long long first_ = 1, last_ = 0;
  Chain chains_[2];
};

// One convex polygon: one span per row, the same spans as a scan of the
// polygon alone, without the sorting.
template <typename Emit>
void scan_convex(const FixPt* p, int n, int scale, const Box& clip, Emit&& emit) {
  if (clip.empty()) return;
  ConvexRows rows(p, n, scale);
  const long long first = std::max<long long>(rows.first(), clip.y0);
  const long long end = std::min<long long>(rows.last(), clip.y1 - 1);
  for (long long y = first; y <= end; ++y) {
    long long x0, x1;
    if (!rows.row(y, &x0, &x1)) return;
    x0 = std::max<long long>(x0, clip.x0);
    x1 = std::min<long long>(x1, clip.x1);
    if (x0 < x1) emit(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
  }
}

class EdgeTable {
 public:
  explicit EdgeTable(int scale = 1) : scale_(scale) {}
  void reset(int scale) {
    scale_ = scale;
    edges_.clear();
  }
  bool empty() const { return edges_.empty(); }

  // Directed edge a -> b; horizontal edges cross no row centre and are
  // dropped.
  void add_edge(FixPt a, FixPt b) {
    if (a.y == b.y) return;
    Edge e;
    e.dir = a.y < b.y ? 1 : -1;
    if (a.y > b.y) std::swap(a, b);
    e.x0 = a.x;
    e.y0 = a.y;
    e.x1 = b.x;
    e.y1 = b.y;
    e.first = ceil_div(a.y, scale_);
    e.last = ceil_div(b.y, scale_) - 1;
    if (e.first > e.last) return;
    edges_.push_back(e);
  }

  // A closed polygon. With `positive`, it is first turned to positive
  // orientation, so that a nonzero scan of many such pieces is their union.
  void add_polygon(const FixPt* p, int n, bool positive) {
    if (n < 2) return;
    bool reverse = false;
    if (positive) {
      i128 area = 0;
      for (int i = 0; i < n; ++i) {
        const FixPt& a = p[i];
        const FixPt& b = p[(i + 1) % n];
        area += static_cast<i128>(a.x) * b.y - static_cast<i128>(b.x) * a.y;
      }
      reverse = area < 0;
    }
    for (int i = 0; i < n; ++i) {
      const FixPt& a = p[i];
      const FixPt& b = p[(i + 1) % n];
      if (reverse) {
        add_edge(b, a);
      } else {
        add_edge(a, b);
      }
    }
  }

  // Calls emit(y, x0, x1) for the covered pixels x0 .. x1-1 of each row in
  // `clip`: rows ascending, spans ascending and disjoint, already clipped.
  template <typename Emit>
  void scan(bool nonzero, const Box& clip, Emit&& emit) {
    if (nonzero) {
      scan_rule<true>(clip, emit);
    } else {
      scan_rule<false>(clip, emit);
    }
  }

 private:
  template <bool kNonzero, typename Emit>
  void scan_rule(const Box& clip, Emit& emit) {
    if (edges_.empty() || clip.empty()) return;
    std::sort(edges_.begin(), edges_.end(),
              [](const Edge& a, const Edge& b) { return a.first < b.first; });
    long long ymax = edges_[0].last;
    for (const Edge& e : edges_) ymax = std::max(ymax, e.last);
    long long y = std::max<long long>(edges_[0].first, clip.y0);
    const long long yend = std::min<long long>(ymax, clip.y1 - 1);
    active_.clear();
    rows_to_sort_ = 0;
    std::size_t next = 0;
    for (; y <= yend; ++y) {
      while (next < edges_.size() && edges_[next].first <= y) {
        if (edges_[next].last >= y) active_.push_back(start(edges_[next], y));
        ++next;
      }
      if (active_.empty()) {
        if (next >= edges_.size()) break;
        // Jump to the next edge's first row.
        y = std::max<long long>(y, edges_[next].first - 1);
        continue;
      }
      sort_active(clip);
      // Spans of this row, stepping each edge on to the next row on the way.
      const bool ended = emit_row<kNonzero>(static_cast<int>(y), clip, emit);
      if (ended) {
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [y](const Active& a) { return a.last <= y; }),
                      active_.end());
      }
    }
  }

  struct Edge {
    long long x0, y0, x1, y1;
    long long first, last;  // rows whose centres the edge crosses
    int dir;
  };

  Active start(const Edge& e, long long y) const {
    Active a = start_edge(FixPt{e.x0, e.y0}, FixPt{e.x1, e.y1}, y, scale_);
    a.last = static_cast<int>(std::min<long long>(e.last, INT32_MAX));
    a.dir = e.dir;
    return a;
  }

  // The active list usually stays in crossing order from row to row, so an
  // insertion sort has next to nothing to move. Edges that cross each other
  // by the thousand (a star of many points, a ring of thin spikes) would make
  // it quadratic: once the moves reach what a sort of the row would cost,
  // k log k for k crossings, the row is sorted outright, and so are the next
  // few rows, which are likely alike, before insertion is tried again.
  void sort_active(const Box& clip) {
    if (rows_to_sort_ > 0) {
      --rows_to_sort_;
      sort_outright(clip);
      return;
    }
    const std::size_t n = active_.size();
    std::size_t budget = n * static_cast<std::size_t>(std::bit_width(n)) + 16;
    for (std::size_t i = 1; i < n; ++i) {
      if (active_[i - 1].q <= active_[i].q) continue;
      const Active a = active_[i];
      std::size_t j = i;
      while (j > 0 && active_[j - 1].q > a.q) {
        active_[j] = active_[j - 1];
        --j;
      }
      active_[j] = a;
      const std::size_t moved = i - j;
      if (moved >= budget) {
        rows_to_sort_ = kRowsToSort;
        sort_outright(clip);
        return;
      }
      budget -= moved;
    }
  }

  // Sorts the crossings, moving each edge once. Only the order inside the
  // clip matters: crossings left of it count for the winding whatever their
  // order, and those right of it for nothing, so each is sorted as the column
  // just outside its side. Crossings at the same column bound empty spans
  // whatever their order, so an unstable sort paints the same pixels. With
  // crossings as many as a quarter of the clip's columns, they are counted
  // into columns (k plus the width); fewer are sorted by their keys alone.
  void sort_outright(const Box& clip) {
    const std::size_t n = active_.size();
    sorted_.resize(n);
    const long long lo = static_cast<long long>(clip.x0) - 1, hi = clip.x1;
    const auto width = static_cast<std::size_t>(hi - lo + 1);
    auto column = [lo, hi](const Active& a) {
      return static_cast<std::size_t>(std::clamp(a.q, lo, hi) - lo);
    };
    if (n >= width / 4) {
      columns_.assign(width + 1, 0);
      for (const Active& a : active_) ++columns_[column(a) + 1];
      for (std::size_t i = 1; i <= width; ++i) columns_[i] += columns_[i - 1];
      for (const Active& a : active_) sorted_[columns_[column(a)]++] = a;
    } else {
      keys_.resize(n);
      for (std::size_t i = 0; i < n; ++i) keys_[i] = Key{column(active_[i]), i};
      std::sort(keys_.begin(), keys_.end(),
                [](const Key& x, const Key& y) { return x.col < y.col; });
      for (std::size_t i = 0; i < n; ++i) sorted_[i] = active_[keys_[i].at];
    }
    active_.swap(sorted_);
  }

  // Emits the spans of row y and steps the edges; true when an edge ends.
  template <bool kNonzero, typename Emit>
  bool emit_row(int y, const Box& clip, Emit& emit) {
    int wind = 0;
    long long open = 0;
    long long pend0 = 0, pend1 = 0;
    bool pending = false;
    bool ended = false;
    for (Active& c : active_) {
      const long long x = c.q;
      ended |= c.last <= y;
      c.step();
      const bool was_in = wind != 0;
      wind = kNonzero ? wind + c.dir : wind ^ 1;
      const bool is_in = wind != 0;
      if (!was_in && is_in) {
        open = x;
      } else if (was_in && !is_in) {
        const long long a = std::max<long long>(open, clip.x0);
        const long long b = std::min<long long>(x, clip.x1);
        if (a >= b) continue;
        if (pending && a <= pend1) {
          pend1 = std::max(pend1, b);
        } else {
          if (pending) emit(y, static_cast<int>(pend0), static_cast<int>(pend1));
          pend0 = a;
          pend1 = b;
          pending = true;
        }
      }
    }
    if (pending) emit(y, static_cast<int>(pend0), static_cast<int>(pend1));
    return ended;
  }

  struct Key {
    std::size_t col, at;
  };
  static constexpr int kRowsToSort = 8;

  int scale_;
  std::vector<Edge> edges_;
  std::vector<Active> active_;
  int rows_to_sort_ = 0;
  // Scratch of sort_outright.
  std::vector<Key> keys_;
  std::vector<std::size_t> columns_;
  std::vector<Active> sorted_;
};

}  // namespace platform::raster
