// Drawing state through the public interface: colour values and the palette,
// line styles and their dash lists, write modes, fill styles and brushes,
// the viewport and the current position, the size queries.
// Depends on drawing_fixture.h and the library's internal header (dash lists).
#include <utility>

#include "graphics/drawing_internal.h"
#include "tests/drawing/drawing_fixture.h"

namespace drawtest {
namespace {

using State = Window;

// ---- Colours -------------------------------------------------------------------

TEST_F(State, ColourValuesAndPaletteMatch) {
  struct Case {
    int value, expected;
  };
  const Case colors[] = {
      {COLOR(0, 0, 0), 0},
      {COLOR(255, 255, 255), 15},
      {COLOR(0, 0, 128), 1},           // RGB 0x800000 is entry 1
      {COLOR(255, 0, 0), 0x030000FF},  // not in the palette: marked
      {COLOR(257, 2, 3), 0x03030201},  // only the low 8 bits count
      {COLOR(5, 0, 0), 0x03000005},    // dark red is never an index
      {converttorgb(16), 0x000010},    // 16 and up are RGB values
      {converttorgb(-1), 0xFFFFFF},    // negative: low 24 bits
      {converttorgb(0x030000FF), 0x0000FF},
      {converttorgb(LIGHTBLUE), 0xFF8080},  // red 128, green 128, blue 255
      {converttorgb(BROWN), 0x008080},
      {getmaxcolor(), 15},
  };
  for (const Case& c : colors) EXPECT_EQ(c.value, c.expected);
}

TEST_F(State, ColoursAreStoredAsGivenAndReadBackAsIndicesOrMarkedRgb) {
  setcolor(COLOR(255, 0, 0));
  EXPECT_EQ(getcolor(), 0x030000FF);
  setcolor(0x12345678);
  EXPECT_EQ(getcolor(), 0x12345678);
  setbkcolor(-5);
  EXPECT_EQ(getbkcolor(), -5);

  putpixel(5, 5, 0x808000);  // the RGB of palette entry 3, given as RGB
  EXPECT_EQ(getpixel(5, 5), 3);
  putpixel(6, 5, COLOR(1, 2, 3));
  EXPECT_EQ(getpixel(6, 5), 0x03030201);
  putpixel(7, 5, -1);
  EXPECT_EQ(getpixel(7, 5), WHITE);
  EXPECT_EQ(getpixel(-1, 0), -1);
  EXPECT_EQ(getpixel(kWidth, 0), -1);
  EXPECT_EQ(getpixel(0, kHeight), -1);
}

TEST_F(State, BackgroundColourShowsOnlyOnTheNextClear) {
  putpixel(10, 10, YELLOW);
  setbkcolor(BLUE);
  EXPECT_EQ(getpixel(10, 10), YELLOW);
  EXPECT_EQ(getpixel(11, 10), BLACK);
  cleardevice();
  EXPECT_EQ(getpixel(10, 10), BLUE);
  EXPECT_EQ(getpixel(kWidth - 1, kHeight - 1), BLUE);
}

TEST_F(State, DisplayColourProbesAndRestoresViewportOrigin) {
  putpixel(0, 0, GREEN);
  EXPECT_EQ(getdisplaycolor(COLOR(1, 2, 3)), 0x03030201);
  EXPECT_EQ(getdisplaycolor(0xC0C0C0), LIGHTGRAY);
  EXPECT_EQ(getpixel(0, 0), GREEN);
  setviewport(700, 10, 800, 100, 1);  // probe pixel off the page
  EXPECT_EQ(getdisplaycolor(RED), -1);
}

// ---- Line styles and pens ----------------------------------------------------------

std::vector<int> dashes_of(unsigned pattern) {
  setlinestyle(USERBIT_LINE, pattern, 1);
  const vek::DashList list = vek::CreateUserStyle(*vek::VEK__GetWindowDataPtr());
  return std::vector<int>(list.lengths, list.lengths + list.count);
}

TEST_F(State, UserPatternsBecomeDashLists) {
  const std::vector<int> v5555 = {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2};
  const std::vector<int> vAAAA = {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 1};
  const std::pair<unsigned, std::vector<int>> table[] = {
      {0x0000, {0, 16}},       {0x0001, {0, 16}},
      {0xFFFF, {15, 0}},       {0x00FF, {7, 9}},
      {0xFF00, {7, 8}},        {0x0F0F, {3, 5, 3, 5}},
      {0xF0F0, {3, 5, 3, 4}},  {0x3333, {1, 3, 1, 3, 1, 3, 1, 3}},
      {0x5555, v5555},         {0xAAAA, vAAAA},
      {0x8001, {0, 15, 0, 0}}, {0x0F00, {3, 13}},  // clear bits at both ends form one gap
      {0x1F0F0, {3, 5, 3, 4}},                     // only the low 16 bits count
  };
  for (const auto& [pattern, expected] : table) {
    EXPECT_EQ(dashes_of(pattern), expected) << std::hex << pattern;
  }
  LineSettings s;
  getlinesettings(&s);
  EXPECT_EQ(s.style, USERBIT_LINE);
  EXPECT_EQ(s.pattern, 0x1F0F0u);
  EXPECT_EQ(s.thickness, 1);
}

// Runs of lit pixels along row y from x = 0, as (lit, length) pairs.
std::vector<std::pair<bool, int>> runs(int y, int x1, int color) {
  std::vector<std::pair<bool, int>> out;
  for (int x = 0; x <= x1; ++x) {
    const bool lit = getpixel(x, y) == color;
    if (out.empty() || out.back().first != lit) out.push_back({lit, 0});
    ++out.back().second;
  }
  return out;
}

TEST_F(State, DashListsGiveTheirPixelRuns) {
  setcolor(WHITE);
  setlinestyle(DOTTED_LINE, 0, 1);  // dash 3 covers 4 pixels, gap 4 leaves 3
  line(0, 10, 27, 10);
  const std::vector<std::pair<bool, int>> dotted = {{true, 4}, {false, 3}, {true, 4}, {false, 3},
                                                    {true, 4}, {false, 3}, {true, 4}, {false, 3}};
  EXPECT_EQ(runs(10, 27, WHITE), dotted);

  setlinestyle(USERBIT_LINE, 0x00FF, 1);  // eight on, eight off
  line(0, 20, 31, 20);
  const std::vector<std::pair<bool, int>> user = {{true, 8}, {false, 8}, {true, 8}, {false, 8}};
  EXPECT_EQ(runs(20, 31, WHITE), user);
}

// Rows of column x lit in `color` between rows y0 and y1.
int column_count(int x, int y0, int y1, int color) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) n += getpixel(x, y) == color;
  return n;
}

