// The rasterizer's speed beside its references, on 640x480 and 1920x1080
// surfaces: FillRect against pixman_fill and memset, lines, ellipses,
// polygons (10 vertices, and rings of 10,000 and 100,000) and arcs against
// cairo without antialiasing, single pixels
// against a direct write, blits against pixman_blt and memcpy, flood fill,
// and a thick dotted polyline against the same path with a solid pen.
// Positions come from a fixed random table. At the end a table gives each
// figure, its reference and the ratio beside the target.
// Depends on gdi.h, cairo, pixman and Google Benchmark.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using namespace platform;

// Measures each drawing operation as a pair of benchmarks, name_ours and name_ref, and sets the
// two rates side by side at the end. Both members of a pair draw from the same seeded tables,
// prepared before the timed loop, on surfaces of the same size. The library's console output
// passes through RatioReporter, which keeps one rate per benchmark name; once all runs are over,
// its Table joins the pairs by name. The _ours and _ref suffixes and the size arguments are
// therefore part of the contract between the registrations and the table. The count must stay a
// power of two, as the loops wrap with & (kTable - 1).
constexpr int kTable = 1024;

struct Spot {
  int x, y;
  double angle;
  int x2, y2;  // 100 pixels away at the angle
};

// Random positions that keep a 100-pixel figure (210 for polygons) inside.
const std::vector<Spot>& Spots(int w, int h, int margin) {
  // Keyed by all three arguments packed into one number, so the margin must stay below 1024 to
  // keep clear of the height's bits. A map does not move its elements on insertion, so returned
  // references stay valid when other sizes are added.
  static std::map<long, std::vector<Spot>> cache;
  std::vector<Spot>& v = cache[(static_cast<long>(w) << 32) | (h << 10) | margin];
  if (v.empty()) {
    // The seed is fixed and restarted for each table, so both sides of a pair, and repeated runs,
    // see the same positions.
    std::mt19937 rng(42);
    for (int i = 0; i < kTable; ++i) {
      // Braced initializers are evaluated left to right, which fixes the order of the three draws.
      // For width 640 and margin 60, x falls in 60..579. The angle comes in steps of a tenth of a
      // degree.
      Spot s{static_cast<int>(margin + rng() % (w - 2 * margin)),
             static_cast<int>(margin + rng() % (h - 2 * margin)),
             (rng() % 3600) * 3.141592653589793 / 1800, 0, 0};
      // The end point can lie up to 100 pixels from the start, so a caller that uses it needs a
      // margin above 100; the line benchmarks ask for 110.
      s.x2 = s.x + static_cast<int>(std::lround(100 * std::cos(s.angle)));
      s.y2 = s.y + static_cast<int>(std::lround(100 * std::sin(s.angle)));
      v.push_back(s);
    }
  }
  return v;
}

// Our surface: a memory context with a page-sized bitmap.
struct Ours {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Ours(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, w, h);
    // The displaced bitmap is kept because the destructor must put it back before ours can be
    // deleted.
    old = SelectObject(dc, bmp);
  }
  ~Ours() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  void Pen(int width) {
    // 16 on and 0 off leaves no gap, so the styled pen draws solid. The square caps match those
    // LineCairo sets.
    DWORD solid[2] = {16, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                            static_cast<DWORD>(width), RGB(200, 30, 40), 2, solid);
    // The pen being replaced is deleted here, so the context holds the one created last and
    // callers keep no handle.
    DeleteObject(SelectObject(dc, pen));
  }
  void Brush() { DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(20, 200, 90)))); }
};

