// Pen and brush shapes: LineTo, Polyline, Polygon, PolyPolygon, Rectangle,
// Ellipse, Arc, Pie, and flood fill. Each call works out its whole coverage
// (pen pixels, brush pixels, the pen winning) and paints it once under the
// context's raster operation, so that drawing twice in exclusive-or mode
// restores the surface; flood fill always copies.
// Depends on gdi.h and raster/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster/coverage.h"
#include "platform/gdi/raster/dash.h"
#include "platform/gdi/raster/ellipse.h"
#include "platform/gdi/raster/flood.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/scan.h"
#include "platform/gdi/raster/sink.h"
#include "platform/gdi/raster/stroke.h"
#include "platform/gdi/raster/target.h"
#include "platform/gdi/raster/thin_path.h"
#include "platform/kernel/system_error.h"

namespace platform {
namespace {

using namespace raster;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
// Wider pens are drawn this wide; beyond any surface we can allocate.
constexpr int kMaxPenWidth = 1 << 20;
// How far ahead of the row being painted rows are asked for.
constexpr int kRowsAhead = 6;

// ===== Pens ==================================================================

struct PenSetup {
  bool none = true;
  bool thin = true;
  StrokeStyle style;
  DashPattern dashes;
  Ink ink;
};

// Built in place, member by member: the dash list is some hundred bytes,
// and every line asks for it.
PenSetup pen_setup(const DeviceContext& dc) {
  if (dc.pen == nullptr || (dc.pen->style & PS_STYLE_MASK) == PS_NULL) return PenSetup{};
  const int width = std::clamp(dc.pen->width, 1, kMaxPenWidth);
  const bool thin = width <= 1;
  return PenSetup{
      false, thin,
      StrokeStyle{static_cast<double>(width), (dc.pen->style & 0xF00) != PS_ENDCAP_FLAT},
      // A gap closes when the caps of its two dashes meet over it.
      DashPattern(*dc.pen, thin ? 2 * kThinCap : 0.0), pen_ink(dc)};
}

// Per-thread scratch: no allocation once warm.
EdgeTable& fill_edges(int scale) {
  thread_local EdgeTable table(1);
  table.reset(scale);
  return table;
}
// The caller's points in device coordinates.
std::vector<IPt>& scratch_points(int count) {
  thread_local std::vector<IPt> pts;
  pts.resize(static_cast<std::size_t>(count));
  return pts;
}
std::vector<StrokePiece>& scratch_pieces() {
  thread_local std::vector<StrokePiece> pieces;
  return pieces;
}

IPt device(const Target& s, long long x, long long y) {
  return IPt{x + s.ox, y + s.oy};
}

std::vector<Vec> to_vecs(const IPt* pts, std::size_t n) {
  std::vector<Vec> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    v[i] = Vec{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
  }
  return v;
}

// The clip cut to the box of the points grown by `grow` pixels.
Box area_around(const IPt* pts, std::size_t n, long long grow, const Box& clip) {
  long long x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
  for (std::size_t i = 1; i < n; ++i) {
    x0 = std::min(x0, pts[i].x);
    y0 = std::min(y0, pts[i].y);
    x1 = std::max(x1, pts[i].x);
    y1 = std::max(y1, pts[i].y);
  }
  const long long lo = -(1LL << 40), hi = 1LL << 40;
  Box b{static_cast<int>(std::clamp(x0 - grow, static_cast<long long>(clip.x0), hi)),
        static_cast<int>(std::clamp(y0 - grow, static_cast<long long>(clip.y0), hi)),
        static_cast<int>(std::clamp(x1 + grow + 1, lo, static_cast<long long>(clip.x1))),
        static_cast<int>(std::clamp(y1 + grow + 1, lo, static_cast<long long>(clip.y1)))};
  return intersect(b, clip);
}

long long pen_reach(const PenSetup& pen) {
  return pen.none || pen.thin ? 0 : static_cast<long long>(pen.style.width) + 2;
}

// Runs `body(sink)` on the right sink for the context's raster operation
// (see sink.h) and paints the result. `area` bounds the coverage.
template <typename Body>
BOOL with_sink(const Target& s, const DeviceContext& dc, const PenSetup& pen, const Ink* brush,
               const Box& area, Body&& body) {
  const Ink* pen_ink = pen.none ? nullptr : &pen.ink;
  if (dc.rop2 == R2_COPYPEN) {
    DirectSink direct(s, pen_ink, brush);
    body(direct);
    return TRUE;
  }
  Coverage& cov = scratch_coverage();
  if (!cov.reset(area)) return FALSE;
  body(cov);
  cov.paint(s, pen_ink, brush);
  return TRUE;
}

// The pen's pixels of a wide path as spans into `emit`.
template <typename Emit>
void wide_path(const PenSetup& pen, const std::vector<Vec>& path, bool closed, const Box& area,
               Emit&& emit) {
  std::vector<StrokePiece>& pieces = scratch_pieces();
  stroke_path(path, closed, pen.style, pen.dashes, area, pieces);
  scan_pieces(pieces, area, emit);
}

// The pen's pixels of a path into a sink.
template <typename Sink>
void cover_pen(Sink& sink, const PenSetup& pen, const IPt* pts, std::size_t n, bool closed) {
  if (pen.none) return;
  if (pen.thin) {
    thin_path(sink, pts, n, closed, pen.dashes);
    return;
  }
  wide_path(pen, to_vecs(pts, n), closed, sink.area(),
            [&](int y, int x0, int x1) { sink.pen_span(y, x0, x1); });
}

// An open path under the pen only. A single one-pixel segment and the
// union of a wide stroke have distinct pixels and are painted straight away.
BOOL draw_open_path(HDC dc, const Target& s, const IPt* pts, std::size_t n) {
  const PenSetup pen = pen_setup(*dc);
  if (pen.none) return TRUE;
  if (pen.thin) {
    if (n == 2) {
      paint_thin_segment(s, pts[0], pts[1], pen.ink, pen.dashes);
      return TRUE;
    }
    return with_sink(s, *dc, pen, nullptr, area_around(pts, n, 0, s.clip),
                     [&](auto& sink) { thin_path(sink, pts, n, false, pen.dashes); });
  }
  wide_path(pen, to_vecs(pts, n), false, s.clip,
            [&](int y, int x0, int x1) { paint_span(s, y, x0, x1, pen.ink); });
  return TRUE;
}

// ===== Ellipses ==============================================================

// The ellipse of an inclusive box as real geometry: centre and radii.
struct EllipseGeometry {
  double cx, cy, a, b;
  long long cx2, cy2;  // the centre in doubled pixel units
  long long a2, b2;    // the radii in doubled pixel units

