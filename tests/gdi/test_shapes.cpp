// The rasterizer's shapes: where lines, outlines, ellipses, arcs and pies
// put their pixels, dashes, brushes, and flood fill.
// Depends on gdi.h and the test fixture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/raster/coverage.h"
#include "platform/gdi/raster/ellipse.h"
#include "platform/gdi/raster/thin_line.h"
#include "platform/gdi/raster/thin_path.h"
#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// ----- Lines ------------------------------------------------------------------

TEST(Line, OnePixelLinesIncludeBothEndsWithoutGaps) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{2, 3, 17, 9},   {17, 9, 2, 3},   {5, 1, 8, 18},  {3, 3, 3, 3},
               {0, 10, 19, 10}, {10, 0, 10, 19}, {1, 1, 18, 18}, {18, 2, 2, 12}};
  for (const Case& c : cases) {
    Page page(20, 20);
    page.Pen(GeometricPen(1, kBlack));
    MoveToEx(page.dc(), c.x0, c.y0, nullptr);
    ASSERT_TRUE(LineTo(page.dc(), c.x1, c.y1));
    EXPECT_EQ(page.ColorAt(c.x0, c.y0), kBlack);
    EXPECT_EQ(page.ColorAt(c.x1, c.y1), kBlack);
    // One pixel per step along the longer axis.
    const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)) + 1;
    EXPECT_EQ(page.Count(kBlack), steps) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    POINT cp{};
    GetCurrentPositionEx(page.dc(), &cp);
    EXPECT_EQ(cp.x, c.x1);
    EXPECT_EQ(cp.y, c.y1);
  }
}

TEST(Line, SamePixelsInEitherDirectionAndTiesGoTopOrLeft) {
  Page a(12, 12), b(12, 12);
  a.Pen(GeometricPen(1, kBlack));
  b.Pen(GeometricPen(1, kBlack));
  MoveToEx(a.dc(), 1, 1, nullptr);
  LineTo(a.dc(), 9, 2);  // exactly half way the line sits between rows 1 and 2
  MoveToEx(b.dc(), 9, 2, nullptr);
  LineTo(b.dc(), 1, 1);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_EQ(a.ColorAt(5, 1), kBlack) << "tie between rows goes to the top";
  EXPECT_EQ(a.ColorAt(5, 2), kWhite);
  Page c(12, 12);
  c.Pen(GeometricPen(1, kBlack));
  MoveToEx(c.dc(), 1, 1, nullptr);
  LineTo(c.dc(), 2, 9);
  EXPECT_EQ(c.ColorAt(1, 5), kBlack) << "tie between columns goes to the left";
}

TEST(Line, WidthIsRowsCoveredAndSquareCapsReachHalfPast) {
  for (int w : {-3, 0, 1, 2, 3, 5, 8}) {
    Page page(40, 30);
    page.Pen(GeometricPen(w, kBlack));
    MoveToEx(page.dc(), 10, 15, nullptr);
    LineTo(page.dc(), 25, 15);
    const int real = std::max(w, 1);
    int rows = 0, cols = 0;
    for (int y = 0; y < 30; ++y) rows += page.ColorAt(17, y) == kBlack;
    for (int x = 0; x < 40; ++x) cols += page.ColorAt(x, 15) == kBlack;
    EXPECT_EQ(rows, real) << "width " << w;
    EXPECT_EQ(cols, real > 1 ? 15 + real : 16) << "width " << w;
  }
}

TEST(Line, FarOutsideCoordinatesAreClippedWithoutWalkingThem) {
  Page page(32, 32);
  page.Pen(GeometricPen(1, kBlack));
  MoveToEx(page.dc(), -2000000000, -2000000000, nullptr);
  LineTo(page.dc(), 2000000000, 2000000000);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(page.ColorAt(i, i), kBlack) << i;
  EXPECT_EQ(page.Count(kBlack), 32);
  // A wide dashed pen over the same distance: only the dashes near the
  // surface are made.
  Page wide(32, 32);
  wide.Pen(GeometricPen(9, kBlack, {0, 2}));
  MoveToEx(wide.dc(), -2000000000, 16, nullptr);
  LineTo(wide.dc(), 2000000000, 16);
  EXPECT_EQ(wide.Count(kBlack), 32 * 9) << "gaps of 2 vanish under a 9-pixel pen";
}