// A cairo image surface without antialiasing.
struct Cairo {
  cairo_surface_t* surface;
  cairo_t* cr;
  Cairo(int w, int h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr = cairo_create(surface);
    // Antialiasing would make cairo compute partial coverage at the edges, work the other side
    // does not do.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.2);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// Reads the width as Sizes registers it. The ring benchmarks pass a vertex count as their first
// argument, so they must not use this or H.
int W(const benchmark::State& s) {
  return static_cast<int>(s.range(0));
}
int H(const benchmark::State& s) {
  return static_cast<int>(s.range(1));
}

// The two arguments also end up in the benchmark's name, as in Line1_ours/640/480, and Table looks
// the rates up by that text.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1920, 1080});
}

// ----- Rectangle fills ------------------------------------------------------

void FillRect100_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  // Passed straight to FillRect and never selected into the context, so it can be deleted at the
  // end while the surface still exists.
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const auto& spots = Spots(W(state), H(state), 60);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // Right and bottom are excluded, which makes 100 by 100 pixels, the width and height given to
    // pixman_fill in the reference.
    RECT r{s.x - 50, s.y - 50, s.x + 50, s.y + 50};
    FillRect(o.dc, &r, brush);
  }
  state.SetItemsProcessed(state.iterations());
  DeleteObject(brush);
}
void FillRect100_ref(benchmark::State& state) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(W(state)) * H(state));
  const auto& spots = Spots(W(state), H(state), 60);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // pixman counts the stride in 32-bit words, not bytes, so the width in pixels is the right
    // value.
    pixman_fill(bits.data(), W(state), 32, s.x - 50, s.y - 50, 100, 100, 0x010203);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void FillRectWhole_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT r{0, 0, W(state), H(state)};
  for (auto _ : state) FillRect(o.dc, &r, brush);
  state.SetItemsProcessed(state.iterations());
  DeleteObject(brush);
}
void FillRectWhole_ref(benchmark::State& state) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(W(state)) * H(state));
  for (auto _ : state) {
    // The size is in bytes: 640 x 480 is 307,200 pixels, or 1,228,800 bytes.
    std::memset(bits.data(), 0x5A, bits.size() * 4);
    // Tells the compiler that the memory may be read, so it cannot drop the writes whose results
    // nothing uses.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// ----- Lines ----------------------------------------------------------------

void Line(benchmark::State& state, int width) {
  Ours o(W(state), H(state));
  o.Pen(width);
  // End points lie at most 100 pixels away, so margin 110 leaves about ten pixels for the pen's
  // width and caps, and no line is clipped.
  const auto& spots = Spots(W(state), H(state), 110);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    MoveToEx(o.dc, s.x, s.y, nullptr);
    LineTo(o.dc, s.x2, s.y2);
  }
  state.SetItemsProcessed(state.iterations());
}
void LineCairo(benchmark::State& state, int width) {
  Cairo c(W(state), H(state));
  cairo_set_line_width(c.cr, width);
  // cairo's default is a butt cap, which would draw shorter lines than the square-capped pen.
  cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_SQUARE);
  const auto& spots = Spots(W(state), H(state), 110);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // Pixel centres sit at half coordinates in cairo.
    cairo_move_to(c.cr, s.x + 0.5, s.y + 0.5);
    cairo_line_to(c.cr, s.x2 + 0.5, s.y2 + 0.5);
    // Stroking also clears the path, so the next pass starts empty instead of redrawing earlier
    // lines.
    cairo_stroke(c.cr);
  }
  state.SetItemsProcessed(state.iterations());
}
void Line1_ours(benchmark::State& state) {
  Line(state, 1);
}
void Line1_ref(benchmark::State& state) {
  LineCairo(state, 1);
}
void Line5_ours(benchmark::State& state) {
  Line(state, 5);
}
void Line5_ref(benchmark::State& state) {
  LineCairo(state, 5);
}

// ----- Ellipses, polygons, arcs -------------------------------------------

void Ellipse50_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  o.Pen(1);
  o.Brush();
  const auto& spots = Spots(W(state), H(state), 60);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // One call fills with the brush and outlines with the pen, which is why the reference does
    // both a fill and a stroke.
    Ellipse(o.dc, s.x - 50, s.y - 50, s.x + 50, s.y + 50);
  }
  state.SetItemsProcessed(state.iterations());
}
void Ellipse50_ref(benchmark::State& state) {
  Cairo c(W(state), H(state));
  cairo_set_line_width(c.cr, 1);
  const auto& spots = Spots(W(state), H(state), 60);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    cairo_arc(c.cr, s.x + 0.5, s.y + 0.5, 50, 0, 2 * M_PI);
    cairo_set_source_rgb(c.cr, 0.1, 0.8, 0.3);
    // Keeps the path for the stroke that follows; a plain cairo_fill would clear it and leave no
    // outline to draw.
    cairo_fill_preserve(c.cr);
    cairo_set_source_rgb(c.cr, 0.8, 0.1, 0.2);
    cairo_stroke(c.cr);
  }
  state.SetItemsProcessed(state.iterations());
}

