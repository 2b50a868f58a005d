// What each primitive asks the window to repaint, read back from the
// headless screen while the window thread paints: the rectangle refreshes,
// the whole-window ones, and the refreshing flag that only the former obey.
// Depends on drawing_fixture.h and the testing header.
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/drawing/drawing_fixture.h"

namespace drawtest {
namespace {

struct Box {
  int left, top, right, bottom;  // inclusive; right < left: nothing
  bool operator==(const Box&) const = default;
};

// Lets GoogleTest print both boxes when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Makes repaint requests visible: the page is turned white without telling the screen, which stays
// black. Whatever area a primitive then asks to repaint is copied over and shows up, including
// pixels the primitive did not paint itself.
class Refresh : public Window {
 protected:
  // Black screen, white page: only what is repainted afterwards turns
  // non-black on the screen.
  void prepare() {
    setviewport(0, 0, kWidth, kHeight, 0);
    setbkcolor(BLACK);
    cleardevice();
    // The repaint asked for by cleardevice must be over before the page turns white; a late one
    // would copy white to the whole screen and spoil the measurement.
    ASSERT_TRUE(vektest::wait_idle(window_));
    setrefreshingvek(false);
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, kWidth, kHeight);
    setrefreshingvek(true);
  }

  // Bounding box of the non-black screen pixels.
  Box repainted() {
    // Painting happens on the window's thread, so the screen is read only once that has settled.
    EXPECT_TRUE(vektest::wait_idle(window_));
    std::vector<unsigned> screen;
    EXPECT_TRUE(vektest::screen_rect(window_, 0, 0, kWidth, kHeight, screen));
    // Starts inside out, so the first lit pixel sets all four sides. If none is lit, right stays
    // -1 and the result is turned into the same value as kNothing.
    Box b{kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (screen[static_cast<std::size_t>(y) * kWidth + x] == 0) continue;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b.right < 0 ? Box{0, 0, -1, -1} : b;
  }
};

constexpr Box kNothing{0, 0, -1, -1};
constexpr Box kAll{0, 0, kWidth - 1, kHeight - 1};

// The boxes follow from the arguments, not from the painted pixels: a quarter arc of radius 20
// repaints the full square from 80 to 120, and bar includes the column and row it leaves
// unpainted.
TEST_F(Refresh, RectangleRefreshesCoverTheFigureBoxes) {
  std::vector<unsigned char> block(imagesize(0, 0, 9, 9));
  const int poly[] = {300, 300, 310, 300, 305, 320};
  const struct {
    const char* name;
    std::function<void()> draw;
    Box box;
  } cases[] = {
      {"line", [] { line(10, 10, 20, 5); }, {10, 5, 20, 10}},
      {"lineto",
       [] {
         moveto(5, 5);
         lineto(1, 9);
       },
       {1, 5, 5, 9}},
      {"linerel",
       [] {
         moveto(10, 10);
         linerel(-3, 4);
       },
       {7, 10, 10, 14}},
      {"thick line",
       [] {
         setlinestyle(SOLID_LINE, 0, 9);
         // The expected box spans the two end points only; the pen's width of 9 adds nothing to
         // it.
         line(50, 50, 60, 50);
       },
       {50, 50, 60, 50}},
      {"rectangle", [] { rectangle(10, 20, 30, 40); }, {10, 20, 30, 40}},
      {"putpixel", [] { putpixel(7, 9, RED); }, {7, 9, 7, 9}},
      {"circle", [] { circle(100, 100, 20); }, {80, 80, 120, 120}},
      {"arc", [] { arc(100, 100, 0, 90, 20); }, {80, 80, 120, 120}},
      {"ellipse", [] { ellipse(100, 100, 0, 360, 30, 10); }, {70, 90, 130, 110}},
      {"fillellipse", [] { fillellipse(100, 100, 30, 10); }, {70, 90, 130, 110}},
      {"pieslice", [] { pieslice(100, 100, 0, 90, 20); }, {80, 80, 120, 120}},
      {"sector", [] { sector(100, 100, 0, 90, 30, 10); }, {70, 90, 130, 110}},
      {"bar", [] { bar(10, 10, 20, 20); }, {10, 10, 20, 20}},
      {"bar3d", [] { bar3d(10, 50, 60, 100, 20, 1); }, {10, 39, 80, 100}},
      {"viewport",
       [] {
         setviewport(100, 50, 300, 200, 1);
         // The figure is given relative to the viewport, the box in window coordinates: 0 to 10
         // becomes 100 to 110 across and 50 to 60 down.
         line(0, 0, 10, 10);
       },
       {100, 50, 110, 60}},
      {"drawpoly", [&] { drawpoly(3, poly); }, kAll},
      {"fillpoly", [&] { fillpoly(3, poly); }, kAll},
      {"floodfill", [] { floodfill(5, 5, RED); }, kAll},
      {"clearviewport",
       [] {
         // prepare() leaves a black background, and clearing to black would look the same as no
         // repaint at all.
         setbkcolor(BLUE);
         clearviewport();
       },
       kAll},
      {"putimage",
       [&] {
         getimage(0, 0, 9, 9, block.data());
         putimage(3, 3, block.data(), 5);
       },
       kAll},
      {"getimage", [&] { getimage(0, 0, 9, 9, block.data()); }, kNothing},
  };
  for (const auto& c : cases) {
    // Each case starts from the same state, since earlier ones leave a thick pen, a viewport or
    // another background behind. Pen and fill colours must not be black, or the repainted area
    // could not be seen.
    prepare();
    setcolor(RED);
    setlinestyle(SOLID_LINE, 0, 1);
    setfillstyle(SOLID_FILL, GREEN);
    c.draw();
    EXPECT_EQ(repainted(), c.box) << c.name;
  }
}

TEST_F(Refresh, RefreshingOffSilencesOnlyRectangleRefreshes) {
  const int poly[] = {300, 300, 310, 300, 305, 320};
  const std::pair<const char*, std::function<void()>> whole[] = {
      {"cleardevice",
       [] {
         setbkcolor(BLUE);
         cleardevice();
       }},
      {"clearviewport",
       [] {
         setbkcolor(BLUE);
         clearviewport();
       }},
      {"drawpoly", [&] { drawpoly(3, poly); }},
      {"fillpoly", [&] { fillpoly(3, poly); }},
      {"floodfill", [] { floodfill(5, 5, RED); }},
  };
  for (const auto& [name, draw] : whole) {
    prepare();
    // This has to follow prepare(), which ends by turning refreshing on again.
    setrefreshingvek(false);
    draw();
    EXPECT_EQ(repainted(), kAll) << name;
  }
  prepare();
  setrefreshingvek(false);
  line(10, 10, 20, 20);
  bar(30, 30, 40, 40);
  putpixel(5, 5, RED);
  EXPECT_EQ(repainted(), kNothing);
  // The explicit request works with the flag still off and brings the whole page to the screen.
  refreshallvek();
  EXPECT_EQ(repainted(), kAll);
}

TEST_F(Refresh, HiddenPagesRepaintNothing) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  // Taken after the window is idle, so that no paint still pending from the set-up is counted
  // against the calls below.
  const long paints = vektest::paint_count(window_);
  setactivepage(2);
  std::vector<unsigned char> block(imagesize(0, 0, 9, 9));
  getimage(0, 0, 9, 9, block.data());
  putimage(50, 50, block.data(), XOR_PUT);
  cleardevice();
  line(0, 0, 100, 100);
  // No pixel of the page is red, so nothing stops the fill and all of page 2 takes the fill
  // colour, (50,50) included.
  floodfill(300, 300, RED);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
  setvisualpage(2);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::screen_pixel(window_, 50, 50), 0xFFFFFFu);  // page 2's flood fill
}

}  // namespace
}  // namespace drawtest