// Every segment from two starts (one inside, one off the page, so that the
// walk begins part way) to every end around a small page, under the copy,
// exclusive-or and general pixel loops: the pixels are exactly those of the
// line's closed form that fall on the page.
TEST(Line, StepLoopsPaintTheClosedFormPixels) {
  constexpr int kSize = 24;
  for (int rop : {R2_COPYPEN, R2_XORPEN, R2_WHITE}) {
    for (auto [x0, y0] : {std::pair{9, 14}, {-7, 5}}) {
      for (int y1 = -6; y1 < kSize + 6; ++y1) {
        for (int x1 = -6; x1 < kSize + 6; ++x1) {
          Page page(kSize, kSize, kBlack);
          page.Pen(GeometricPen(1, kWhite));
          SetROP2(page.dc(), rop);
          MoveToEx(page.dc(), x0, y0, nullptr);
          LineTo(page.dc(), x1, y1);
          std::vector<std::uint32_t> want(kSize * kSize, ColorToPixel(kBlack));
          const raster::ThinLine line(x0, y0, x1, y1);
          for (long long k = 0; k <= line.major; ++k) {
            const long long x = line.x_at(k), y = line.y_at(k);
            if (x >= 0 && x < kSize && y >= 0 && y < kSize) {
              want[y * kSize + x] = ColorToPixel(kWhite);
            }
          }
          ASSERT_EQ(page.Pixels(), want)
              << "rop " << rop << " from " << x0 << "," << y0 << " to " << x1 << "," << y1;
        }
      }
    }
  }
}

// The solid copy paints a segment run by run. Against the pixel-by-pixel
// walk: every direction and length up to 40 steps from starts inside the
// clip, beside it and beyond a corner (so that the first run is cut), on a
// surface wider than its clip (stray stores show in the margin); then long
// random segments reaching far off a larger surface.
TEST(Line, SolidRunsPaintTheWalkedPixels) {
  struct Surface {
    int width, height;
    raster::Box clip;
    std::vector<std::uint32_t> pixels;
    raster::Target target() {
      raster::Target t;
      t.base = pixels.data();
      t.pitch = width;
      t.width = width;
      t.height = height;
      t.clip = clip;
      return t;
    }
  };
  const raster::Ink ink{.fg = 0x123456};
  const raster::DashPattern solid{};
  // Paints a..b; each pixel the walk visits must hold the ink, and nothing
  // else may change. Leaves the surface clear again.
  auto check = [&](Surface& surface, raster::IPt a, raster::IPt b) {
    const raster::Target t = surface.target();
    raster::paint_thin_segment(t, a, b, ink, solid);
    const raster::ThinLine line(a.x, a.y, b.x, b.y);
    long long k0 = 0, k1 = 0;
    if (line.clip(t.clip, &k0, &k1)) {
      raster::walk_thin_line(line, k0, k1, [&](int x, int y, long long k) {
        std::uint32_t& p = t.row(y)[x];
        EXPECT_EQ(p, ink.fg) << "step " << k;
        p = 0;
      });
    }
    const bool clear = std::all_of(surface.pixels.begin(), surface.pixels.end(),
                                   [](std::uint32_t p) { return p == 0; });
    if (!clear) std::fill(surface.pixels.begin(), surface.pixels.end(), 0);
    return clear;
  };

  Surface small{96, 96, raster::Box{4, 3, 91, 90}, std::vector<std::uint32_t>(96 * 96)};
  for (raster::IPt a : {raster::IPt{47, 46}, raster::IPt{-5, 50}, raster::IPt{0, -9}}) {
    for (long long dy = -40; dy <= 40; ++dy) {
      for (long long dx = -40; dx <= 40; ++dx) {
        const raster::IPt b{a.x + dx, a.y + dy};
        ASSERT_TRUE(check(small, a, b))
            << "from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
        ASSERT_TRUE(check(small, b, a))
            << "from " << b.x << "," << b.y << " to " << a.x << "," << a.y;
      }
    }
  }

  Surface large{1000, 1000, raster::Box{0, 0, 1000, 1000}, std::vector<std::uint32_t>(1000 * 1000)};
  std::mt19937 rng(17);
  std::uniform_int_distribution<long long> far(-3000, 4000);
  for (int i = 0; i < 200; ++i) {
    const raster::IPt a{far(rng), far(rng)}, b{far(rng), far(rng)};
    ASSERT_TRUE(check(large, a, b)) << "from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
  }
}

// ----- Dashes -----------------------------------------------------------------

// Pixels along row 5 from x = 0 on, as '#' and '.'.
std::string DashRow(int width, std::vector<DWORD> dashes, int length) {
  Page page(length + 20, 11);
  page.Pen(GeometricPen(width, kBlack, dashes));
  MoveToEx(page.dc(), 0, 5, nullptr);
  LineTo(page.dc(), length + 10, 5);
  std::string s;
  for (int x = 0; x < length; ++x) s += page.ColorAt(x, 5) == kBlack ? '#' : '.';
  return s;
}