TEST_F(State, ThicknessAndOutOfRangeSettings) {
  const struct {
    int style, thickness, rows;
  } cases[] = {
      {SOLID_LINE, 7, 7},  {SOLID_LINE, 2, 2}, {SOLID_LINE, 0, 1},
      {SOLID_LINE, -3, 1}, {9, 1, 1},  // unknown style: solid
      {-2, 3, 3},
  };
  int y = 20;
  for (const auto& c : cases) {
    setlinestyle(c.style, 0x5555, c.thickness);  // the pattern is only for style 4
    line(10, y, 200, y);
    EXPECT_EQ(column_count(100, y - 10, y + 10, WHITE), c.rows) << c.style << "/" << c.thickness;
    EXPECT_EQ(count(WHITE, 10, y, 200, y), 191) << "gaps in style " << c.style;
    y += 30;
  }
  LineSettings s;
  getlinesettings(&s);
  EXPECT_EQ(s.style, -2);
  EXPECT_EQ(s.thickness, 3);
}

TEST_F(State, PenIsRebuiltOnAllPagesInTheNewColour) {
  setlinestyle(DASHED_LINE, 0, 5);
  setcolor(LIGHTRED);
  setactivepage(2);
  line(0, 100, 100, 100);
  // Dash 7 with square caps of 2.5 covers 12 pixels, gap 4 less 5 leaves none:
  // a five-pixel pen in style 3 is solid where it runs.
  EXPECT_EQ(getpixel(50, 100), LIGHTRED);
  EXPECT_EQ(column_count(50, 90, 110, LIGHTRED), 5);
  setactivepage(0);
  EXPECT_EQ(getpixel(50, 100), BLACK);
}

