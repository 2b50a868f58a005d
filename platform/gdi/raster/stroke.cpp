// Wide strokes: dash cutting, segment rectangles, caps and bevel joins.
// Depends on stroke.h.
#include "platform/gdi/raster/stroke.h"

#include <algorithm>
#include <cmath>

namespace platform::raster {
namespace {

class Stroker {
 public:
  Stroker(const StrokeStyle& style, const Box& clip, std::vector<StrokePiece>& out)
      : h_(style.width / 2), caps_(style.caps), out_(out) {
    // Pieces wholly beyond this box cannot cover a pixel centre of the clip.
    lo_x_ = clip.x0 - 1.0;
    lo_y_ = clip.y0 - 1.0;
    hi_x_ = clip.x1 + 0.0;
    hi_y_ = clip.y1 + 0.0;
  }

  // One open (dash) or closed sub-path of at least one point; `dir` orients
  // the square of a sub-path without length.
  void subpath(const std::vector<Vec>& pts, bool closed, Vec dir) {
    const std::size_t n = pts.size();
    if (n == 1) {
      square(pts[0], dir);
      return;
    }
    const std::size_t segs = closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      Vec p = pts[i], q = pts[(i + 1) % n];
      const Vec d = unit(p, q);
      if (!closed && caps_) {
        if (i == 0) p = Vec{p.x - d.x * h_, p.y - d.y * h_};
        if (i == segs - 1) q = Vec{q.x + d.x * h_, q.y + d.y * h_};
      }
      const Vec nr{-d.y * h_, d.x * h_};
      add({Vec{p.x + nr.x, p.y + nr.y}, Vec{q.x + nr.x, q.y + nr.y}, Vec{q.x - nr.x, q.y - nr.y},
           Vec{p.x - nr.x, p.y - nr.y}},
          4);
    }
    const std::size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
    for (std::size_t i = first; i < last; ++i) {
      const Vec& prev = pts[(i + n - 1) % n];
      const Vec& v = pts[i];
      const Vec& next = pts[(i + 1) % n];
      join(unit(prev, v), v, unit(v, next));
    }
  }

 private:
  static Vec unit(Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    return len > 0 ? Vec{dx / len, dy / len} : Vec{1, 0};
  }

  // The bevel on the outer side of the bend at v from direction d1 to d2.
  void join(Vec d1, Vec v, Vec d2) {
    const double c = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(c) < 1e-12) return;  // straight on, or turning right back
    const double s = c > 0 ? -h_ : h_;
    add({v, Vec{v.x - d1.y * s, v.y + d1.x * s}, Vec{v.x - d2.y * s, v.y + d2.x * s}}, 3);
  }

  // A dash of no length: a square of the pen's width along `dir`.
  void square(Vec c, Vec dir) {
    const double len = std::hypot(dir.x, dir.y);
    const Vec d = len > 0 ? Vec{dir.x / len * h_, dir.y / len * h_} : Vec{h_, 0};
    const Vec nr{-d.y, d.x};
    if (!caps_) return;  // flat caps: nothing to show
    add({Vec{c.x - d.x + nr.x, c.y - d.y + nr.y}, Vec{c.x + d.x + nr.x, c.y + d.y + nr.y},
         Vec{c.x + d.x - nr.x, c.y + d.y - nr.y}, Vec{c.x - d.x - nr.x, c.y - d.y - nr.y}},
        4);
  }

  void add(std::initializer_list<Vec> pts, int n) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Vec& p : pts) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    if (x1 < lo_x_ || y1 < lo_y_ || x0 > hi_x_ || y0 > hi_y_) return;
    StrokePiece piece;
    piece.n = n;
    int i = 0;
    for (const Vec& p : pts) {
      piece.p[i++] = FixPt{std::llround(p.x * kSub), std::llround(p.y * kSub)};
    }
    out_.push_back(piece);
  }

  double h_;
  bool caps_;
  std::vector<StrokePiece>& out_;
  double lo_x_, lo_y_, hi_x_, hi_y_;
};

// The part [u0, u1] of segment p -> q inside the box (Liang-Barsky).
bool clip_segment(Vec p, Vec q, double x0, double y0, double x1, double y1, double* u0,
                  double* u1) {
  double a = 0, b = 1;
  const double dx = q.x - p.x, dy = q.y - p.y;
  const double num[4] = {p.x - x0, x1 - p.x, p.y - y0, y1 - p.y};
  const double den[4] = {-dx, dx, -dy, dy};
  for (int i = 0; i < 4; ++i) {
    if (den[i] == 0) {
      if (num[i] < 0) return false;
      continue;
    }
    const double t = num[i] / den[i];
    if (den[i] < 0) {
      a = std::max(a, t);
    } else {
      b = std::min(b, t);
    }
  }
  if (a > b) return false;
  *u0 = a;
  *u1 = b;
  return true;
}

}  // namespace