TEST(Dash, PixelRunsOfTheTablesAndUserPatterns) {
  struct Case {
    const char* name;
    int width;
    std::vector<DWORD> dashes;
    const char* runs;  // one period and a bit, from the line's start
  } cases[] = {
      {"solid", 1, {16, 0}, "##############################"},
      {"dotted", 1, {3, 4}, "####...####...####...####...##"},
      {"center", 1, {3, 4, 7, 4}, "####...########...####...#####"},
      {"dashed", 1, {7, 4}, "########...########...########"},
      {"0x0F0F", 1, {3, 5, 3, 5}, "####....####....####....####.."},
      {"0xF0F0", 1, {3, 5, 3, 4}, "####....####...####....####..."},
      {"0x5555",
       1,
       {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2},
       "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
      {"n-1 / n+1", 1, {4, 6}, "#####.....#####.....#####....."},
      {"odd count flips", 1, {2, 4, 6}, "###...#######.#####.....###..."},
      // The empty gap is a gap only on the first reading; the second reads
      // the 5 and the 3 as gaps.
      {"empty gap, odd count", 1, {5, 0, 3}, "#########....#..#########....#"},
      // Wider pens: caps grow each dash by the width, shrink each gap by it.
      {"dotted 3", 3, {3, 4}, "#####.######.######.######.###"},
      {"gap within width", 3, {3, 3}, "##############################"},
  };
  for (const Case& c : cases) {
    const std::string want = c.runs;
    EXPECT_EQ(DashRow(c.width, c.dashes, static_cast<int>(want.size())), want) << c.name;
  }
}

TEST(Dash, PatternRunsOnAlongAPolylineAndRestartsPerCall) {
  Page poly(40, 10), calls(40, 10);
  poly.Pen(GeometricPen(1, kBlack, {3, 4}));
  calls.Pen(GeometricPen(1, kBlack, {3, 4}));
  const POINT pts[3] = {{0, 2}, {5, 2}, {30, 2}};
  Polyline(poly.dc(), pts, 3);
  MoveToEx(calls.dc(), 0, 2, nullptr);
  LineTo(calls.dc(), 5, 2);
  LineTo(calls.dc(), 30, 2);
  EXPECT_EQ(poly.Picture(kBlack, 0, 2, 31, 3), "####...####...####...####...###\n");
  // The second call starts its pattern again at x = 5.
  EXPECT_EQ(calls.Picture(kBlack, 0, 2, 31, 3), "####.####...####...####...####.\n");
}

// ----- Outlines ---------------------------------------------------------------

TEST(Rectangle, OutlinePassesThroughTheCoordinatesAndBrushFillsInside) {
  Page page(12, 10);
  page.Pen(GeometricPen(1, kBlack));
  page.Brush(CreateSolidBrush(kBlue));
  Rectangle(page.dc(), 2, 1, 8, 6);
  EXPECT_EQ(page.Picture(kBlack, 0, 0, 12, 8),
            "............\n"
            "..#######...\n"
            "..#.....#...\n"
            "..#.....#...\n"
            "..#.....#...\n"
            "..#.....#...\n"
            "..#######...\n"
            "............\n");
  EXPECT_EQ(page.Count(kBlue), 5 * 4);
}

TEST(Ellipse, CircleReachesItsRadiusAndIsSymmetric) {
  for (int r : {0, 1, 2, 3, 7, 10, 31}) {
    Page page(70, 70);
    page.Pen(GeometricPen(1, kBlack));
    page.Brush(CreateSolidBrush(kBlue));
    const int c = 34;
    Ellipse(page.dc(), c - r, c - r, c + r, c + r);
    int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < 70; ++x) {
        const COLORREF p = page.ColorAt(x, y);
        if (p == kWhite) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
        // Symmetric under both mirrors and the diagonal.
        ASSERT_EQ(page.ColorAt(2 * c - x, y), p) << r;
        ASSERT_EQ(page.ColorAt(x, 2 * c - y), p) << r;
        ASSERT_EQ(page.ColorAt(y, x), p) << r;
      }
    }
    EXPECT_EQ(x0, c - r);
    EXPECT_EQ(x1, c + r);
    EXPECT_EQ(y0, c - r);
    EXPECT_EQ(y1, c + r);
  }
}