  EllipseGeometry(long long l, long long t, long long r, long long bt) {
    if (l > r) std::swap(l, r);
    if (t > bt) std::swap(t, bt);
    cx2 = l + r;
    cy2 = t + bt;
    a2 = r - l;
    b2 = bt - t;
    cx = cx2 / 2.0;
    cy = cy2 / 2.0;
    a = a2 / 2.0;
    b = b2 / 2.0;
  }
  // Direction of a pixel (or of a point given) as seen on the screen.
  Dir dir(long long x, long long y) const { return Dir{2 * x - cx2, cy2 - 2 * y}; }
  // Parametric angle (0 .. 2 pi) of the point where a direction meets the
  // ellipse.
  double angle(Dir d) const {
    const double th = std::atan2(static_cast<double>(d.y) / std::max<long long>(b2, 1),
                                 static_cast<double>(d.x) / std::max<long long>(a2, 1));
    return th < 0 ? th + kTwoPi : th;
  }
  Vec point(double th) const { return Vec{cx + a * std::cos(th), cy - b * std::sin(th)}; }
  bool flat() const { return a2 == 0 || b2 == 0; }

  // Enough segments for the polygon to stay within a fraction of a pixel.
  int segments(double sweep) const {
    const double r = std::max(a, b);
    int full = 8;
    if (r > 0.125) full = static_cast<int>(std::ceil(kPi / std::acos(1 - 0.125 / r)));
    full = std::clamp(full, 8, 4096);
    return std::max(1, static_cast<int>(std::ceil(full * sweep / kTwoPi)));
  }
  // Points of the arc from angle th0 through sweep (radians), both ends.
  void arc(double th0, double sweep, std::vector<Vec>* out) const {
    const int n = segments(sweep);
    for (int i = 0; i <= n; ++i) out->push_back(point(th0 + sweep * i / n));
  }
};

// Arc length along the outline from the start angle to a pixel, for dashes.
class OutlineLength {
 public:
  OutlineLength(const EllipseGeometry& g, double start)
      : g_(g), len_(g.a, g.b), start_len_(len_.at(start)) {}
  double perimeter() const { return len_.perimeter(); }
  double at(long long x, long long y) const {
    if (g_.flat()) {
      // A flat box: the outline runs from the right (bottom) end back.
      return static_cast<double>((g_.cx2 + g_.a2) / 2 - x) + static_cast<double>(y) -
             static_cast<double>((g_.cy2 - g_.b2) / 2);
    }
    return at_angle(g_.angle(g_.dir(x, y)));
  }
  double at_angle(double th) const {
    if (th >= kTwoPi) th -= kTwoPi;
    double d = len_.at(th) - start_len_;
    if (d < 0) d += len_.perimeter();
    return d;
  }

