// The library's text functions on a headless window: the fonts the eleven
// font numbers ask for, the justification flags and when they reach the
// pages, the current position after outtext, the output stream, colours,
// the viewport, and the mends for out-of-range arguments.
// Depends on the public, internal and testing headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"
#include "platform/gdi/font/font_engine.h"

namespace {

using namespace platform;

// Before any window: the backend is chosen once per process.
const bool kHeadless = setenv("VEK_BACKEND", "headless", 1) == 0;

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kHeadless);
    window_ = initwindow(640, 480, "text", 0, 0, false, false);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }
  int window_ = -1;

  static vek::WindowData* data() { return vek::VEK__GetWindowDataPtr(); }
  // The font every page holds (they must all hold the same one).
  static const Font* page_font() {
    const Font* f = data()->pageDC[0]->font;
    for (HDC dc : data()->pageDC) EXPECT_EQ(dc->font, f);
    return f;
  }
  static UINT page_align(int page = 0) { return GetTextAlign(data()->pageDC[page]); }
  static TextSettings settings() {
    TextSettings s{-1, -1, -1, -1, -1};
    gettextsettings(&s);
    return s;
  }
};

struct Request {
  const char* face;
  int height, width, escapement, orientation, weight, pitch_family;
};

void ExpectRequest(const Font* f, const Request& r) {
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->request.lfFaceName, r.face);
  EXPECT_EQ(f->request.lfHeight, r.height);
  EXPECT_EQ(f->request.lfWidth, r.width);
  EXPECT_EQ(f->request.lfEscapement, r.escapement);
  EXPECT_EQ(f->request.lfOrientation, r.orientation);
  EXPECT_EQ(f->request.lfWeight, r.weight);
  EXPECT_EQ(f->request.lfPitchAndFamily, r.pitch_family);
  EXPECT_EQ(f->request.lfCharSet, DEFAULT_CHARSET);
}

TEST_F(Text, NewWindowReportsDefaultsAndWritesInTheDefaultFont) {
  TextSettings s = settings();
  EXPECT_EQ(s.font, 0);
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(s.charSize, 1);
  EXPECT_EQ(s.horiz, 0);
  EXPECT_EQ(s.vert, 2);
  EXPECT_EQ(page_font(), nullptr);  // no font built until the first settextstyle
  EXPECT_EQ(textheight("X"), 16);
  EXPECT_EQ(textheight(""), 0);
  EXPECT_EQ(textwidth(""), 0);
}

TEST(TextNoWindow, GettextsettingsWithNullDoesNothing) {
  ASSERT_EQ(getcurrentwindow(), WINDOW_NONE);
  gettextsettings(nullptr);  // would end the process if it looked for a window
}

TEST_F(Text, SettextstyleAsksForTheTableFont) {
  settextstyle(3, 0, 2);
  ExpectRequest(page_font(), {"MS Sans Serif", 21, 12, 0, 0, 400, 2});
  ASSERT_TRUE(page_font()->face);
  EXPECT_EQ(page_font()->face->family(), "Liberation Sans") << "face mapping broken";
  EXPECT_EQ(textheight("X"), 21);

  settextstyle(0, 1, 4);
  ExpectRequest(page_font(), {"Console", 32, 32, 900, 900, 700, 1});
  EXPECT_EQ(page_font()->face->family(), "DejaVu Sans Mono") << "face mapping broken";

  settextstyle(2, 3, 10);
  ExpectRequest(page_font(), {"Small Fonts", 36, 24, 2700, 900, 400, 50});

  settextstyle(10, 0, 1);
  ExpectRequest(page_font(), {"Courier New Bold", 19, 11, 0, 0, 700, 2});
  EXPECT_EQ(page_font()->face->family(), "Liberation Mono") << "face mapping broken";

  TextSettings s = settings();
  EXPECT_EQ(s.font, 10);
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(s.charSize, 1);
}