// A shape drawn whole takes each row of its upper half for the mirror row
// below: every box up to 40 by 40 and some larger ones give the filled and
// outline rows of the row-by-row definition, each row exactly once.
TEST(Ellipse, MirroredRowsAreTheRowsOfTheDefinition) {
  std::vector<std::pair<int, int>> sizes;
  for (int h = 1; h <= 40; ++h) {
    for (int w = 1; w <= 40; ++w) sizes.push_back({w, h});
  }
  for (auto wh : {std::pair{201, 201}, {200, 199}, {640, 3}, {5, 479}, {1001, 1000}}) {
    sizes.push_back(wh);
  }
  for (auto [w, h] : sizes) {
    const raster::DiscreteEllipse e(7, -3, 7 + w - 1, -3 + h - 1);
    std::vector<int> seen(static_cast<std::size_t>(h), 0);
    e.for_each_row([&](long long y, const raster::Run& filled,
                       const raster::DiscreteEllipse::OutlineRow& o) {
      ASSERT_TRUE(y >= -3 && y < -3 + h) << w << "x" << h << " row " << y;
      ++seen[static_cast<std::size_t>(y + 3)];
      const raster::Run want = e.row(y);
      const auto want_o = e.outline_row(y);
      EXPECT_TRUE(filled.x0 == want.x0 && filled.x1 == want.x1) << w << "x" << h << " row " << y;
      for (auto [got, exp] :
           {std::pair{o.left, want_o.left}, {o.right, want_o.right}, {o.inside, want_o.inside}}) {
        EXPECT_TRUE(got.empty() ? exp.empty() : got.x0 == exp.x0 && got.x1 == exp.x1)
            << w << "x" << h << " row " << y;
      }
    });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), h) << w << "x" << h;
  }
}

TEST(Ellipse, EvenSizedBoxesReachAllFourSides) {
  for (auto [w, h] : {std::pair{2, 10}, {11, 2}, {4, 4}, {10, 7}, {1, 1}, {30, 3}}) {
    Page page(40, 20);
    page.Pen(GeometricPen(1, kBlack));
    Ellipse(page.dc(), 3, 4, 3 + w - 1, 4 + h - 1);
    int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) {
        if (page.ColorAt(x, y) != kBlack) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    EXPECT_EQ(x0, 3) << w << "x" << h;
    EXPECT_EQ(x1, 3 + w - 1) << w << "x" << h;
    EXPECT_EQ(y0, 4) << w << "x" << h;
    EXPECT_EQ(y1, 4 + h - 1) << w << "x" << h;
  }
}

TEST(Arc, QuarterRunsCounterClockwiseBetweenTheRays) {
  Page page(420, 420);
  page.Pen(GeometricPen(1, kBlack));
  // From 3 o'clock up to 12 o'clock: the upper right quarter.
  Arc(page.dc(), 100, 100, 300, 300, 300, 200, 200, 100);
  EXPECT_EQ(page.ColorAt(300, 200), kBlack);
  EXPECT_EQ(page.ColorAt(200, 100), kBlack);
  for (int y = 0; y < 420; ++y) {
    for (int x = 0; x < 420; ++x) {
      if (page.ColorAt(x, y) == kBlack) {
        ASSERT_TRUE(x >= 200 && y <= 200) << x << "," << y;
      }
    }
  }
  // The other way round is the other three quarters.
  Page rest(420, 420);
  rest.Pen(GeometricPen(1, kBlack));
  Arc(rest.dc(), 100, 100, 300, 300, 200, 100, 300, 200);
  EXPECT_EQ(rest.ColorAt(100, 200), kBlack);
  EXPECT_EQ(rest.ColorAt(200, 300), kBlack);
  EXPECT_EQ(rest.ColorAt(271, 129), kWhite);
  // End points where the rays meet the ellipse, wherever the points lie.
  Page far(420, 420);
  far.Pen(GeometricPen(1, kBlack));
  Arc(far.dc(), 100, 100, 300, 300, 250, 200, 200, 10);
  EXPECT_EQ(far.Pixels(), page.Pixels());
}

TEST(Arc, CoincidingPointsDrawTheWholeEllipse) {
  Page arc(80, 80), ellipse(80, 80);
  arc.Pen(GeometricPen(1, kBlack));
  ellipse.Pen(GeometricPen(1, kBlack));
  ellipse.Brush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  Arc(arc.dc(), 10, 20, 70, 50, 62, 27, 62, 27);
  Ellipse(ellipse.dc(), 10, 20, 70, 50);
  EXPECT_EQ(arc.Pixels(), ellipse.Pixels());
  EXPECT_GT(arc.Count(kBlack), 100);
}