 private:
  const EllipseGeometry& g_;
  ArcLength len_;
  double start_len_;
};

// Calls visit(x, y) for the outline pixels of a row inside the box.
template <typename Visit>
void outline_pixels(const DiscreteEllipse::OutlineRow& o, long long y, const Box& box,
                    Visit&& visit) {
  for (const Run& run : {o.left, o.right}) {
    const long long a = std::max<long long>(run.x0, box.x0);
    const long long b = std::min<long long>(run.x1, box.x1 - 1);
    for (long long x = a; x <= b; ++x) visit(static_cast<int>(x), static_cast<int>(y));
  }
}

// A run (inclusive) as a span, clipped to `box`: calls span(y, x0, x1).
template <typename Span>
void run_span(long long y, const Run& run, const Box& box, Span&& span) {
  const long long a = std::max<long long>(run.x0, box.x0);
  const long long b = std::min<long long>(run.x1, box.x1 - 1);
  if (a <= b) span(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b + 1));
}

// The rows of `e` that can show in `box`, walked with a Rows cursor.
template <typename Visit>
void ellipse_rows(const DiscreteEllipse& e, const Box& box, Visit&& visit) {
  const long long y0 = std::max<long long>(e.top(), box.y0);
  const long long y1 = std::min<long long>(e.bottom(), box.y1 - 1);
  if (y0 > y1) return;
  for (DiscreteEllipse::Rows rows(e, y0);; rows.next()) {
    visit(rows);
    if (rows.y() >= y1) break;
  }
}

// Whether every pixel of the ellipse's box lies in `box`: the shape can
// then be drawn whole, row by row in any order, without clipping.
bool box_inside(const DiscreteEllipse& e, const Box& box) {
  return e.left() >= box.x0 && e.right() < box.x1 && e.top() >= box.y0 && e.bottom() < box.y1;
}

Box ellipse_area(const DiscreteEllipse& e, const PenSetup& pen, const Box& clip) {
  const IPt corners[2] = {{e.left(), e.top()}, {e.right(), e.bottom()}};
  return area_around(corners, 2, pen_reach(pen), clip);
}

// The sweep of an arc or pie, and its parametric start and turn.
struct ArcSweep {
  Sweep sweep;
  double start, turn;
  Dir from;  // the start ray
};
ArcSweep arc_sweep(const EllipseGeometry& g, Dir s, Dir e) {
  Sweep sweep(s, e);
  const double a0 = g.angle(s), a1 = g.angle(e);
  double turn = sweep.full() ? kTwoPi : a1 - a0;
  if (!sweep.full() && turn <= 0) turn += kTwoPi;
  return ArcSweep{sweep, a0, turn, s};
}

// The one-pixel outline pixels of `e` inside the sweep (and the pen's
// dashes) into a sink.
template <typename Sink>
void thin_arc(Sink& sink, const PenSetup& pen, const DiscreteEllipse& e, const EllipseGeometry& g,
              const ArcSweep& as) {
  const Box& area = sink.area();
  const bool whole = as.sweep.full() && pen.dashes.solid();
  if (whole && box_inside(e, area)) {
    auto pen_run = [&](long long y, const Run& run) {
      if constexpr (Sink::kDirect) {
        sink.pen_span_inside(static_cast<int>(y), run.x0, run.x1 + 1);
      } else {
        sink.pen_span(static_cast<int>(y), run.x0, run.x1 + 1);
      }
    };
    e.for_each_row([&](long long y, const Run&, const DiscreteEllipse::OutlineRow& o) {
      pen_run(y, o.left);
      if (!o.right.empty()) pen_run(y, o.right);
    });
    return;
  }
  std::optional<OutlineLength> len;
  if (!pen.dashes.solid()) len.emplace(g, as.start);
  ellipse_rows(e, area, [&](const DiscreteEllipse::Rows& rows) {
    const auto o = rows.outline();
    if (whole) {
      sink.prefetch(o.left.x0, rows.y() + kRowsAhead);
      sink.prefetch(o.right.empty() ? o.left.x1 : o.right.x1, rows.y() + kRowsAhead);
      auto span = [&](int y, int x0, int x1) { sink.pen_span(y, x0, x1); };
      run_span(rows.y(), o.left, area, span);
      if (!o.right.empty()) run_span(rows.y(), o.right, area, span);
      return;
    }
    outline_pixels(o, rows.y(), area, [&](int x, int y) {
      if (!as.sweep.contains(g.dir(x, y))) return;
      if (len && !pen.dashes.covers(len->at(x, y), kThinCap)) return;
      sink.pen_pixel(x, y);
    });
  });
}

// The arc pixel next to a radial: among the outline pixels in the sweep
// near `near`, the one turned least (first) or most (last) from the start.
IPt arc_end_pixel(const DiscreteEllipse& e, const EllipseGeometry& g, const Sweep& sweep, Dir start,
                  Vec near, bool first) {
  const long long nx = std::llround(near.x), ny = std::llround(near.y);
  const double base = std::atan2(static_cast<double>(start.y), static_cast<double>(start.x));
  IPt best{nx, ny};
  double best_turn = first ? 1e9 : -1e9;
  for (long long y = ny - 3; y <= ny + 3; ++y) {
    const auto o = e.outline_row(y);
    for (const Run& run : {o.left, o.right}) {
      for (long long x = std::max<long long>(run.x0, nx - 3);
           x <= std::min<long long>(run.x1, nx + 3); ++x) {
        const Dir d = g.dir(x, y);
        if (!sweep.contains(d)) continue;
        double t = std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) - base;
        while (t < -1e-12) t += kTwoPi;
        if (first ? t < best_turn : t > best_turn) {
          best_turn = t;
          best = IPt{x, y};
        }
      }
    }
  }
  return best;
}