TEST_F(State, WriteModeBelongsToTheActivePage) {
  putpixel(50, 50, YELLOW);
  setwritemode(XOR_PUT);
  setwritemode(2);  // ignored: stays exclusive-or
  setcolor(WHITE);
  line(40, 50, 60, 50);
  EXPECT_EQ(getpixel(50, 50), 0x03FF0000);  // yellow 0x00FFFF xor white: pure blue
  EXPECT_EQ(getpixel(45, 50), WHITE);

  setactivepage(1);
  putpixel(50, 50, YELLOW);
  line(40, 50, 60, 50);
  EXPECT_EQ(getpixel(50, 50), WHITE);  // page 1 still copies

  setactivepage(0);
  setwritemode(COPY_PUT);
  line(40, 50, 60, 50);
  EXPECT_EQ(getpixel(50, 50), WHITE);
}

// ---- Fill styles and brushes -------------------------------------------------------

TEST_F(State, RejectedFillStylesChangeNothing) {
  setfillstyle(HATCH_FILL, GREEN);
  for (int style : {13, -1, 12}) {
    setfillstyle(style, RED);
    FillSettings s;
    getfillsettings(&s);
    EXPECT_EQ(s.style, HATCH_FILL) << style;
    EXPECT_EQ(s.color, GREEN) << style;
    EXPECT_EQ(graphresult(), style == 12 ? grOk : grError) << style;
    EXPECT_EQ(graphresult(), grOk);
  }
  bar(0, 0, 16, 16);  // still the green cross hatch
  EXPECT_EQ(count(GREEN, 0, 0, 15, 15) + count(BLACK, 0, 0, 15, 15), 256);
  EXPECT_GT(count(GREEN, 0, 0, 15, 15), 16);
  EXPECT_GT(count(BLACK, 0, 0, 15, 15), 16);
}

TEST_F(State, FillColoursReachTheBar) {
  setfillstyle(SOLID_FILL, COLOR(5, 0, 0));
  FillSettings s;
  getfillsettings(&s);
  EXPECT_EQ(s.style, SOLID_FILL);
  EXPECT_EQ(s.color, 0x03000005);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), 0x03000005);

  setbkcolor(BLUE);
  setfillstyle(SLASH_FILL, COLOR(5, 0, 0));  // E0 C1 83 07 0E 1C 38 70
  bar(16, 0, 24, 8);
  const std::uint8_t rows[8] = {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = rows[y] & (0x80 >> x);
      EXPECT_EQ(getpixel(16 + x, y), set ? 0x03000005 : BLUE) << x << "," << y;
    }
  }
  getfillsettings(&s);
  EXPECT_EQ(s.style, SLASH_FILL);
}

TEST_F(State, UserPatternGoesToEveryPage) {
  char before[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  getfillpattern(before);
  for (char c : before) EXPECT_EQ(c, 0);

  const char pattern[8] = {char(0xFF), 0, char(0xFF), 0, char(0xFF), 0, char(0xFF), 0};
  setbkcolor(GREEN);
  setfillpattern(pattern, RED);
  char back[8];
  getfillpattern(back);
  EXPECT_EQ(std::memcmp(back, pattern, 8), 0);
  FillSettings s;
  getfillsettings(&s);
  EXPECT_EQ(s.style, USER_FILL);
  EXPECT_EQ(s.color, RED);

  setactivepage(3);
  bar(0, 0, 8, 8);
  EXPECT_EQ(row(0, 0, 7), std::vector<int>(8, RED));
  EXPECT_EQ(row(1, 0, 7), std::vector<int>(8, GREEN));
}

TEST_F(State, FillStyleChangesTheActivePageOnly) {
  setfillstyle(SOLID_FILL, YELLOW);  // page 0
  setactivepage(1);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), WHITE);  // page 1's brush from the reset
  setactivepage(0);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), YELLOW);
}