TEST(Pie, QuarterIsOutlinedAndFilledWithinItsRadii) {
  Page page(120, 120);
  page.Pen(GeometricPen(1, kBlack));
  page.Brush(CreateSolidBrush(kBlue));
  Pie(page.dc(), 10, 10, 110, 110, 110, 60, 60, 10);
  // Radii to (110, 60) and (60, 10).
  for (int x = 60; x <= 110; ++x) EXPECT_EQ(page.ColorAt(x, 60), kBlack) << x;
  for (int y = 10; y <= 60; ++y) EXPECT_EQ(page.ColorAt(60, y), kBlack) << y;
  EXPECT_EQ(page.ColorAt(80, 40), kBlue);
  EXPECT_EQ(page.ColorAt(40, 40), kWhite);
  EXPECT_EQ(page.ColorAt(80, 80), kWhite);
  // Everything blue sits inside the outline: a flood from outside never
  // reaches it.
  page.Brush(CreateSolidBrush(kRed));
  FloodFill(page.dc(), 0, 0, kBlack);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) ASSERT_NE(page.ColorAt(x, y), kWhite) << x << "," << y;
  }
}

TEST(Polygon, EvenOddLeavesTheStarsCentreEmpty) {
  Page page(60, 60);
  page.Pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  page.Brush(CreateSolidBrush(kBlue));
  const POINT star[5] = {{30, 2}, {47, 55}, {3, 22}, {57, 22}, {13, 55}};
  Polygon(page.dc(), star, 5);
  EXPECT_EQ(page.ColorAt(30, 33), kWhite) << "centre pentagon crossed twice";
  EXPECT_EQ(page.ColorAt(30, 10), kBlue);
  EXPECT_EQ(page.ColorAt(12, 24), kBlue);
}

// The fill rule, worked out pixel by pixel: a centre is inside when the
// edges crossing its row to its left (a crossing exactly on the centre
// counts, so left and top edges are in) are odd in number, or do not cancel
// out by direction.
bool CentreInside(const std::vector<POINT>& pts, const std::vector<int>& counts, int x, int y,
                  bool winding) {
  int crossings = 0, wind = 0;
  std::size_t at = 0;
  for (int n : counts) {
    for (int i = 0; i < n; ++i) {
      POINT a = pts[at + i], b = pts[at + (i + 1) % n];
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      if (!(a.y <= y && y < b.y)) continue;
      // crossing x = a.x + (y - a.y)(b.x - a.x)/(b.y - a.y) <= x
      if (static_cast<long long>(x - a.x) * (b.y - a.y) >=
          static_cast<long long>(y - a.y) * (b.x - a.x)) {
        ++crossings;
        wind += dir;
      }
    }
    at += static_cast<std::size_t>(n);
  }
  return winding ? wind != 0 : (crossings & 1) != 0;
}