// A pie with a one-pixel pen (or none): the arc's outline pixels, radials
// from the centre pixel to the arc's end pixels, and inside them the filled
// rows within the wedge those radials bound.
template <typename Sink>
void thin_pie(Sink& sink, const PenSetup& pen, bool has_brush, const DiscreteEllipse& e,
              const EllipseGeometry& g, const ArcSweep& as) {
  const IPt c{e.centre_x(), e.centre_y()};
  const IPt es = arc_end_pixel(e, g, as.sweep, as.from, g.point(as.start), true);
  const IPt ee = as.sweep.full()
                     ? es
                     : arc_end_pixel(e, g, as.sweep, as.from, g.point(as.start + as.turn), false);
  const Box& area = sink.area();
  if (has_brush) {
    const Sweep wedge(Dir{es.x - c.x, c.y - es.y}, Dir{ee.x - c.x, c.y - ee.y}, as.turn);
    ellipse_rows(e, area, [&](const DiscreteEllipse::Rows& rows) {
      const Run& r = rows.filled();
      const long long y = rows.y();
      const long long a = std::max<long long>(r.x0, area.x0);
      const long long b = std::min<long long>(r.x1, area.x1 - 1);
      long long open = -1;
      for (long long x = a; x <= b + 1; ++x) {
        const bool in = x <= b && wedge.contains(Dir{x - c.x, c.y - y});
        if (in && open < 0) open = x;
        if (!in && open >= 0) {
          sink.brush_span(static_cast<int>(y), static_cast<int>(open), static_cast<int>(x));
          open = -1;
        }
      }
    });
  }
  if (pen.none) return;
  thin_arc(sink, pen, e, g, as);
  double arc_len = 0;
  if (!pen.dashes.solid()) {
    const OutlineLength len(g, as.start);
    arc_len = as.sweep.full() ? len.perimeter() : len.at_angle(as.start + as.turn);
  }
  const IPt radials[3] = {ee, c, es};
  thin_path(sink, radials, 3, false, pen.dashes, arc_len);
}