// Ten vertices in a 200x200 box, filled even-odd and outlined.
std::vector<POINT> PolygonAt(const Spot& s, int index) {
  // Seeded by the polygon's index, so both benchmarks build identical polygons without sharing a
  // table.
  std::mt19937 rng(static_cast<unsigned>(index));
  std::vector<POINT> pts(10);
  for (POINT& p : pts) {
    // Vertices span -100..+99 around the spot. The callers' margin of 105 keeps them on the
    // surface and also keeps the sum positive, which matters because rng() makes the arithmetic
    // unsigned.
    p = POINT{static_cast<LONG>(s.x - 100 + rng() % 200),
              static_cast<LONG>(s.y - 100 + rng() % 200)};
  }
  return pts;
}
void Polygon10_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  o.Pen(1);
  o.Brush();
  const auto& spots = Spots(W(state), H(state), 105);
  std::vector<std::vector<POINT>> polys;
  // Built ahead of the loop so that generating vertices is not timed.
  for (int k = 0; k < kTable; ++k) polys.push_back(PolygonAt(spots[k], k));
  int i = 0;
  for (auto _ : state) {
    const auto& p = polys[i++ & (kTable - 1)];
    Polygon(o.dc, p.data(), 10);
  }
  state.SetItemsProcessed(state.iterations());
}
void Polygon10_ref(benchmark::State& state) {
  Cairo c(W(state), H(state));
  cairo_set_line_width(c.cr, 1);
  // cairo fills by the winding rule unless told otherwise. Random vertices make the outline cross
  // itself, and the two rules then fill different areas.
  cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
  const auto& spots = Spots(W(state), H(state), 105);
  std::vector<std::vector<POINT>> polys;
  for (int k = 0; k < kTable; ++k) polys.push_back(PolygonAt(spots[k], k));
  int i = 0;
  for (auto _ : state) {
    const auto& p = polys[i++ & (kTable - 1)];
    cairo_move_to(c.cr, p[0].x + 0.5, p[0].y + 0.5);
    for (int k = 1; k < 10; ++k) cairo_line_to(c.cr, p[k].x + 0.5, p[k].y + 0.5);
    // Polygon joins the last vertex to the first by itself; cairo needs the path closed explicitly
    // for the outline to have that edge.
    cairo_close_path(c.cr);
    cairo_set_source_rgb(c.cr, 0.1, 0.8, 0.3);
    cairo_fill_preserve(c.cr);
    cairo_set_source_rgb(c.cr, 0.8, 0.1, 0.2);
    cairo_stroke(c.cr);
  }
  state.SetItemsProcessed(state.iterations());
}

void ArcFull100_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  o.Pen(1);
  const auto& spots = Spots(W(state), H(state), 110);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // The start and end points are equal, which GDI takes as the full ellipse rather than an empty
    // arc.
    Arc(o.dc, s.x - 100, s.y - 100, s.x + 100, s.y + 100, s.x + 100, s.y, s.x + 100, s.y);
  }
  state.SetItemsProcessed(state.iterations());
}
void ArcFull100_ref(benchmark::State& state) {
  Cairo c(W(state), H(state));
  cairo_set_line_width(c.cr, 1);
  const auto& spots = Spots(W(state), H(state), 110);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // Leaves no current point, so cairo_arc does not first draw a line to the arc's start.
    cairo_new_sub_path(c.cr);
    cairo_arc(c.cr, s.x + 0.5, s.y + 0.5, 100, 0, 2 * M_PI);
    cairo_stroke(c.cr);
  }
  state.SetItemsProcessed(state.iterations());
}

// ----- Pixels -----------------------------------------------------------------