void stroke_path(const std::vector<Vec>& in, bool closed, const StrokeStyle& style,
                 const DashPattern& dashes, const Box& clip, std::vector<StrokePiece>& out) {
  out.clear();
  std::vector<Vec> path;
  path.reserve(in.size());
  for (const Vec& p : in) {
    if (path.empty() || p.x != path.back().x || p.y != path.back().y) path.push_back(p);
  }
  if (closed && path.size() > 1 && path.front().x == path.back().x &&
      path.front().y == path.back().y) {
    path.pop_back();
  }
  if (path.empty() || clip.empty()) return;
  if (path.size() == 2) closed = false;  // there and back is one open line
  Stroker stroker(style, clip, out);
  if (path.size() == 1) {
    stroker.subpath(path, false, Vec{1, 0});
    return;
  }
  if (dashes.solid()) {
    stroker.subpath(path, closed, Vec{1, 0});
    return;
  }

  // Arc length at each vertex; a closed path returns to its first point.
  const std::size_t n = path.size();
  const std::size_t segs = closed ? n : n - 1;
  std::vector<double> at(segs + 1, 0.0);
  for (std::size_t i = 0; i < segs; ++i) {
    const Vec& p = path[i];
    const Vec& q = path[(i + 1) % n];
    at[i + 1] = at[i] + std::hypot(q.x - p.x, q.y - p.y);
  }
  const double total = at[segs];
  auto point = [&](std::size_t seg, double t) {
    const Vec& p = path[seg];
    const Vec& q = path[(seg + 1) % n];
    const double len = at[seg + 1] - at[seg];
    const double u = len > 0 ? (t - at[seg]) / len : 0;
    return Vec{p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u};
  };
  // The sub-path of a dash from arc length a to b, with the vertices in
  // between, stroked with its caps.
  std::vector<Vec> sub;
  auto segment_of = [&](double t) {
    std::size_t s =
        static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), t) - at.begin());
    s = s == 0 ? 0 : s - 1;
    return std::min(s, segs - 1);
  };
  auto stroke_dash = [&](double a, double b) {
    const std::size_t s = segment_of(a);
    sub.clear();
    sub.push_back(point(s, a));
    std::size_t k = s;
    while (k + 1 <= segs && at[k + 1] < b) {
      ++k;
      if (k < segs || closed) sub.push_back(path[k % n]);
      if (k >= segs) break;
    }
    const std::size_t e = std::min(k, segs - 1);
    const Vec end = point(e, b);
    if (end.x != sub.back().x || end.y != sub.back().y) sub.push_back(end);
    const Vec& p = path[s];
    const Vec& q = path[(s + 1) % n];
    stroker.subpath(sub, false, Vec{q.x - p.x, q.y - p.y});
  };
  // Dashes on one segment whose capped extents overlap are one rectangle
  // together (the same set of points): a wide pen with short gaps, as a
  // thick dotted line has, is then a few pieces per segment, not hundreds.
  // Which dashes merge depends on the path alone, never on the clip: blocks
  // of 64 periods of arc length, each merged whole on each segment.
  const double reach = style.caps ? style.width / 2 : 0;
  const double block = 64 * dashes.period();
  long long done_block = -1;
  std::size_t done_segment = 0;
  auto stroke_block = [&](long long k, std::size_t s) {
    const double t0 = static_cast<double>(k) * block, t1 = t0 + block;
    bool open = false;
    double ra = 0, rb = 0;
    dashes.for_each_dash(t0, t1, [&](double a, double b) {
      b = std::min(b, total);
      if (a < t0 || a >= t1 || a > total || a < at[s] || b > at[s + 1]) return;  // not here
      if (open && a - rb < 2 * reach) {
        rb = b;
        return;
      }
      if (open) stroke_dash(ra, rb);
      open = true;
      ra = a;
      rb = b;
    });
    if (open) stroke_dash(ra, rb);
  };

  // Only dashes near the clip matter; the lengths of the path inside the
  // clip grown by the pen's width bound them.
  const double margin = style.width + 2;
  double last_start = -1;
  for (std::size_t i = 0; i < segs; ++i) {
    double u0 = 0, u1 = 0;
    if (!clip_segment(path[i], path[(i + 1) % n], clip.x0 - margin, clip.y0 - margin,
                      clip.x1 + margin, clip.y1 + margin, &u0, &u1)) {
      continue;
    }
    const double len = at[i + 1] - at[i];
    const double ta = at[i] + u0 * len - margin, tb = at[i] + u1 * len + margin;
    dashes.for_each_dash(ta, tb, [&](double a, double b) {
      if (a <= last_start || a > total) return;
      last_start = a;
      b = std::min(b, total);
      const std::size_t s = segment_of(a);
      if (reach == 0 || b > at[s + 1]) {
        stroke_dash(a, b);  // around a bend: a dash of its own
        return;
      }
      const auto k = static_cast<long long>(std::floor(a / block));
      if (k == done_block && s == done_segment) return;
      done_block = k;
      done_segment = s;
      stroke_block(k, s);
    });
  }
}

}  // namespace platform::raster