// A pie with a wide pen: the closed path centre, arc, centre stroked, and
// the polygon it bounds filled.
template <typename Sink>
void wide_pie(Sink& sink, const PenSetup& pen, bool has_brush, const EllipseGeometry& g,
              const ArcSweep& as) {
  std::vector<Vec> path{Vec{g.cx, g.cy}};
  g.arc(as.start, as.turn, &path);
  if (has_brush) {
    std::vector<FixPt> poly;
    for (const Vec& v : path) {
      poly.push_back(FixPt{std::llround(v.x * kSub), std::llround(v.y * kSub)});
    }
    EdgeTable& fill = fill_edges(kSub);
    fill.add_polygon(poly.data(), static_cast<int>(poly.size()), false);
    fill.scan(true, sink.area(), [&](int y, int x0, int x1) { sink.brush_span(y, x0, x1); });
  }
  wide_path(pen, path, true, sink.area(), [&](int y, int x0, int x1) { sink.pen_span(y, x0, x1); });
}

}  // namespace

// ===== Lines =================================================================

static BOOL LineTo_shape(HDC dc, int x, int y) {
  if (dc == nullptr) return FALSE;
  const POINT from = dc->pos;
  dc->pos = POINT{x, y};
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const IPt pts[2] = {device(s, from.x, from.y), device(s, x, y)};
  return draw_open_path(dc, s, pts, 2);
}

static BOOL Polyline_shape(HDC dc, const POINT* points, int count) {
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  std::vector<IPt>& pts = scratch_points(count);
  for (int i = 0; i < count; ++i) pts[i] = device(s, points[i].x, points[i].y);
  return draw_open_path(dc, s, pts.data(), pts.size());
}

// ===== Closed shapes =========================================================

// Polygons of `counts` points each: one interior under the fill mode, each
// polygon's outline under the pen, the pen winning.
static BOOL PolyPolygon_shape(HDC dc, const POINT* points, const int* counts, int polygons) {
  if (dc == nullptr || points == nullptr || counts == nullptr || polygons < 1) return FALSE;
  long long total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
    if (total > INT32_MAX) return FALSE;
  }
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  std::vector<IPt>& pts = scratch_points(static_cast<int>(total));
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = device(s, points[i].x, points[i].y);
  const PenSetup pen = pen_setup(*dc);
  Ink brush;
  const bool has_brush = brush_ink(*dc, dc->brush, dc->rop2, &brush);
  if (pen.none && !has_brush) return TRUE;
  const bool nonzero = dc->poly_fill_mode == WINDING;
  EdgeTable& fill = fill_edges(1);
  if (has_brush) {
    thread_local std::vector<FixPt> poly;
    poly.resize(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) poly[i] = FixPt{pts[i].x, pts[i].y};
    std::size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      fill.add_polygon(poly.data() + at, counts[i], false);
      at += static_cast<std::size_t>(counts[i]);
    }
  }
  if (pen.none) {
    // A scan's spans are disjoint: any raster operation paints them once.
    fill.scan(nonzero, s.clip, [&](int y, int x0, int x1) { paint_span(s, y, x0, x1, brush); });
    return TRUE;
  }
  return with_sink(s, *dc, pen, has_brush ? &brush : nullptr,
                   area_around(pts.data(), pts.size(), pen_reach(pen), s.clip), [&](auto& sink) {
                     if (has_brush) {
                       fill.scan(nonzero, sink.area(),
                                 [&](int y, int x0, int x1) { sink.brush_span(y, x0, x1); });
                     }
                     std::size_t at = 0;
                     for (int i = 0; i < polygons; ++i) {
                       const auto n = static_cast<std::size_t>(counts[i]);
                       cover_pen(sink, pen, pts.data() + at, n, true);
                       at += n;
                     }
                   });
}