TEST_F(State, EmptyFillTakesTheBackgroundOfItsTime) {
  setbkcolor(CYAN);
  setfillstyle(EMPTY_FILL, LIGHTBLUE);
  setbkcolor(MAGENTA);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), CYAN);
  FillSettings s;
  getfillsettings(&s);
  EXPECT_EQ(s.color, LIGHTBLUE);  // only recorded
}

// ---- Viewport and position ---------------------------------------------------------

TEST_F(State, ClippingViewport) {
  setviewport(100, 50, 300, 200, 1);
  for (int page = 0; page < 4; ++page) {
    setactivepage(page);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
  }
  setactivepage(0);
  putpixel(0, 0, WHITE);
  putpixel(199, 149, WHITE);
  putpixel(200, 150, WHITE);
  EXPECT_EQ(getpixel(-1, -1), -1);
  EXPECT_EQ(getpixel(200, 150), -1);
  ViewportSettings v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 100);
  EXPECT_EQ(v.top, 50);
  EXPECT_EQ(v.right, 300);
  EXPECT_EQ(v.bottom, 200);
  EXPECT_EQ(v.clip, 1);
  EXPECT_EQ(getmaxx(), kWidth - 1);
  EXPECT_EQ(getmaxy(), kHeight - 1);

  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(getpixel(100, 50), WHITE);
  EXPECT_EQ(getpixel(299, 199), WHITE);
  EXPECT_EQ(getpixel(300, 200), BLACK);
}

TEST_F(State, UnclippedViewportOnlyMovesTheOrigin) {
  setviewport(100, 50, 300, 200, 0);
  putpixel(200, 150, WHITE);
  putpixel(-100, -50, WHITE);
  EXPECT_EQ(getpixel(200, 150), WHITE);
  setviewport(0, 0, kWidth, kHeight, 0);
  EXPECT_EQ(getpixel(300, 200), WHITE);
  EXPECT_EQ(getpixel(0, 0), WHITE);
  // Stored as passed, reversed corners included.
  setviewport(50, 40, 10, 5, 7);
  ViewportSettings v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 50);
  EXPECT_EQ(v.right, 10);
  EXPECT_EQ(v.clip, 7);
}

TEST_F(State, EachPageHasItsOwnCurrentPosition) {
  setactivepage(1);
  moveto(10, 20);
  setactivepage(0);
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  moveto(3, 4);
  setactivepage(1);
  EXPECT_EQ(getx(), 10);
  EXPECT_EQ(gety(), 20);
  moverel(5, -5);
  EXPECT_EQ(getx(), 15);
  EXPECT_EQ(gety(), 15);
}

// The figures the README gives for the headless backend (1920 by 1080
// screen, 3-pixel dialog frame, 23-pixel caption): a 640 by 480 window is
// 646 by 509 outside, also without a title.
TEST_F(State, SizeQueries) {
  ASSERT_EQ(kWidth, 640);
  ASSERT_EQ(kHeight, 480);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getwindowwidth(), 646);
  EXPECT_EQ(getwindowheight(), 509);
  EXPECT_EQ(getmaxwidth(), 1914);
  EXPECT_EQ(getmaxheight(), 1051);
  initwindow(640, 480, "", 0, 0, false, false);
  EXPECT_EQ(getwindowheight(), 509) << "the caption is counted without a title too";
}

TEST(StateWithoutWindow, ScreenSizesNeedNoWindow) {
  EXPECT_GT(getmaxwidth(), 0);
  EXPECT_GT(getmaxheight(), 0);
  EXPECT_EQ(getmaxcolor(), 15);
}

}  // namespace
}  // namespace drawtest