TEST_F(Text, UserCharSizeScalesSizeFourByIntegerQuotients) {
  setusercharsize(3, 2, 5, 2);  // factors 1 and 2 (quotients truncated)
  settextstyle(1, 0, 0);
  ExpectRequest(page_font(), {"Times New Roman", 62, 22, 0, 0, 400, 18});

  setusercharsize(1, 2, 1, 2);  // factors 0: the platform's default size
  ExpectRequest(page_font(), {"Times New Roman", 0, 0, 0, 0, 400, 18});
  EXPECT_EQ(textheight("X"), 16);

  settextstyle(0, 0, 0);  // font 0 at size 0 stays 0 x 0 whatever the factors
  setusercharsize(4, 1, 4, 1);
  ExpectRequest(page_font(), {"Console", 0, 0, 0, 0, 700, 1});

  settextstyle(4, 0, 3);  // the factors only count at size 0
  ExpectRequest(page_font(), {"Arial", 24, 16, 0, 0, 400, 34});
}

// Out-of-range numbers never reach the tables: the call records an error
// for graphresult and leaves settings and pages as they were.
TEST_F(Text, OutOfRangeArgumentsAreRefusedAndReported) {
  settextstyle(4, 0, 2);
  settextjustify(1, 1);
  const Font* before = page_font();
  struct Bad {
    void (*call)();
    int error;
  };
  const Bad bad[] = {
      {[] { settextstyle(11, 1, 1); }, grInvalidFontNum},
      {[] { settextstyle(-1, 1, 1); }, grInvalidFontNum},
      {[] { settextstyle(1, 1, -1); }, grError},
      {[] { settextjustify(3, 0); }, grError},
      {[] { settextjustify(0, -1); }, grError},
      {[] { setusercharsize(1, 0, 1, 1); }, grError},
      {[] { setusercharsize(1, 1, 1, 0); }, grError},
  };
  for (const Bad& b : bad) {
    b.call();
    EXPECT_EQ(graphresult(), b.error);
    TextSettings s = settings();
    EXPECT_EQ(s.font, 4);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.charSize, 2);
    EXPECT_EQ(s.horiz, 1);
    EXPECT_EQ(s.vert, 1);
    EXPECT_EQ(page_font(), before);
  }
  EXPECT_EQ(data()->userDivX, 1);
  EXPECT_EQ(data()->userDivY, 1);
  EXPECT_EQ(graphresult(), grOk);
}

// A huge direction or factor must not overflow on the way to the font.
TEST_F(Text, ExtremeDirectionAndFactorsStayDefined) {
  settextstyle(1, INT32_MAX, 0);
  setusercharsize(INT32_MAX, 1, INT32_MIN, -1);
  setusercharsize(INT32_MIN, -1, INT32_MAX, 1);
  ASSERT_NE(page_font(), nullptr);
  outtextxy(10, 10, "still fine");
  EXPECT_GT(textheight("X"), 0);
}

TEST_F(Text, JustificationIsAppliedWithTheDirectionsTables) {
  settextjustify(1, 2);
  EXPECT_EQ(page_align(), TA_CENTER | TA_TOP);  // 6
  settextstyle(0, 1, 1);
  EXPECT_EQ(page_align(), TA_CENTER | TA_TOP);  // a new direction waits for the next apply
  settextjustify(1, 2);
  EXPECT_EQ(page_align(), TA_RIGHT | TA_BASELINE);  // 26
  for (int page = 1; page < 4; ++page) EXPECT_EQ(page_align(page), 26u);

  outtext("x");          // mode 1: with TA_UPDATECP
  settextjustify(0, 1);  // still direction 1: the numbers swap tables
  EXPECT_EQ(page_align(), TA_CENTER | TA_BOTTOM | TA_UPDATECP);
}

// outtextxy and outtext apply the alignment only when the mode changes.
TEST_F(Text, OutputAppliesAlignmentOnlyOnAChangeOfMode) {
  outtextxy(0, 0, "a");
  EXPECT_EQ(page_align(), TA_LEFT | TA_TOP);
  for (HDC dc : data()->pageDC) SetTextAlign(dc, TA_BASELINE);  // a marker
  outtextxy(0, 0, "b");
  EXPECT_EQ(page_align(), TA_BASELINE);
  outtext("c");
  EXPECT_EQ(page_align(), TA_LEFT | TA_TOP | TA_UPDATECP);
  for (HDC dc : data()->pageDC) SetTextAlign(dc, TA_BASELINE);
  outtext("d");
  EXPECT_EQ(page_align(), TA_BASELINE);
  outtextxy(0, 0, "e");
  EXPECT_EQ(page_align(), TA_LEFT | TA_TOP);
}