static BOOL Rectangle_shape(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const IPt a = device(s, std::min(left, right), std::min(top, bottom));
  const IPt b = device(s, std::max(left, right), std::max(top, bottom));
  const PenSetup pen = pen_setup(*dc);
  Ink brush;
  const bool has_brush = brush_ink(*dc, dc->brush, dc->rop2, &brush);
  if (pen.none && !has_brush) return TRUE;
  const IPt corners[4] = {a, IPt{b.x, a.y}, b, IPt{a.x, b.y}};
  return with_sink(s, *dc, pen, has_brush ? &brush : nullptr,
                   area_around(corners, 4, pen_reach(pen), s.clip), [&](auto& sink) {
                     // The interior as a polygon of these corners would have it: the
                     // left column and top row in, the right column and bottom row out.
                     const Box& area = sink.area();
                     if (has_brush) {
                       const long long y0 = std::max<long long>(a.y, area.y0);
                       const long long y1 = std::min<long long>(b.y, area.y1);
                       const int x0 = static_cast<int>(std::max<long long>(a.x, area.x0));
                       const int x1 = static_cast<int>(std::min<long long>(b.x, area.x1));
                       for (long long y = y0; y < y1 && x0 < x1; ++y) {
                         sink.brush_span(static_cast<int>(y), x0, x1);
                       }
                     }
                     cover_pen(sink, pen, corners, 4, true);
                   });
}

static BOOL Ellipse_shape(HDC dc, int left, int top, int right, int bottom) {
  if (dc == nullptr) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const IPt a = device(s, left, top), b = device(s, right, bottom);
  const DiscreteEllipse e(a.x, a.y, b.x, b.y);
  const PenSetup pen = pen_setup(*dc);
  Ink brush;
  const bool has_brush = brush_ink(*dc, dc->brush, dc->rop2, &brush);
  if (pen.none && !has_brush) return TRUE;

  if (pen.none || (pen.thin && pen.dashes.solid())) {
    // Outline and interior rows are disjoint: paint them as they come,
    // under any raster operation.
    auto paint_pen = [&](int y, int x0, int x1) { paint_span(s, y, x0, x1, pen.ink); };
    auto paint_brush = [&](int y, int x0, int x1) { paint_span(s, y, x0, x1, brush); };
    if (box_inside(e, s.clip)) {
      auto paint_run = [](long long y, const Run& run, auto&& paint) {
        if (!run.empty()) paint(static_cast<int>(y), run.x0, run.x1 + 1);
      };
      e.for_each_row([&](long long y, const Run& filled, const DiscreteEllipse::OutlineRow& o) {
        if (pen.none) {
          paint_run(y, filled, paint_brush);
          return;
        }
        if (has_brush) paint_run(y, o.inside, paint_brush);
        paint_run(y, o.left, paint_pen);
        paint_run(y, o.right, paint_pen);
      });
      return TRUE;
    }
    ellipse_rows(e, s.clip, [&](const DiscreteEllipse::Rows& rows) {
      if (pen.none) {
        run_span(rows.y(), rows.filled(), s.clip, paint_brush);
        return;
      }
      const auto o = rows.outline();
      if (has_brush && !o.inside.empty()) run_span(rows.y(), o.inside, s.clip, paint_brush);
      run_span(rows.y(), o.left, s.clip, paint_pen);
      if (!o.right.empty()) run_span(rows.y(), o.right, s.clip, paint_pen);
    });
    return TRUE;
  }

  const EllipseGeometry g(a.x, a.y, b.x, b.y);
  return with_sink(
      s, *dc, pen, has_brush ? &brush : nullptr, ellipse_area(e, pen, s.clip), [&](auto& sink) {
        const Box& area = sink.area();
        if (has_brush) {
          ellipse_rows(e, area, [&](const DiscreteEllipse::Rows& rows) {
            run_span(rows.y(), rows.filled(), area,
                     [&](int y, int x0, int x1) { sink.brush_span(y, x0, x1); });
          });
        }
        if (pen.thin) {
          thin_arc(sink, pen, e, g, ArcSweep{Sweep(Dir{1, 0}, Dir{1, 0}), 0, kTwoPi, Dir{1, 0}});
          return;
        }
        std::vector<Vec> path;
        g.arc(0, kTwoPi, &path);
        path.pop_back();  // closed: the last point is the first
        wide_path(pen, path, true, area, [&](int y, int x0, int x1) { sink.pen_span(y, x0, x1); });
      });
}

