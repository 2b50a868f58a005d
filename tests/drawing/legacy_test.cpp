// The classic driver entry and the defaults: window sizes by driver and
// mode, the error code, messages, mode queries, aspect ratio, and what
// graphdefaults resets and keeps.
// Depends on drawing_fixture.h.
#include <cstring>
#include <string>

#include "tests/drawing/drawing_fixture.h"

namespace drawtest {
namespace {

// Opens windows through the classic driver and mode numbers, then checks what the library reports
// about them and which settings a reset brings back. The size table goes through open_graph, which
// returns its readings as an Opened after the window is gone. Tests on LegacyWindow get their
// window from the fixture, while plain tests that open one close it themselves, so no window
// carries over into the next test. The error code is shared state that a read clears, so the place
// of each graphresult call matters.
struct Opened {
  int width, height, driver, mode;
};

// Driver and mode are by-value copies, so initgraph can write through the pointers and the result
// shows what it left there. getmaxx and getmaxy give the last coordinate, hence the + 1, and must
// be read before closegraph.
Opened open_graph(int driver, int mode) {
  initgraph(&driver, &mode, "");
  Opened o{getmaxx() + 1, getmaxy() + 1, driver, mode};
  closegraph(WINDOW_ALL);
  return o;
}

TEST(Legacy, WindowSizeByDriverAndMode) {
  // An expected size of 0 means that getmaxx or getmaxy returned -1, as for VGA with mode 3.
  const struct {
    int driver, mode, width, height;
  } cases[] = {
      {CGA, 3, 320, 200},      {CGA, 4, 640, 200},      {MCGA, 5, 640, 480},   {EGA64, 1, 640, 350},
      {EGAMONO, 77, 640, 350}, {IBM8514, 1, 1024, 768}, {ATT400, 5, 640, 400}, {VGA, 0, 640, 200},
      {VGA, 2, 640, 480},      {PC3270, -9, 720, 350},  {-3, 4, 640, 200},     {VGA, 3, 0, 0},
      {HERCMONO, 0, 348, 0},
  };
  for (const auto& c : cases) {
    const Opened o = open_graph(c.driver, c.mode);
    EXPECT_EQ(o.width, c.width) << c.driver << "/" << c.mode;
    EXPECT_EQ(o.height, c.height) << c.driver << "/" << c.mode;
    EXPECT_EQ(o.driver, c.driver);  // changed only by detection
    EXPECT_EQ(o.mode, c.mode);
  }
}

TEST(Legacy, DetectionAndTheUnknownDriver) {
  // With DETECT both arguments are outputs: the 7 is replaced by VGAHI.
  int driver = DETECT, mode = 7;
  initgraph(&driver, &mode, nullptr);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_STREQ(getmodename(7), "640*480 VGAHI");
  closegraph(WINDOW_ALL);

  // An unknown driver still opens a window, here 640 by 200 for mode 4, and reports the problem
  // through the error code alone.
  driver = 11;
  mode = 4;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 199);
  EXPECT_EQ(graphresult(), grInvalidDriver);
  // The read above reset the code, so a second one finds grOk.
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_STREQ(getmodename(0), "640*200 VGAHI");
  closegraph(WINDOW_ALL);