struct MoveCase {
  int direction, horiz, vert;
  int dx, dy;  // per unit of textwidth
};

TEST_F(Text, OuttextMovesThePositionAsItsJustificationSays) {
  const MoveCase cases[] = {
      {0, 0, 2, 1, 0},   // left: to the end of the text
      {0, 1, 2, 0, 0},   // centre: stays
      {0, 2, 2, -1, 0},  // right: back to the start
      {1, 2, 0, 0, -1},  // upward, the vertical number picks left
      {1, 0, 2, 0, 1},   // upward text aligned right: moves down
  };
  for (const MoveCase& c : cases) {
    settextstyle(1, c.direction, 2);
    settextjustify(c.horiz, c.vert);
    moveto(200, 200);
    int w = textwidth("Hi");
    outtext("Hi");
    EXPECT_EQ(getx(), 200 + c.dx * w) << c.direction << " " << c.horiz << " " << c.vert;
    EXPECT_EQ(gety(), 200 + c.dy * w) << c.direction << " " << c.horiz << " " << c.vert;
  }
}

TEST_F(Text, OuttextWithDefaultsWritesFromTheTopLeftCorner) {
  setbkcolor(BLUE);
  moveto(10, 20);
  outtext("Hi");
  int w = textwidth("Hi"), h = textheight("Hi");
  EXPECT_EQ(getx(), 10 + w);
  EXPECT_EQ(gety(), 20);
  EXPECT_EQ(getpixel(10, 20), BLUE);
  EXPECT_EQ(getpixel(10 + w - 1, 20 + h - 1), BLUE);
  EXPECT_EQ(getpixel(9, 20), BLACK);
  EXPECT_EQ(getpixel(10, 19), BLACK);
  EXPECT_EQ(getpixel(10 + w, 20), BLACK);
  EXPECT_EQ(getpixel(10, 20 + h), BLACK);
}

TEST_F(Text, OuttextxyNeverMovesThePosition) {
  moveto(33, 44);
  for (int h = 0; h < 3; ++h) {
    settextjustify(h, 1);
    outtextxy(100, 100, "text");
  }
  EXPECT_EQ(getx(), 33);
  EXPECT_EQ(gety(), 44);
}

TEST_F(Text, EmptyOuttextDrawsNothingButRefreshes) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  long paints = vektest::paint_count(window_);
  moveto(10, 20);
  outtext("");
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_GT(vektest::paint_count(window_), paints);
  EXPECT_EQ(getx(), 10);
  EXPECT_EQ(getpixel(10, 20), BLACK);
}

// Text pixels: the drawing colour on cells of the background colour, on the
// screen too, whatever the write mode.
TEST_F(Text, TextIsDrawingColourOnBackgroundCellsInAnyWriteMode) {
  settextstyle(8, 0, 1);  // Courier New 19: drawn without smoothing
  setcolor(YELLOW);
  setbkcolor(RED);
  outtextxy(5, 5, "Wm");
  int w = textwidth("Wm"), h = textheight("Wm");
  std::vector<int> copy;
  int ink = 0;
  for (int y = 5; y < 5 + h; ++y)
    for (int x = 5; x < 5 + w; ++x) {
      int c = getpixel(x, y);
      ASSERT_TRUE(c == YELLOW || c == RED) << x << "," << y << " " << c;
      ink += c == YELLOW;
      copy.push_back(c);
    }
  EXPECT_GT(ink, 30);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::screen_pixel(window_, 5, 5), vek::VEK__Colors[RED]);

  setwritemode(XOR_PUT);
  outtextxy(5, 5, "Wm");  // again, over itself
  std::vector<int> again;
  for (int y = 5; y < 5 + h; ++y)
    for (int x = 5; x < 5 + w; ++x) again.push_back(getpixel(x, y));
  EXPECT_EQ(again, copy);
}