void SetPixel_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  const auto& spots = Spots(W(state), H(state), 1);
  for (auto _ : state) {
    for (const Spot& s : spots) SetPixelV(o.dc, s.x, s.y, RGB(9, 8, 7));
  }
  // One iteration sets all 1024 pixels, so the count is scaled to give pixels per second, the unit
  // of this figure's absolute target.
  state.SetItemsProcessed(state.iterations() * kTable);
}
void SetPixel_ref(benchmark::State& state) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(W(state)) * H(state));
  const auto& spots = Spots(W(state), H(state), 1);
  const int w = W(state);
  for (auto _ : state) {
    // The row is widened before multiplying so the index is computed in size_t. On a 1920-wide
    // surface, x = 5 and y = 2 give index 3845.
    for (const Spot& s : spots) bits[static_cast<std::size_t>(s.y) * w + s.x] = 0x070809;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTable);
}

// ----- Blits ------------------------------------------------------------------

void Blit51_ours(benchmark::State& state) {
  Ours dst(W(state), H(state));
  Ours src(51, 51);
  // The block reaches 25 pixels either way from the spot, so margin 30 keeps it unclipped.
  const auto& spots = Spots(W(state), H(state), 30);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    BitBlt(dst.dc, s.x - 25, s.y - 25, 51, 51, src.dc, 0, 0, SRCCOPY);
  }
  state.SetItemsProcessed(state.iterations());
}
void Blit51_ref(benchmark::State& state) {
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(W(state)) * H(state));
  std::vector<std::uint32_t> src(51 * 51);
  const auto& spots = Spots(W(state), H(state), 30);
  int i = 0;
  for (auto _ : state) {
    const Spot& s = spots[i++ & (kTable - 1)];
    // Both strides are in 32-bit words: 51 for the tightly packed source, the surface width for
    // the destination.
    pixman_blt(src.data(), dst.data(), 51, W(state), 32, 32, 0, 0, s.x - 25, s.y - 25, 51, 51);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void XorWhole_ours(benchmark::State& state) {
  Ours dst(W(state), H(state));
  Ours src(W(state), H(state));
  // An exclusive-or must read the destination as well as the source, while the memcpy reference
  // reads just the source. The target ratio in Table is below 1 for this figure.
  for (auto _ : state) BitBlt(dst.dc, 0, 0, W(state), H(state), src.dc, 0, 0, SRCINVERT);
  state.SetItemsProcessed(state.iterations());
}
void XorWhole_ref(benchmark::State& state) {
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(W(state)) * H(state));
  std::vector<std::uint32_t> src(dst.size(), 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// ----- Flood fill -------------------------------------------------------------

// A 640x480 region inside a border, filled again and again (the start pixel
// never has the border colour).
void Flood640_ours(benchmark::State& state) {
  Ours o(W(state), H(state));
  o.Brush();
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  DeleteObject(SelectObject(o.dc, pen));
  // With no brush, Rectangle draws just the red border that will stop the fill.
  SelectObject(o.dc, GetStockObject(NULL_BRUSH));
  // Two pixels are kept back for the border. The 640x480 surface therefore gives 638 by 478, the
  // larger one the full 640 by 480.
  const int w = std::min(640, W(state) - 2), h = std::min(480, H(state) - 2);
  Rectangle(o.dc, 0, 0, w + 1, h + 1);
  // Selected after the rectangle is drawn, so the flood fill has a colour to paint with.
  o.Brush();
  // FloodFill stops at the border colour alone, so pixels already green from the last pass are
  // filled again and each pass does the same work.
  for (auto _ : state) FloodFill(o.dc, 5, 5, RGB(255, 0, 0));
  state.SetItemsProcessed(state.iterations() * w * h);
}
void Flood640_ref(benchmark::State& state) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(W(state)) * H(state));
  const int w = std::min(640, W(state) - 2), h = std::min(480, H(state) - 2);
  for (auto _ : state) {
    // Starts at row 1 and column 1. With h at most H - 2 and w at most W - 2, the last row and
    // column written stay inside the buffer.
    for (int y = 1; y <= h; ++y) std::fill_n(bits.data() + y * W(state) + 1, w, 0x5A5A5Au);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

// ----- Large polygons ----------------------------------------------------------

// A ring of n vertices around the middle of a 1920x1080 surface, radius
// 350..500 pixels varying from vertex to vertex, filled without outline.
// From 10,000 to 100,000 vertices the time should grow as n log n (the
// edges' sort), not as n squared.
std::vector<POINT> Ring(int n) {
  std::vector<POINT> pts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The remainder runs over 0..12, so r runs from 350 to 500: i = 0 gives 350, i = 1 gives 7919
    // % 13 = 2 and r = 375. Around the centre (960, 540) the ring reaches y = 1040 at most and
    // stays on the surface. i * 7919 fits an int up to i = 271,181, well above the 100,000 used
    // here.
    const double t = 2 * M_PI * i / n, r = 350 + 150 * ((i * 7919) % 13) / 12.0;
    pts[static_cast<std::size_t>(i)] = POINT{static_cast<LONG>(std::lround(960 + r * std::cos(t))),
                                             static_cast<LONG>(std::lround(540 + r * std::sin(t)))};
  }
  return pts;
}
void PolygonRing_ours(benchmark::State& state) {
  Ours o(1920, 1080);
  // The null pen leaves out the outline, so the timing covers the fill alone.
  SelectObject(o.dc, GetStockObject(NULL_PEN));
  o.Brush();
  const std::vector<POINT> pts = Ring(static_cast<int>(state.range(0)));
  for (auto _ : state) Polygon(o.dc, pts.data(), static_cast<int>(pts.size()));
  // The rate is in vertices per second, so it would stay level for linear time. Quadratic time
  // would cut it about tenfold from 10,000 to 100,000 vertices.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void PolygonRing_ref(benchmark::State& state) {
  Cairo c(1920, 1080);
  cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgb(c.cr, 0.1, 0.8, 0.3);
  const std::vector<POINT> pts = Ring(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cairo_move_to(c.cr, pts[0].x + 0.5, pts[0].y + 0.5);
    // The first vertex is visited again here; the zero-length edge it adds does not change the
    // filled area.
    for (const POINT& p : pts) cairo_line_to(c.cr, p.x + 0.5, p.y + 0.5);
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ----- Thick dotted polyline -------------------------------------------------

// 8,000 random points on the surface, drawn with a 100-pixel pen: dotted
// (the dash list of DOTTED_LINE, 3 on and 4 off, so that hundreds of
// thousands of capped squares overlap) beside the same path with a solid pen.
std::vector<POINT> Scatter(int w, int h) {
  // A fixed seed gives the dotted and the solid run the same path, so they differ in the dash list
  // alone.
  std::mt19937 rng(42);
  std::vector<POINT> pts(8000);
  for (POINT& p : pts) {
    p.x = static_cast<LONG>(rng() % static_cast<unsigned>(w));
    p.y = static_cast<LONG>(rng() % static_cast<unsigned>(h));
  }
  return pts;
}
// The shared body of both members of the pair: count and dashes describe the pen's pattern, and
// everything else is equal. The rate is in points per second.
void ThickPolyline(benchmark::State& state, DWORD count, const DWORD* dashes) {
  Ours o(W(state), H(state));
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 100,
                          RGB(200, 30, 40), count, dashes);
  DeleteObject(SelectObject(o.dc, pen));
  const std::vector<POINT> pts = Scatter(W(state), H(state));
  for (auto _ : state) Polyline(o.dc, pts.data(), static_cast<int>(pts.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(pts.size()));
}
void ThickDotted8000_ours(benchmark::State& state) {
  const DWORD dotted[2] = {3, 4};
  ThickPolyline(state, 2, dotted);
}
// The reference is this rasterizer's own solid pen, not another library, so the ratio shows what
// the dashes cost.
void ThickDotted8000_ref(benchmark::State& state) {
  const DWORD solid[2] = {16, 0};
  ThickPolyline(state, 2, solid);
}

// Registers both halves of a figure at both sizes by pasting the suffixes onto the name. It
// expands to two statements, the last without its semicolon, so it belongs at namespace scope and
// the use supplies the semicolon.
#define PAIR(name)                      \
  BENCHMARK(name##_ours)->Apply(Sizes); \
  BENCHMARK(name##_ref)->Apply(Sizes)

PAIR(FillRect100);
PAIR(FillRectWhole);
PAIR(Line1);
PAIR(Line5);
PAIR(Ellipse50);
PAIR(Polygon10);
// Registered by hand because the argument is a vertex count on a fixed surface, not a surface
// size. Table finds these under names such as PolygonRing_ours/10000.
BENCHMARK(PolygonRing_ours)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PolygonRing_ref)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
PAIR(ArcFull100);
PAIR(SetPixel);
PAIR(Blit51);
PAIR(XorWhole);
PAIR(Flood640);
PAIR(ThickDotted8000);

// Collects the rates to print the ratio table after the console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The base class still prints the usual lines; the loop below just collects from the same
    // runs.
    ConsoleReporter::ReportRuns(runs);
    // One figure per benchmark: the median when repeated, else the run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      // With repetitions the library also reports aggregates such as the mean and the standard
      // deviation. Those are passed over, leaving single runs and the median.
      if (r.run_type != Run::RT_Iteration && !median) continue;
      // This counter exists because the benchmarks call SetItemsProcessed; a run without it has no
      // rate to store.
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.str();
      // The run name carries no aggregate suffix, so the median lands under the same key as its
      // repetitions and replaces their rate. Once a median is stored, later single runs no longer
      // overwrite it.
      if (median || !medians_.count(name)) rates_[name] = it->second.value;
      if (median) medians_.insert(name);
    }
  }
  void Table() const {
    struct Target {
      const char* name;
      const char* ref;
      double ratio;     // ours / reference at least
      double absolute;  // or items per second at least (0: none)
    } targets[] = {
        {"FillRect100", "pixman_fill", 1.0, 0},
        {"FillRectWhole", "memset", 0.6, 0},
        {"Line1", "cairo", 4.0, 0},
        {"Line5", "cairo", 2.0, 0},
        {"Ellipse50", "cairo", 4.0, 0},
        {"Polygon10", "cairo", 3.0, 0},
        {"PolygonRing", "cairo", 0.5, 0},
        {"ArcFull100", "cairo", 3.0, 0},
        {"SetPixel", "direct write", 0, 200e6},
        {"Blit51", "pixman_blt", 1.0, 0},
        {"XorWhole", "memcpy", 0.5, 0},
        {"Flood640", "row fills", 0, 150e6},
        {"ThickDotted8000", "solid pen", 0.3, 0},
    };
    std::printf("\n%-14s %-10s %14s %14s %7s %8s\n", "figure", "surface", "ours/s", "reference/s",
                "ratio", "target");
    for (const Target& t : targets) {
      // Surface sizes and vertex counts share one list. A combination that was not registered, or
      // was filtered out on the command line, has no stored rate and is skipped below.
      for (const char* size : {"640/480", "1920/1080", "10000", "100000"}) {
        // Must spell the registered name exactly. An option that extends the name, such as
        // UseRealTime, which appends /real_time, would make the lookup miss and the row vanish
        // without a message.
        const std::string ours = std::string(t.name) + "_ours/" + size;
        const std::string ref = std::string(t.name) + "_ref/" + size;
        if (!rates_.count(ours) || !rates_.count(ref)) continue;
        const double a = rates_.at(ours), b = rates_.at(ref);
        char target[32];
        // A positive absolute target takes the place of the ratio: 200e6 prints as >=200M/s, while
        // a ratio of 4.0 prints as >=4.0. The target is shown for reading and does not affect the
        // exit code.
        if (t.absolute > 0) {
          std::snprintf(target, sizeof target, ">=%.0fM/s", t.absolute / 1e6);
        } else {
          std::snprintf(target, sizeof target, ">=%.1f", t.ratio);
        }
        std::printf("%-14s %-10s %14.4g %14.4g %7.2f %8s  (%s)\n", t.name, size, a, b, a / b,
                    target, t.ref);
      }
    }
  }

 private:
  std::map<std::string, double> rates_;
  // Names whose stored rate is already a median.
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, since the rates are gathered while the benchmarks report.
  reporter.Table();
  benchmark::Shutdown();
  return 0;
}