// Both rules against the pixel-by-pixel answer, on shapes whose edges cross
// each other hundreds of times a row (the scan's crossings then arrive far
// out of order) and on a square with a hole of either orientation.
TEST(Polygon, BothFillRulesMatchTheCentresInside) {
  std::vector<POINT> tangle;
  unsigned seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  for (int i = 0; i < 600; ++i) tangle.push_back(POINT{next(70) - 3, next(70) - 3});
  const std::vector<POINT> star = {{30, 2}, {47, 55}, {3, 22}, {57, 22}, {13, 55}};
  const std::vector<POINT> holed = {{5, 5},   {55, 5},  {55, 55}, {5, 55},    // clockwise
                                    {20, 20}, {40, 20}, {40, 40}, {20, 40}};  // the same
  std::vector<POINT> reversed = holed;
  std::reverse(reversed.begin() + 4, reversed.end());
  struct Case {
    const char* name;
    const std::vector<POINT>* pts;
    std::vector<int> counts;
    int page_width = 64;  // wider: fewer crossings than columns, sorted otherwise
  };
  const Case cases[] = {{"tangle", &tangle, {600}},
                        {"tangle on a wide page", &tangle, {600}, 1024},
                        {"tangle in three", &tangle, {200, 300, 100}},
                        {"star", &star, {5}},
                        {"holed, same turn", &holed, {4, 4}},
                        {"holed, opposite turn", &reversed, {4, 4}}};
  for (const Case& c : cases) {
    for (int mode : {ALTERNATE, WINDING}) {
      SCOPED_TRACE(std::string(c.name) + (mode == WINDING ? ", winding" : ", alternate"));
      Page page(c.page_width, 64);
      page.Pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
      page.Brush(CreateSolidBrush(kBlue));
      EXPECT_EQ(SetPolyFillMode(page.dc(), mode), ALTERNATE);
      EXPECT_EQ(GetPolyFillMode(page.dc()), mode);
      ASSERT_TRUE(PolyPolygon(page.dc(), c.pts->data(), c.counts.data(),
                              static_cast<int>(c.counts.size())));
      int wrong = 0;
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < c.page_width; ++x) {
          const bool inside = CentreInside(*c.pts, c.counts, x, y, mode == WINDING);
          wrong += inside != (page.ColorAt(x, y) == kBlue);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  // A one-polygon PolyPolygon is Polygon; refused modes and counts change nothing.
  Page a(64, 64), b(64, 64);
  for (Page* p : {&a, &b}) p->Brush(CreateSolidBrush(kBlue));
  EXPECT_EQ(SetPolyFillMode(a.dc(), 3), 0);
  EXPECT_EQ(GetPolyFillMode(a.dc()), ALTERNATE);
  const int five = 5, bad[2] = {5, 1};
  Polygon(a.dc(), star.data(), 5);
  PolyPolygon(b.dc(), star.data(), &five, 1);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_FALSE(PolyPolygon(b.dc(), holed.data(), bad, 2));
  EXPECT_FALSE(PolyPolygon(b.dc(), holed.data(), bad, 0));
  EXPECT_EQ(a.Pixels(), b.Pixels());
}

// Pen and brush together: each pixel once, the pen on top.
TEST(Coverage, PenWinsAndEveryPixelIsPaintedOnceUnderXor) {
  const POINT zigzag[6] = {{5, 5}, {50, 40}, {8, 40}, {50, 6}, {30, 55}, {28, 2}};
  for (int w : {1, 2, 7}) {
    Page copy(60, 60, kBlack), xored(60, 60, kBlack);
    for (Page* p : {&copy, &xored}) {
      p->Pen(GeometricPen(w, kRed));
      p->Brush(CreateSolidBrush(kBlue));
    }
    SetROP2(xored.dc(), R2_XORPEN);
    Polygon(copy.dc(), zigzag, 6);
    Polygon(xored.dc(), zigzag, 6);
    EXPECT_EQ(copy.Pixels(), xored.Pixels()) << "width " << w;
    // Overlapping polygons of one call: shared outline pixels still once.
    const POINT rings[8] = {{4, 4},   {40, 4},  {40, 40}, {4, 40},
                            {20, 20}, {56, 20}, {56, 56}, {20, 56}};
    const int counts[2] = {4, 4};
    for (Page* p : {&copy, &xored}) {
      p->Clear(kBlack);
      SetPolyFillMode(p->dc(), WINDING);
      PolyPolygon(p->dc(), rings, counts, 2);
    }
    EXPECT_EQ(copy.Pixels(), xored.Pixels()) << "width " << w;
    Page line_copy(60, 60, kBlack), line_xor(60, 60, kBlack);
    line_copy.Pen(GeometricPen(w, kRed, {5, 3}));
    line_xor.Pen(GeometricPen(w, kRed, {5, 3}));
    SetROP2(line_xor.dc(), R2_XORPEN);
    Polyline(line_copy.dc(), zigzag, 6);
    Polyline(line_xor.dc(), zigzag, 6);
    EXPECT_EQ(line_copy.Pixels(), line_xor.Pixels()) << "width " << w;
  }
}

// ----- Brushes ----------------------------------------------------------------

TEST(Brush, HatchesAreOurEightByEightCells) {
  struct Case {
    int hatch;
    const char* cell;
  } cases[] = {
      {HS_HORIZONTAL,
       "........\n........\n........\n########\n"
       "........\n........\n........\n........\n"},
      {HS_VERTICAL,
       "...#....\n...#....\n...#....\n...#....\n"
       "...#....\n...#....\n...#....\n...#....\n"},
      {HS_FDIAGONAL,
       "#.......\n.#......\n..#.....\n...#....\n"
       "....#...\n.....#..\n......#.\n.......#\n"},
      {HS_BDIAGONAL,
       ".......#\n......#.\n.....#..\n....#...\n"
       "...#....\n..#.....\n.#......\n#.......\n"},
  };
  for (const Case& c : cases) {
    Page page(16, 16);
    page.Brush(CreateHatchBrush(c.hatch, kBlack));
    SetBkColor(page.dc(), kRed);
    RECT r{0, 0, 16, 16};
    FillRect(page.dc(), &r, static_cast<HBRUSH>(GetCurrentObject(page.dc(), OBJ_BRUSH)));
    EXPECT_EQ(page.Picture(kBlack, 8, 8, 16, 16), c.cell) << c.hatch;
    EXPECT_EQ(page.Count(kWhite), 0) << "gaps take the background colour";
  }
}

TEST(Brush, PatternTakesTextAndBackgroundColoursWhenDrawn) {
  const std::uint8_t rows[16] = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0,
                                 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(mono);
  DeleteObject(mono);  // the brush keeps its own copy
  Page page(8, 8);
  SetTextColor(page.dc(), kRed);
  SetBkColor(page.dc(), kBlue);
  RECT r{0, 0, 8, 8};
  FillRect(page.dc(), &r, brush);
  EXPECT_EQ(page.ColorAt(0, 0), kRed) << "clear bit: text colour";
  EXPECT_EQ(page.ColorAt(7, 0), kBlue) << "set bit: background colour";
  EXPECT_EQ(page.ColorAt(0, 7), kBlue);
  EXPECT_EQ(page.ColorAt(7, 7), kRed);
  DeleteObject(brush);
}

TEST(Brush, PatternsLineUpAcrossNeighbouringShapesAndOrigins) {
  for (int hatch : {HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS}) {
    Page whole(40, 30), parts(40, 30);
    whole.Brush(CreateHatchBrush(hatch, kBlack));
    parts.Brush(CreateHatchBrush(hatch, kBlack));
    HBRUSH wb = static_cast<HBRUSH>(GetCurrentObject(whole.dc(), OBJ_BRUSH));
    HBRUSH pb = static_cast<HBRUSH>(GetCurrentObject(parts.dc(), OBJ_BRUSH));
    RECT all{3, 2, 37, 27};
    FillRect(whole.dc(), &all, wb);
    // The same area as three pieces, one drawn through a moved origin.
    RECT left{3, 2, 13, 27}, mid{13, 2, 29, 15};
    FillRect(parts.dc(), &left, pb);
    FillRect(parts.dc(), &mid, pb);
    SetViewportOrgEx(parts.dc(), 5, 3, nullptr);
    RECT rest{13 - 5, 15 - 3, 37 - 5, 27 - 3}, right{29 - 5, 2 - 3, 37 - 5, 15 - 3};
    FillRect(parts.dc(), &rest, pb);
    FillRect(parts.dc(), &right, pb);
    EXPECT_EQ(whole.Pixels(), parts.Pixels()) << hatch;
  }
}

// Interiors of every shape show the brush as a fill of the whole page would,
// whatever the shape and the origin.
TEST(Brush, ShapeInteriorsShowThePageAlignedPattern) {
  const std::uint8_t rows[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0,
                                 0x3C, 0, 0x66, 0, 0xC3, 0, 0x01, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  for (bool pattern : {false, true}) {
    auto brush = [&] {
      return pattern ? CreatePatternBrush(mono) : CreateHatchBrush(HS_DIAGCROSS, kBlue);
    };
    Page ref(64, 48);
    SetTextColor(ref.dc(), kRed);
    HBRUSH b = brush();
    RECT all{0, 0, 64, 48};
    FillRect(ref.dc(), &all, b);
    DeleteObject(b);
    const POINT tri[3] = {{2, 40}, {30, 1}, {60, 44}};
    const std::vector<std::function<void(HDC)>> shapes = {
        [](HDC dc) { Ellipse(dc, 3, 4, 50, 40); },
        [](HDC dc) { Rectangle(dc, 9, 2, 41, 33); },
        [&](HDC dc) { Polygon(dc, tri, 3); },
        [](HDC dc) { Pie(dc, 0, 0, 60, 44, 60, 22, 0, 22); },
    };
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      Page page(64, 48, RGB(1, 1, 1));
      SetTextColor(page.dc(), kRed);
      page.Pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
      page.Brush(brush());
      SetViewportOrgEx(page.dc(), static_cast<int>(i) * 3 - 4, 5 - static_cast<int>(i), nullptr);
      shapes[i](page.dc());
      int painted = 0;
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          if (page.ColorAt(x, y) == RGB(1, 1, 1)) continue;
          ++painted;
          ASSERT_EQ(page.At(x, y), ref.At(x, y)) << "shape " << i << " at " << x << "," << y;
        }
      }
      EXPECT_GT(painted, 300) << "shape " << i;
    }
  }
  DeleteObject(mono);
}