static BOOL Arc_shape(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                      int ye) {
  if (dc == nullptr) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const PenSetup pen = pen_setup(*dc);
  if (pen.none) return TRUE;
  const IPt a = device(s, left, top), b = device(s, right, bottom);
  const IPt ps = device(s, xs, ys), pe = device(s, xe, ye);
  const EllipseGeometry g(a.x, a.y, b.x, b.y);
  const ArcSweep as = arc_sweep(g, g.dir(ps.x, ps.y), g.dir(pe.x, pe.y));
  if (pen.thin) {
    // The outline's pixels are distinct: painted straight away.
    const DiscreteEllipse e(a.x, a.y, b.x, b.y);
    DirectSink direct(s, &pen.ink, nullptr);
    thin_arc(direct, pen, e, g, as);
    return TRUE;
  }
  std::vector<Vec> path;
  g.arc(as.start, as.turn, &path);
  const bool closed = as.sweep.full();
  if (closed) path.pop_back();
  wide_path(pen, path, closed, s.clip,
            [&](int y, int x0, int x1) { paint_span(s, y, x0, x1, pen.ink); });
  return TRUE;
}

static BOOL Pie_shape(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                      int ye) {
  if (dc == nullptr) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const PenSetup pen = pen_setup(*dc);
  Ink brush;
  const bool has_brush = brush_ink(*dc, dc->brush, dc->rop2, &brush);
  if (pen.none && !has_brush) return TRUE;
  const IPt a = device(s, left, top), b = device(s, right, bottom);
  const IPt ps = device(s, xs, ys), pe = device(s, xe, ye);
  const EllipseGeometry g(a.x, a.y, b.x, b.y);
  const DiscreteEllipse e(a.x, a.y, b.x, b.y);
  const ArcSweep as = arc_sweep(g, g.dir(ps.x, ps.y), g.dir(pe.x, pe.y));
  return with_sink(s, *dc, pen, has_brush ? &brush : nullptr, ellipse_area(e, pen, s.clip),
                   [&](auto& sink) {
                     if (pen.none || pen.thin) {
                       thin_pie(sink, pen, has_brush, e, g, as);
                     } else {
                       wide_pie(sink, pen, has_brush, g, as);
                     }
                   });
}

// ===== The calls ===========================================================
// Memory for a shape's points, edges or coverage that cannot be had makes
// the call fail instead of throwing through the caller.

namespace {
template <typename Body>
BOOL guarded(Body&& body) {
  return FailWithoutMemory<BOOL>(FALSE, body);
}
}  // namespace

BOOL LineTo(HDC dc, int x, int y) {
  return guarded([&] { return LineTo_shape(dc, x, y); });
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  return guarded([&] { return Polyline_shape(dc, points, count); });
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return guarded([&] { return PolyPolygon_shape(dc, points, &count, 1); });
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
  return guarded([&] { return PolyPolygon_shape(dc, points, counts, polygons); });
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return guarded([&] { return Rectangle_shape(dc, left, top, right, bottom); });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return guarded([&] { return Ellipse_shape(dc, left, top, right, bottom); });
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return guarded([&] { return Arc_shape(dc, left, top, right, bottom, xs, ys, xe, ye); });
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return guarded([&] { return Pie_shape(dc, left, top, right, bottom, xs, ys, xe, ye); });
}

// ===== Flood fill ============================================================

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
  return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  if (dc == nullptr || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  Target s;
  if (!target_of(dc, &s)) return FALSE;
  const long long dx = static_cast<long long>(x) + s.ox, dy = static_cast<long long>(y) + s.oy;
  if (dx < s.clip.x0 || dx >= s.clip.x1 || dy < s.clip.y0 || dy >= s.clip.y1) return FALSE;
  const std::uint32_t target = ColorToPixel(color & 0xFFFFFF);
  const std::uint32_t start = s.row(static_cast<int>(dy))[dx] & kRgbMask;
  const bool to_border = type == FLOODFILLBORDER;
  if ((start == target) == to_border) return FALSE;
  Coverage& cov = scratch_coverage();
  if (!find_region(s, static_cast<int>(dx), static_cast<int>(dy), target, to_border, cov)) {
    return FALSE;
  }
  Ink brush;
  if (brush_ink(*dc, dc->brush, R2_COPYPEN, &brush)) cov.paint(s, nullptr, &brush);
  return TRUE;
}

}  // namespace platform
