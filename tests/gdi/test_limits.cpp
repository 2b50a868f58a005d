// Shapes at the edges of the coordinate range and with degenerate boxes:
// they finish at once, stay inside the surface, and stay reversible.
// Depends on gdi.h and the test fixture.
#include <climits>
#include <functional>

#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

// Draws shapes whose coordinates are huge or whose boxes collapse, and checks surface pixels or
// return values. The first test runs a table of calls under each mix of pen width and dash style,
// twice in exclusive-or mode, so any difference left on the surface is an error. That says nothing
// about which pixels were hit, so the second test counts them for tiny shapes. The third expects
// refusal. A span from -kBig to kBig is 4000000000, more than a 32-bit int holds, although each
// end fits.
constexpr int kBig = 2000000000;

TEST(Limits, FarCoordinatesAndDegenerateBoxesAreDrawnReversibly) {
  const POINT far_poly[4] = {{-kBig, -kBig}, {kBig, -kBig + 7}, {30, 30}, {-kBig, kBig}};
  const std::vector<std::pair<const char*, std::function<void(HDC)>>> calls = {
      {"huge ellipse", [](HDC dc) { Ellipse(dc, -kBig, -kBig, kBig, kBig); }},
      {"ellipse rim through the page", [](HDC dc) { Ellipse(dc, -kBig, 10, 20, 30); }},
      {"huge arc", [](HDC dc) { Arc(dc, -kBig, -kBig, kBig, 40, kBig, 0, 0, -kBig); }},
      {"huge pie", [](HDC dc) { Pie(dc, -kBig, -kBig, 30, 40, 30, 0, 0, -kBig); }},
      {"huge rectangle", [](HDC dc) { Rectangle(dc, -kBig, 5, kBig, kBig); }},
      {"far polygon", [&](HDC dc) { Polygon(dc, far_poly, 4); }},
      {"far polyline", [&](HDC dc) { Polyline(dc, far_poly, 4); }},
      {"point ellipse", [](HDC dc) { Ellipse(dc, 7, 7, 7, 7); }},
      {"flat ellipse", [](HDC dc) { Ellipse(dc, 3, 9, 40, 9); }},
      {"inside-out box", [](HDC dc) { Rectangle(dc, 40, 40, 4, 4); }},
      {"pie, equal rays", [](HDC dc) { Pie(dc, 5, 5, 40, 30, 40, 17, 45, 17); }},
      {"pie, ray at centre", [](HDC dc) { Pie(dc, 5, 5, 41, 31, 23, 18, 23, 0); }},
      {"line to itself",
       [](HDC dc) {
         // LineTo moves the current position, so the start is set on each run. Without this, the
         // first run would go from the page's initial position and the second would be a dot, and
         // the two would not cancel.
         MoveToEx(dc, 9, 9, nullptr);
         LineTo(dc, 9, 9);
       }},
  };
  for (int width : {1, 9}) {
    for (bool dashed : {false, true}) {
      for (const auto& [name, draw] : calls) {
        Page page(48, 48, RGB(10, 20, 30));
        page.Pen(GeometricPen(width, RGB(200, 0, 0),
                              dashed ? std::vector<DWORD>{3, 4} : std::vector<DWORD>{16, 0}));
        page.Brush(CreateHatchBrush(HS_CROSS, RGB(0, 0, 200)));
        SetROP2(page.dc(), R2_XORPEN);
        const auto before = page.Pixels();
        draw(page.dc());
        draw(page.dc());
        EXPECT_EQ(page.Pixels(), before) << name << ", width " << width << ", dashed " << dashed;
      }
    }
  }
}

TEST(Limits, TinyShapesStillShowTheirPixels) {
  Page page(16, 16);
  page.Pen(GeometricPen(1, RGB(0, 0, 0)));
  Ellipse(page.dc(), 7, 7, 7, 7);
  EXPECT_EQ(page.Count(RGB(0, 0, 0)), 1) << "a box of one pixel is that pixel";
  page.Clear(RGB(255, 255, 255));
  // Both ends of the box count: columns 3 to 12 make 10 pixels.
  Ellipse(page.dc(), 3, 9, 12, 9);
  EXPECT_EQ(page.Count(RGB(0, 0, 0)), 10) << "a flat box is its row";
  page.Clear(RGB(255, 255, 255));
  MoveToEx(page.dc(), 9, 9, nullptr);
  LineTo(page.dc(), 9, 9);
  EXPECT_EQ(page.Count(RGB(0, 0, 0)), 1);
  page.Pen(GeometricPen(4, RGB(0, 0, 0)));
  page.Clear(RGB(255, 255, 255));
  // No MoveToEx here: the previous LineTo left the current position at (9, 9), so this is again a
  // line to itself, now 4 by 4 pixels.
  LineTo(page.dc(), 9, 9);
  EXPECT_EQ(page.Count(RGB(0, 0, 0)), 16) << "a wide pen's dot is a square of its width";
}

TEST(Limits, ShapesWithoutASurfaceOrPointsReportFailure) {
  HDC fresh = CreateCompatibleDC(nullptr);  // only the shared 1x1 placeholder
  EXPECT_FALSE(Ellipse(fresh, 0, 0, 5, 5));
  EXPECT_FALSE(FloodFill(fresh, 0, 0, 0));
  POINT p[1] = {{0, 0}};
  Page page(8, 8);
  EXPECT_FALSE(Polyline(page.dc(), p, 1));
  EXPECT_FALSE(Polygon(page.dc(), p, 1));
  EXPECT_FALSE(Polygon(page.dc(), nullptr, 3));
  EXPECT_FALSE(LineTo(nullptr, 1, 1));
  // The refused calls must leave all 8 * 8 pixels white.
  EXPECT_EQ(page.Count(RGB(255, 255, 255)), 64);
  DeleteDC(fresh);
}

}  // namespace
}  // namespace gditest
