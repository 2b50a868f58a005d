// Wide strokes made of many pieces: the row-by-row merge of the pieces'
// spans gives exactly the union that one nonzero scan of all their edges
// gives, and a thick dotted polyline paints each pixel once.
// Depends on the rasterizer (stroke.h, scan.h), gdi.h and the test fixture.
#include <random>
#include <tuple>

#include "platform/gdi/raster/stroke.h"
#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

using raster::Box;
using raster::DashPattern;
using raster::EdgeTable;
using raster::StrokePiece;
using raster::StrokeStyle;
using raster::Vec;
using Span = std::tuple<int, int, int>;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::vector<Span> Merged(const std::vector<StrokePiece>& pieces, const Box& clip) {
  std::vector<Span> out;
  raster::scan_pieces(pieces, clip, [&](int y, int x0, int x1) { out.emplace_back(y, x0, x1); });
  return out;
}

std::vector<Span> NonzeroScan(const std::vector<StrokePiece>& pieces, const Box& clip) {
  EdgeTable table(raster::kSub);
  for (const StrokePiece& p : pieces) table.add_polygon(p.p, p.n, true);
  std::vector<Span> out;
  table.scan(true, clip, [&](int y, int x0, int x1) { out.emplace_back(y, x0, x1); });
  return out;
}

TEST(WideStroke, MergedPiecesAreTheUnionOfOneNonzeroScan) {
  std::mt19937 rng(7);
  const std::vector<DWORD> patterns[] = {{3, 4}, {10, 5}, {1, 9, 2, 3}, {16, 0}};
  int compared = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<Vec> path;
    const int n = 2 + static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i)
      path.push_back(Vec{static_cast<double>(rng() % 120), static_cast<double>(rng() % 90)});
    Pen pen;
    pen.style = PS_GEOMETRIC | PS_USERSTYLE;
    pen.dashes = patterns[round % 4];
    const StrokeStyle style{static_cast<double>(2 + rng() % 30), round % 3 != 0};
    // The whole page, and a clip that cuts through the strokes.
    for (const Box& clip : {Box{0, 0, 120, 90}, Box{17, 11, 83, 64}}) {
      std::vector<StrokePiece> pieces;
      raster::stroke_path(path, round % 5 == 0, style, DashPattern(pen, 0.0), clip, pieces);
      if (pieces.size() < 2) continue;
      ASSERT_EQ(Merged(pieces, clip), NonzeroScan(pieces, clip)) << "round " << round;
      ++compared;
    }
  }
  EXPECT_GT(compared, 80);
}

TEST(WideStroke, ThickDottedPolylinePaintsEachPixelOnce) {
  // A dense zigzag with a pen much wider than its dots: hundreds of
  // overlapping squares, painted straight onto the page.
  std::vector<POINT> zigzag;
  for (int i = 0; i < 400; ++i) zigzag.push_back(POINT{10 + i / 4, 40 + (i % 2 ? 12 : -12)});
  Page copy(130, 80), xored(130, 80);
  copy.Pen(GeometricPen(20, kBlack, {3, 4}));
  ASSERT_TRUE(Polyline(copy.dc(), zigzag.data(), static_cast<int>(zigzag.size())));
  // White on white by exclusive-or: black where painted once, white again
  // where painted twice.
  xored.Pen(GeometricPen(20, kWhite, {3, 4}));
  SetROP2(xored.dc(), R2_XORPEN);
  ASSERT_TRUE(Polyline(xored.dc(), zigzag.data(), static_cast<int>(zigzag.size())));
  EXPECT_GT(copy.Count(kBlack), 1000);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 130; ++x)
      ASSERT_EQ(copy.ColorAt(x, y), xored.ColorAt(x, y)) << x << "," << y;
  ASSERT_TRUE(Polyline(xored.dc(), zigzag.data(), static_cast<int>(zigzag.size())));
  EXPECT_EQ(xored.Count(kWhite), 130 * 80) << "a second pass restores the page";
}

}  // namespace
}  // namespace gditest
