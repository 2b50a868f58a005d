// Drawing primitives through the public interface: what each one paints, the
// current position it leaves, the arc geometry, exclusive-or reversibility,
// flood fill and the two clears.
// Depends on drawing_fixture.h and the library's internal header (geometry).
#include <climits>
#include <functional>
#include <string>

#include "graphics/drawing_internal.h"
#include "tests/drawing/drawing_fixture.h"

namespace drawtest {
namespace {

using vek::ArcEndPoints;
using vek::CenterToBox;

using Primitives = Window;

// Angles run counter-clockwise in degrees while y grows downwards, so the sine product is
// subtracted from the centre. Products are cut towards zero, not rounded.
TEST(Geometry, BoxAndTruncatedEndPoints) {
  int l, t, r, b;
  CenterToBox(50, 60, 10, 20, &l, &t, &r, &b);
  EXPECT_EQ(l, 40);
  EXPECT_EQ(t, 40);
  EXPECT_EQ(r, 60);
  EXPECT_EQ(b, 80);

  // For -45 degrees both products are about 70.7 in size and cut to 70, giving 270, 270; rounding
  // to nearest would give 271. The last two rows also show that 360 and angles outside 0 to 360
  // are accepted.
  const struct {
    int start, end, xs, ys, xe, ye;
  } cases[] = {
      {30, 30, 286, 151, 286, 151},  // sine product 49.99999999999999 cuts to 49
      {0, 90, 300, 200, 200, 100},
      {180, 270, 100, 200, 200, 300},  // tiny products at the axes cut to 0
      {0, 360, 300, 200, 300, 200},
      {-45, 405, 270, 270, 270, 130},
  };
  for (const auto& c : cases) {
    int xs, ys, xe, ye;
    ArcEndPoints(200, 200, 100, 100, c.start, c.end, &xs, &ys, &xe, &ye);
    EXPECT_EQ(xs, c.xs) << c.start;
    EXPECT_EQ(ys, c.ys) << c.start;
    EXPECT_EQ(xe, c.xe) << c.end;
    EXPECT_EQ(ye, c.ye) << c.end;
  }
}

// line() must leave the current position alone, while lineto() moves it to its end point and
// linerel() to the old position plus the offset: 10 - 3 = 7 and 10 + 4 = 14.
TEST_F(Primitives, LinesAndTheCurrentPosition) {
  moveto(7, 8);
  line(10, 10, 20, 5);
  EXPECT_EQ(getx(), 7);
  EXPECT_EQ(gety(), 8);
  EXPECT_EQ(getpixel(10, 10), WHITE);
  EXPECT_EQ(getpixel(20, 5), WHITE);  // both end points are painted

  moveto(5, 5);
  lineto(1, 9);
  EXPECT_EQ(getx(), 1);
  EXPECT_EQ(gety(), 9);
  EXPECT_EQ(getpixel(3, 7), WHITE);

  moveto(10, 10);
  linerel(-3, 4);
  EXPECT_EQ(getx(), 7);
  EXPECT_EQ(gety(), 14);
  EXPECT_EQ(getpixel(7, 14), WHITE);
}

TEST_F(Primitives, RectangleAndPolylines) {
  rectangle(10, 10, 20, 20);
  // The right and bottom edges belong to the figure, so the outline is that of an 11 by 11 square:
  // 121 - 81 = 40 pixels.
  EXPECT_EQ(count(WHITE, 0, 0, 30, 30), 40);
  EXPECT_EQ(getpixel(20, 20), WHITE);
  EXPECT_EQ(getpixel(15, 15), BLACK);

  // The count passed to drawpoly is in points, not ints. A figure is closed only when its last
  // point repeats the first, as here; the side from (110,110) back to (100,100) runs through
  // (105,105).
  const int closed[] = {100, 100, 110, 100, 110, 110, 100, 100};
  drawpoly(4, closed);
  const int open[] = {200, 100, 210, 100, 210, 110};
  drawpoly(3, open);
  EXPECT_EQ(getpixel(105, 105), WHITE);  // the closing side
  EXPECT_EQ(getpixel(205, 105), BLACK);  // no closing side
  drawpoly(1, open);                     // fewer than two points: nothing
  drawpoly(-4, open);
  drawpoly(5, nullptr);
  EXPECT_EQ(count(WHITE, 300, 0, 639, 479), 0);
}

TEST_F(Primitives, ArcsRecordTheirCoordinates) {
  ArcCoords a;
  getarccoords(&a);
  // The or of the six fields is 0 only if each is 0, which is what must be reported before the
  // first arc.
  EXPECT_EQ(a.x | a.y | a.xStart | a.yStart | a.xEnd | a.yEnd, 0);

  arc(200, 200, 0, 90, 100);
  getarccoords(&a);
  EXPECT_EQ(a.x, 200);
  EXPECT_EQ(a.y, 200);
  EXPECT_EQ(a.xStart, 300);
  EXPECT_EQ(a.yStart, 200);
  EXPECT_EQ(a.xEnd, 200);
  EXPECT_EQ(a.yEnd, 100);
  EXPECT_EQ(getpixel(300, 200), WHITE);
  EXPECT_EQ(getpixel(200, 100), WHITE);
  EXPECT_EQ(getpixel(100, 200), BLACK);  // the upper right quarter only
  EXPECT_EQ(getpixel(200, 300), BLACK);

  ellipse(400, 300, 0, 180, 50, 20);  // upper half; arc fields stay
  circle(500, 100, 30);
  // Had circle() recorded its centre, a.x would now be 500; had ellipse() done so, 400. Only the
  // values of the earlier arc() may come back.
  getarccoords(&a);
  EXPECT_EQ(a.x, 200);
  EXPECT_EQ(a.xEnd, 200);
  EXPECT_EQ(getpixel(450, 300), WHITE);
  EXPECT_EQ(getpixel(350, 300), WHITE);
  EXPECT_EQ(getpixel(400, 280), WHITE);
  EXPECT_EQ(getpixel(400, 320), BLACK);
  EXPECT_EQ(getpixel(470, 100), WHITE);
  EXPECT_EQ(getpixel(530, 100), WHITE);
  EXPECT_EQ(getpixel(500, 70), WHITE);
  EXPECT_EQ(getpixel(500, 130), WHITE);
}

TEST_F(Primitives, CoincidingArcEndsDrawTheWholeCircle) {
  // Equal angles give the same end point twice, (286,151), and an arc whose ends coincide is a
  // full turn, not an empty one. The four axis points show that every quarter was drawn.
  arc(200, 200, 30, 30, 100);
  ArcCoords a;
  getarccoords(&a);
  EXPECT_EQ(a.xStart, 286);
  EXPECT_EQ(a.yStart, 151);
  for (auto [x, y] : {std::pair{100, 200}, {200, 300}, {300, 200}, {200, 100}}) {
    EXPECT_EQ(getpixel(x, y), WHITE) << x << "," << y;
  }
}

TEST_F(Primitives, BarLeavesOutItsLastColumnAndRow) {
  setlinestyle(SOLID_LINE, 0, 9);  // no outline, whatever the pen
  setcolor(RED);
  setfillstyle(SOLID_FILL, GREEN);
  bar(10, 10, 20, 20);
  // Columns and rows 10 to 19 are painted, 10 * 10 = 100 pixels. The next check finds all 100
  // inside that square, so none lies outside it.
  EXPECT_EQ(count(GREEN, 0, 0, 40, 40), 100);
  EXPECT_EQ(count(GREEN, 10, 10, 19, 19), 100);
  EXPECT_EQ(count(RED, 0, 0, 40, 40), 0);

  // Because the right and bottom edges are left out, covering the page takes kWidth and kHeight,
  // not one less.
  bar(0, 0, kWidth, kHeight);
  EXPECT_EQ(getpixel(kWidth - 1, kHeight - 1), GREEN);

  setwritemode(XOR_PUT);  // plays no part
  // The page is already green here, so an exclusive-or with green would leave black; green staying
  // green proves that the bar copies.
  bar(0, 0, 5, 5);
  EXPECT_EQ(getpixel(2, 2), GREEN);
}

TEST_F(Primitives, Bar3dSideAndTop) {
  setcolor(YELLOW);
  setfillstyle(SOLID_FILL, BLUE);
  // The back corners lie 20 to the right and 11 up: (60,100) goes to (80,89), (60,50) to (80,39)
  // and (10,50) to (30,39). The last two points in the list lie on the edges between them.
  bar3d(10, 50, 60, 100, 20, 1);  // d = 11
  for (auto [x, y] :
       {std::pair{10, 50}, {60, 100}, {80, 89}, {80, 39}, {30, 39}, {80, 60}, {50, 39}}) {
    EXPECT_EQ(getpixel(x, y), YELLOW) << x << "," << y;
  }
  EXPECT_EQ(getpixel(35, 75), BLUE);   // the front face is filled
  EXPECT_EQ(getpixel(70, 60), BLACK);  // the side is not
  EXPECT_EQ(getpixel(40, 44), BLACK);  // nor the top

  bar3d(200, 50, 250, 100, 0, 0);  // the front face only
  EXPECT_EQ(count(YELLOW, 251, 0, 300, 110), 0);
  EXPECT_EQ(getpixel(225, 75), BLUE);
}

TEST_F(Primitives, FilledShapesUseFillColourThenGiveTheDrawingColourBack) {
  setfillstyle(INTERLEAVE_FILL, RED);
  setcolor(GREEN);
  fillellipse(100, 100, 40, 30);
  EXPECT_EQ(getpixel(60, 100), GREEN);  // outline
  EXPECT_EQ(getpixel(100, 70), GREEN);
  // The sampled block is 40 by 20 pixels well inside the outline. Red and black together must fill
  // all 800, so no other colour got into the pattern.
  const int inside = count(RED, 80, 90, 119, 109) + count(BLACK, 80, 90, 119, 109);
  EXPECT_EQ(inside, 40 * 20);
  EXPECT_EQ(count(RED, 80, 90, 119, 109), 400);  // CC 33: half the pixels

  // The text colour of the page's context has to be the drawing colour again once a filled shape
  // is done, so it is read straight from the context; no pixel would show it.
  const platform::HDC page = vek::VEK__GetWindowDataPtr()->pageDC[0];
  EXPECT_EQ(platform::GetTextColor(page), static_cast<platform::COLORREF>(converttorgb(GREEN)));

  const int triangle[] = {300, 10, 400, 10, 350, 90};
  setfillstyle(SOLID_FILL, BLUE);
  fillpoly(3, triangle);
  EXPECT_EQ(getpixel(350, 30), BLUE);
  EXPECT_EQ(getpixel(350, 90), GREEN);
  // The triangle is passed without repeating its first point, yet (325,50), halfway between
  // (350,90) and (300,10), is painted. Unlike drawpoly, fillpoly closes the figure itself.
  EXPECT_EQ(getpixel(325, 50), GREEN);  // the closing side is drawn

  pieslice(200, 300, 0, 90, 50);
  EXPECT_EQ(getpixel(220, 280), BLUE);  // upper right quarter
  EXPECT_EQ(getpixel(180, 320), BLACK);
  EXPECT_EQ(getpixel(250, 300), GREEN);
  EXPECT_EQ(getpixel(200, 250), GREEN);
  EXPECT_EQ(getpixel(225, 300), GREEN);  // the radii are drawn

  sector(450, 300, 180, 270, 60, 30);
  EXPECT_EQ(getpixel(420, 310), BLUE);  // lower left quarter
  EXPECT_EQ(getpixel(480, 290), BLACK);
}

// Every primitive drawn twice in exclusive-or mode restores the page, also
// with a wide dashed pen and with the shape partly clipped.
TEST_F(Primitives, ExclusiveOrDrawingRestoresThePage) {
  const int poly[] = {20, 20, 300, 40, 60, 300, 250, 250, 20, 20};
  // bar is not in the list because it ignores the write mode and could not undo itself. The lineto
  // and linerel entries set their own start point, since the first draw moves the position and the
  // second must cover the same pixels.
  const std::pair<const char*, std::function<void()>> shapes[] = {
      {"line", [] { line(5, 7, 300, 211); }},
      {"lineto",
       [] {
         moveto(10, 400);
         lineto(600, 30);
       }},
      {"linerel",
       [] {
         moveto(100, 100);
         linerel(-50, 300);
       }},
      {"rectangle", [] { rectangle(30, 40, 500, 400); }},
      {"drawpoly", [&] { drawpoly(5, poly); }},
      {"circle", [] { circle(320, 240, 150); }},
      {"arc", [] { arc(320, 240, 45, 300, 120); }},
      {"ellipse", [] { ellipse(300, 200, 200, 100, 250, 90); }},
      {"fillellipse", [] { fillellipse(320, 240, 200, 100); }},
      {"fillpoly", [&] { fillpoly(5, poly); }},
      {"pieslice", [] { pieslice(320, 240, 10, 250, 140); }},
      {"sector", [] { sector(320, 240, 300, 60, 180, 70); }},
      {"bar3d", [] { bar3d(100, 100, 300, 300, 40, 1); }},
  };
  stripes();
  setfillstyle(XHATCH_FILL, LIGHTMAGENTA);
  setcolor(LIGHTCYAN);
  setwritemode(XOR_PUT);
  // One snapshot serves every run, because each pair of draws has to put the page back. If one
  // pair fails, the runs after it start from a changed page and may fail too.
  const Snapshot before = snapshot();
  for (const auto& [name, draw] : shapes) {
    for (int pen = 0; pen < 3; ++pen) {
      if (pen == 0) setlinestyle(SOLID_LINE, 0, 1);
      if (pen == 1) setlinestyle(CENTER_LINE, 0, 6);
      if (pen == 2) setlinestyle(USERBIT_LINE, 0x3C7B, 3);
      draw();
      // Without this check a shape that paints nothing would pass the restoring test below.
      ASSERT_FALSE(same_page(snapshot(), before)) << name << " drew nothing";
      draw();
      EXPECT_TRUE(same_page(snapshot(), before)) << name << " with pen " << pen;
    }
  }
  // The viewport also moves the origin by (200,150), so the shapes land elsewhere and are cut at
  // its edges. The comparison comes once, after all of them, with the pen left by the last run
  // above.
  setviewport(200, 150, 400, 300, 1);
  for (const auto& [name, draw] : shapes) {
    draw();
    draw();
  }
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_TRUE(same_page(snapshot(), before)) << "clipped";
}

// Absurd coordinates reach the surfaces without a crash, a hang or an
// undefined sum on the way.
TEST_F(Primitives, ExtremeCoordinatesAreHarmless) {
  // INT_MIN has no positive counterpart in an int, so code that negates a coordinate or takes a
  // width from these values would overflow.
  constexpr int kBig = INT_MAX, kSmall = INT_MIN;
  const int poly[] = {kSmall, kSmall, kBig, 0, 0, kBig, kBig, kBig};
  for (int thickness : {1, 5}) {
    setlinestyle(DASHED_LINE, 0, thickness);
    line(kSmall, kSmall, kBig, kBig);
    moveto(kBig, kBig);
    // Position plus offset is 2 * INT_MAX here, beyond the range of int; moverel below does the
    // same on the negative side.
    linerel(kBig, kBig);
    lineto(kSmall, 0);
    moverel(kSmall, kSmall);
    rectangle(kSmall, kSmall, kBig, kBig);
    drawpoly(4, poly);
    putpixel(kBig, kBig, WHITE);
    circle(kBig, kBig, kBig);
    arc(0, 0, kSmall, kBig, kBig);
    ellipse(kSmall, 0, 0, 360, kBig, kBig);
    fillellipse(kBig, kSmall, kBig, kBig);
    fillpoly(4, poly);
    pieslice(kSmall, kSmall, 10, 100, kBig);
    sector(0, 0, 0, 270, kBig, kSmall);
    bar3d(kSmall, kSmall, kBig, kBig, kBig, 1);
    bar(kSmall, kSmall, kBig, kBig);
    floodfill(kBig, kSmall, WHITE);
  }
  std::vector<std::uint8_t> block(imagesize(0, 0, 9, 9));
  for (int corner : {kBig, kSmall}) {
    // Dividing by -2 flips the sign without the overflow that -INT_MIN would cause. INT_MAX gives
    // reversed left and right corners, INT_MIN a viewport of no height.
    setviewport(corner, corner, corner / -2, kSmall, 1);
    clearviewport();
    cleardevice();
    line(0, 0, 10, 10);
    getimage(kBig, kBig, kBig - 9, kBig - 9, block.data());
    putimage(kBig, kSmall, block.data(), XOR_PUT);
    // The colour is probed at the viewport's origin, which lies far off the page here, so the
    // answer is -1. Apart from this the test passes by coming to its end.
    EXPECT_EQ(getdisplaycolor(RED), -1);
  }
}

TEST_F(Primitives, PixelsIgnoreTheWriteMode) {
  setwritemode(XOR_PUT);
  putpixel(5, 5, -1);
  // An exclusive-or would turn the second white pixel back to black.
  putpixel(5, 5, -1);
  EXPECT_EQ(getpixel(5, 5), WHITE);
}

TEST_F(Primitives, FloodFillStaysInsideItsBorder) {
  setcolor(YELLOW);
  circle(200, 200, 50);
  setfillstyle(SOLID_FILL, RED);
  floodfill(200, 200, YELLOW);
  setfillstyle(SOLID_FILL, GREEN);
  setwritemode(XOR_PUT);  // a flood fill copies all the same
  // Only yellow stops the fill, so it runs over the red of the first one. Exclusive-or would leave
  // a mix of red and green instead of pure green.
  floodfill(200, 200, YELLOW);
  EXPECT_EQ(getpixel(200, 200), GREEN);
  EXPECT_EQ(getpixel(160, 200), GREEN);
  EXPECT_EQ(getpixel(200, 150), YELLOW);
  EXPECT_EQ(getpixel(200, 149), BLACK);
  EXPECT_EQ(getpixel(260, 200), BLACK);
  // Equal counts for the page and for the circle's box mean that nothing leaked through the
  // outline.
  EXPECT_EQ(count(GREEN, 0, 0, 639, 479), count(GREEN, 150, 150, 250, 250));
  EXPECT_GT(count(GREEN, 150, 150, 250, 250), 7000);  // about pi * 49 * 49

  floodfill(200, 200, GREEN);  // starts on the border colour: nothing
  EXPECT_EQ(getpixel(200, 200), GREEN);

  setviewport(300, 300, 400, 400, 1);
  setfillstyle(SOLID_FILL, LIGHTGRAY);
  // With no border to stop it, the fill is held by the clipped viewport alone and covers 100 by
  // 100 pixels, the right and bottom edges left out. The start point is relative to the viewport,
  // so it is (310,310) on the page.
  floodfill(10, 10, COLOR(1, 2, 3));  // a border that is nowhere
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(count(LIGHTGRAY, 0, 0, 639, 479), 100 * 100);
  EXPECT_EQ(count(LIGHTGRAY, 300, 300, 399, 399), 100 * 100);
}

TEST_F(Primitives, ClearViewportAndDevice) {
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, kWidth, kHeight);
  setbkcolor(BLUE);
  setviewport(100, 50, 300, 200, 1);
  moveto(30, 30);
  clearviewport();
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(count(BLUE), 200 * 150);
  EXPECT_EQ(count(BLUE, 100, 50, 299, 199), 200 * 150);

  setviewport(100, 50, 300, 200, 1);
  // Unlike clearviewport, this clears the whole page whatever the viewport, and puts the position
  // at the page's corner, which is (-100,-50) seen from an origin at (100,50).
  cleardevice();
  EXPECT_EQ(getx(), -100);
  EXPECT_EQ(gety(), -50);
  // This is (350,50) on the page, right of the viewport's edge at 300. If clearing had dropped the
  // clipping, the count below would be one short.
  putpixel(250, 0, WHITE);  // still clipped to the viewport
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(count(BLUE), kWidth * kHeight);

  setbkcolor(GREEN);
  setviewport(-10, -10, 50, 50, 1);
  cleardevice();
  EXPECT_EQ(getx(), 10);
  EXPECT_EQ(gety(), 10);
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(count(GREEN), kWidth * kHeight);
  bar(0, 0, 1, 1);  // the page's own brush is unchanged by the clears
  EXPECT_EQ(getpixel(0, 0), WHITE);
}

}  // namespace
}  // namespace drawtest