TEST(Brush, TransparentBackgroundLeavesHatchGapsAlone) {
  Page page(8, 8, kRed);
  SetBkMode(page.dc(), TRANSPARENT);
  HBRUSH b = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  RECT r{0, 0, 8, 8};
  FillRect(page.dc(), &r, b);
  EXPECT_EQ(page.Count(kBlack), 8);
  EXPECT_EQ(page.Count(kRed), 56);
  DeleteObject(b);
}

// ----- Flood fill -------------------------------------------------------------

// Each row of a filled circle reads: outside, outline, fill, outline,
// outside, with the fill present wherever the outline leaves room.
TEST(FloodFill, CirclesOfEveryRadiusAreFilledExactlyInside) {
  Page page(420, 420);
  page.Pen(GeometricPen(1, kRed));
  page.Brush(CreateSolidBrush(kBlue));
  const int c = 209;
  for (int r = 1; r <= 200; ++r) {
    page.Clear(kWhite);
    Arc(page.dc(), c - r, c - r, c + r, c + r, c + r, c, c + r, c);
    const bool filled = FloodFill(page.dc(), c, c, kRed);
    for (int y = c - r - 1; y <= c + r + 1; ++y) {
      const std::uint32_t* row = page.bitmap()->row(y);
      int first = -1, last = -1;
      for (int x = 0; x < 420; ++x) {
        if (PixelToColor(row[x]) == kRed) {
          if (first < 0) first = x;
          last = x;
        }
      }
      for (int x = 0; x < 420; ++x) {
        const COLORREF p = PixelToColor(row[x]);
        if (first < 0 || x < first || x > last) {
          ASSERT_EQ(p, kWhite) << "leak at r=" << r << " " << x << "," << y;
        } else if (p != kRed) {
          ASSERT_EQ(p, kBlue) << "hole at r=" << r << " " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(page.ColorAt(c, c), kBlue) << r;
    EXPECT_TRUE(filled) << r;
  }
}

// The search passes over visited columns a mask word at a time: the first
// clear column is found on either side of every word boundary.
TEST(FloodFill, SearchFindsTheFirstUnvisitedColumnAcrossWords) {
  raster::Coverage cov;
  ASSERT_TRUE(cov.reset(raster::Box{5, 0, 5 + 200, 2}));
  cov.brush_span(0, 5, 5 + 64);        // the whole first word
  cov.brush_span(0, 5 + 65, 5 + 130);  // all but column 64, then past the second word
  cov.brush_span(1, 5, 5 + 200);       // every column
  struct Case {
    int y, from, end, want;
  } cases[] = {{0, 5, 205, 5 + 64},        {0, 5 + 10, 205, 5 + 64},     {0, 5 + 65, 205, 5 + 130},
               {0, 5 + 127, 205, 5 + 130}, {0, 5, 5 + 40, 5 + 40},       {0, 5 + 130, 205, 5 + 130},
               {1, 5, 205, 205},           {1, 5 + 63, 5 + 150, 5 + 150}};
  for (const Case& c : cases) {
    EXPECT_EQ(cov.brush_next_clear(c.y, c.from, c.end), c.want) << c.y << " from " << c.from;
  }
}

TEST(FloodFill, FourConnectedStopsAtBorderAndClip) {
  Page page(10, 6);
  // A diagonal wall: 8-connected, so a 4-connected fill cannot pass it.
  for (int i = 0; i < 6; ++i) page.bitmap()->row(i)[i + 2] = ColorToPixel(kBlack);
  page.Brush(CreateSolidBrush(kBlue));
  SetROP2(page.dc(), R2_XORPEN);  // flood fill always copies
  EXPECT_TRUE(FloodFill(page.dc(), 0, 5, kBlack));
  EXPECT_EQ(page.Picture(kBlue, 0, 0, 10, 6),
            "##........\n"
            "###.......\n"
            "####......\n"
            "#####.....\n"
            "######....\n"
            "#######...\n");
  EXPECT_FALSE(FloodFill(page.dc(), 2, 0, kBlack)) << "start on the border";
  HRGN clip = CreateRectRgn(5, 0, 10, 3);
  SelectClipRgn(page.dc(), clip);
  DeleteObject(clip);
  EXPECT_FALSE(FloodFill(page.dc(), 9, 5, kBlack)) << "start outside the clip";
  EXPECT_TRUE(FloodFill(page.dc(), 9, 0, kBlack));
  EXPECT_EQ(page.Picture(kBlue, 0, 0, 10, 6),
            "##...#####\n"
            "###..#####\n"
            "####.#####\n"
            "#####.....\n"
            "######....\n"
            "#######...\n");
}

TEST(FloodFill, SurfaceModeAndAMazeLargerThanAnyStackOfCalls) {
  // A serpentine corridor through a 1024 x 1024 page: a recursive fill
  // would nest a million deep.
  const int n = 1024;
  Page page(n, n, kWhite);
  for (int y = 1; y < n; y += 2) {
    const int gap = (y / 2) % 2 == 0 ? n - 1 : 0;
    for (int x = 0; x < n; ++x) {
      if (x != gap) page.bitmap()->row(y)[x] = ColorToPixel(kBlack);
    }
  }
  page.Brush(CreateSolidBrush(kBlue));
  ASSERT_TRUE(ExtFloodFill(page.dc(), 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(page.Count(kWhite), 0);
  EXPECT_EQ(page.Count(kBlue), n * n / 2 + n / 2);
  EXPECT_FALSE(ExtFloodFill(page.dc(), 0, 1, kWhite, FLOODFILLSURFACE));
}

}  // namespace
}  // namespace gditest