// "Café €" from a UTF-8 source file and from a Windows-1252 one: the same
// width, height and pixels.
TEST_F(Text, Utf8AndWindows1252TextDrawAlike) {
  const char* utf8 = "Caf\xC3\xA9 \xE2\x82\xAC";
  const char* cp1252 = "Caf\xE9 \x80";
  EXPECT_EQ(textwidth(utf8), textwidth(cp1252));
  EXPECT_EQ(textheight(utf8), textheight(cp1252));
  outtextxy(0, 0, utf8);
  outtextxy(0, 100, cp1252);
  const int w = textwidth(cp1252), h = textheight(cp1252);
  int inked = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(getpixel(x, y), getpixel(x, 100 + y)) << x << "," << y;
      inked += getpixel(x, y) != BLACK;
    }
  }
  EXPECT_GT(inked, 0);
}

TEST_F(Text, TextIsInViewportCoordinatesAndClipped) {
  setbkcolor(GREEN);
  setviewport(100, 100, 150, 130, 1);
  outtextxy(0, 0, "Much wider than the viewport");
  setviewport(0, 0, 640, 480, 0);
  EXPECT_EQ(getpixel(100, 100), GREEN);
  EXPECT_EQ(getpixel(99, 100), BLACK);
  EXPECT_EQ(getpixel(100, 99), BLACK);
  for (int y = 100; y < 116; ++y) EXPECT_EQ(getpixel(150, y), BLACK) << y;
  EXPECT_NE(getpixel(149, 100), BLACK);
}

// ---- outstreamxy and outstream ---------------------------------------------

class Stream : public Text {
 protected:
  void SetUp() override {
    Text::SetUp();
    setbkcolor(BLUE);  // cells show where text went
  }
  bool cell_at(int x, int y) { return getpixel(x, y) != BLACK; }
};

TEST_F(Stream, LinesStartAtTheSameXOneXHeightApart) {
  std::ostringstream s;
  s << "A\nB";
  outstreamxy(10, 20, s);
  int h = textheight("X");
  EXPECT_TRUE(s.str().empty());
  EXPECT_TRUE(cell_at(10, 20));
  EXPECT_TRUE(cell_at(10, 20 + h));
  EXPECT_FALSE(cell_at(9, 20 + h));
  EXPECT_EQ(getx(), 10 + textwidth("B"));
  EXPECT_EQ(gety(), 20 + h);
}

TEST_F(Stream, LineFeedsAloneMoveDownAndWriteNothing) {
  std::ostringstream s;
  s << "\n\n";
  outstreamxy(10, 20, s);
  EXPECT_EQ(getx(), 10);
  EXPECT_EQ(gety(), 20 + 2 * textheight("X"));
  EXPECT_FALSE(cell_at(10, 20));
  EXPECT_FALSE(cell_at(10, 20 + textheight("X")));
}

TEST_F(Stream, EmptyStreamOnlyMovesThePosition) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  long paints = vektest::paint_count(window_);
  std::ostringstream s;
  outstreamxy(30, 40, s);
  EXPECT_EQ(getx(), 30);
  EXPECT_EQ(gety(), 40);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
}

TEST_F(Stream, CarriageReturnIsWrittenAsText) {
  std::ostringstream s;
  s << "ab\r\n";
  outstreamxy(10, 20, s);
  int with_cr = textwidth("ab\r"), without = textwidth("ab");
  EXPECT_GT(with_cr, without);
  EXPECT_TRUE(cell_at(10 + with_cr - 1, 20));
  EXPECT_FALSE(cell_at(10 + with_cr, 20));
  EXPECT_EQ(gety(), 20 + textheight("X"));
}

TEST_F(Stream, VekoutKeepsItsFormattingAndOutstreamStartsAtThePosition) {
  vekout << std::hex << 255;
  moveto(50, 60);
  outstream();
  EXPECT_TRUE(vekout.str().empty());
  EXPECT_EQ(getx(), 50 + textwidth("ff"));
  EXPECT_TRUE(cell_at(50, 60));
  vekout << 255;
  EXPECT_EQ(vekout.str(), "ff");
  vekout.str("");
  vekout << std::dec;
}

}  // namespace