  detectgraph(&driver, &mode);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
}

TEST(Legacy, FixedAnswersAndMessages) {
  EXPECT_STREQ(getdrivername(), "EGAVGA");
  EXPECT_EQ(getgraphmode(), 2);
  EXPECT_EQ(getmaxmode(), 2);
  restorecrtmode();
  EXPECT_STREQ(grapherrormsg(0), "No error");
  EXPECT_STREQ(grapherrormsg(-4), "Invalid device driver file");
  EXPECT_STREQ(grapherrormsg(-9), "Not enough meory to load font");
  EXPECT_STREQ(grapherrormsg(-11), "Graphics error");
  EXPECT_STREQ(grapherrormsg(-15), "Invalid device number");
  // Codes outside the table give a null pointer, not an empty string, so callers must check before
  // printing.
  EXPECT_EQ(grapherrormsg(1), nullptr);
  EXPECT_EQ(grapherrormsg(-16), nullptr);
}

using LegacyWindow = Window;

TEST_F(LegacyWindow, ModeRanges) {
  const struct {
    int driver, low, high, error;
  } cases[] = {
      {-1, 0, 2, grOk},
      {DETECT, -1, -1, grInvalidDriver},
      {CGA, 0, 4, grOk},
      {MCGA, 0, 5, grOk},
      {EGAMONO, 3, 3, grOk},
      {HERCMONO, 0, 0, grOk},
      {VGA, 0, 2, grOk},
      {PC3270, 0, 0, grOk},
      {11, -1, -1, grInvalidDriver},
      {-2, -1, -1, grInvalidDriver},
  };
  for (const auto& c : cases) {
    // 99 is no expected bound, so an output left unwritten fails the test. Unknown drivers must
    // write -1 to both.
    int low = 99, high = 99;
    getmoderange(c.driver, &low, &high);
    EXPECT_EQ(low, c.low) << c.driver;
    EXPECT_EQ(high, c.high) << c.driver;
    EXPECT_EQ(graphresult(), c.error) << c.driver;
  }
}

TEST_F(LegacyWindow, AspectRatioAndSetGraphMode) {
  setaspectratio(4, 3);
  int x = 0, y = 0;
  getaspectratio(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);

  setcolor(RED);
  putpixel(3, 3, RED);
  setviewport(10, 10, 20, 20, 1);
  setgraphmode(VGAHI);  // the defaults, then a cleared page
  getaspectratio(&x, &y);
  EXPECT_EQ(x, 10000);
  EXPECT_EQ(y, 10000);
  EXPECT_EQ(getcolor(), WHITE);
  // The pixel was set before the viewport moved, and the reset puts the origin back, so (3, 3)
  // names the same spot and black proves the clearing.
  EXPECT_EQ(getpixel(3, 3), BLACK);
  EXPECT_EQ(getx(), 0);
}

// ---- Defaults --------------------------------------------------------------------

TEST_F(LegacyWindow, NewWindowDefaults) {
  EXPECT_EQ(getcolor(), WHITE);
  EXPECT_EQ(getbkcolor(), BLACK);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_EQ(getvisualpage(), 0);
  EXPECT_EQ(getpixel(0, 0), BLACK);
  FillSettings f;
  getfillsettings(&f);
  EXPECT_EQ(f.style, SOLID_FILL);
  EXPECT_EQ(f.color, WHITE);
  LineSettings l;
  getlinesettings(&l);
  EXPECT_EQ(l.style, SOLID_LINE);
  EXPECT_EQ(l.pattern, 0u);
  EXPECT_EQ(l.thickness, 1);
  ViewportSettings v;
  getviewsettings(&v);
  // The right and bottom edges are the full size, 640 and 480, one past the last pixel.
  EXPECT_EQ(v.right, kWidth);
  EXPECT_EQ(v.bottom, kHeight);
  EXPECT_EQ(v.clip, 0);
  TextSettings t;
  gettextsettings(&t);
  EXPECT_EQ(t.font, 0);
  EXPECT_EQ(t.direction, 0);
  EXPECT_EQ(t.charSize, 1);
  EXPECT_EQ(t.horiz, 0);
  EXPECT_EQ(t.vert, 2);
  EXPECT_TRUE(getrefreshingvek());
  // A white solid brush on the active page, a white solid pen everywhere.
  bar(0, 0, 2, 2);
  EXPECT_EQ(getpixel(1, 1), WHITE);
  // Drawing on another page shows that the default pen is not limited to page 0.
  setactivepage(3);
  line(0, 0, 5, 0);
  EXPECT_EQ(getpixel(3, 0), WHITE);
}

TEST_F(LegacyWindow, GraphDefaultsResetsStateAndKeepsPicturesAndPatterns) {
  setcolor(RED);
  setlinestyle(USERBIT_LINE, 0x1234, 3);
  const char pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  setfillpattern(pattern, GREEN);
  setviewport(10, 10, 100, 100, 1);
  setaspectratio(1, 2);
  setfillstyle(99, 0);  // error -11
  // Relative to the viewport at (10, 10) this is page pixel (15, 15), and it lands on page 0
  // because the active page changes afterwards.
  putpixel(5, 5, YELLOW);
  setactivepage(2);
  setvisualpage(3);

  graphdefaults();
  EXPECT_EQ(getcolor(), WHITE);
  LineSettings l;
  getlinesettings(&l);
  EXPECT_EQ(l.style, SOLID_LINE);
  EXPECT_EQ(l.thickness, 1);
  EXPECT_EQ(l.pattern, 0x1234u);  // kept
  char back[8];
  getfillpattern(back);
  EXPECT_EQ(std::memcmp(back, pattern, 8), 0);
  ViewportSettings v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(v.clip, 0);
  // Nothing read the error from setfillstyle before the reset, so grOk here shows that
  // graphdefaults clears a pending code.
  EXPECT_EQ(graphresult(), grOk);
  int x, y;
  getaspectratio(&x, &y);
  EXPECT_EQ(x, 10000);
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_EQ(getvisualpage(), 0);
  EXPECT_EQ(getpixel(15, 15), YELLOW);  // the picture stays
}

TEST(DoubleBuffered, DefaultsPickPageOneToDrawOn) {
  ASSERT_GE(initwindow(200, 100, "db", 0, 0, true, false), 0);
  EXPECT_EQ(getactivepage(), 1);
  EXPECT_EQ(getvisualpage(), 0);
  swapbuffers();
  EXPECT_EQ(getactivepage(), 0);
  // After the swap page 0 is active, so returning to 1 shows that the reset respects double
  // buffering instead of choosing page 0 as in a single-buffered window.
  graphdefaults();
  EXPECT_EQ(getactivepage(), 1);
  EXPECT_EQ(getvisualpage(), 0);
  closegraph(WINDOW_ALL);
}

}  // namespace
}  // namespace drawtest
