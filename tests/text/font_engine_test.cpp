// The font engine on bare surfaces: face mapping, sizing to cell and
// average width, rendering mode, extents, placement by alignment and
// escapement, the current position, opaque cells, clipping and bad input.
// Built twice: on the desktop's engine and on the browser build's
// (VEK_TEST_WEB_ENGINE). Depends on the platform layer only (no windows).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bare_page.h"

namespace vektext {
namespace {

// The mapping must hold whatever else the machine has installed; when it
// breaks, every picture of the library changes, so say so loudly.
struct MapCase {
  const char* face;
  int weight;
  int pitch_family;
  const char* family;
  bool bold;
};
constexpr MapCase kMapping[] = {
    {"Times New Roman", 400, 0x12, "Liberation Serif", false},
    {"Times New Roman", 400, 0x02, "Liberation Serif", false},
    {"Arial", 400, 0x22, "Liberation Sans", false},
    {"Courier New", 400, 0x02, "Liberation Mono", false},
    {"Courier New Bold", 700, 0x02, "Liberation Mono", true},
    {"MS Sans Serif", 400, 0x02, "Liberation Sans", false},
    {"Small Fonts", 400, 0x32, "Liberation Sans", false},
    {"Console", 700, 0x01, "DejaVu Sans Mono", true},
    {"Script", 400, 0x42, "Dancing Script", false},
    // Unknown names fall back by the pitch-and-family byte (a page holds
    // only the faces above, so its serif is Liberation's).
    {"No Such Face", 400, 0x31, "DejaVu Sans Mono", false},
#ifdef VEK_TEST_WEB_ENGINE
    {"No Such Face", 400, 0x12, "Liberation Serif", false},
#else
    {"No Such Face", 400, 0x12, "DejaVu Serif", false},
#endif
};

TEST(FontMapping, EachFaceNameGetsItsMappedFace) {
  ASSERT_FALSE(font::AliasFilePath().empty()) << "the private alias file was not found";
  for (const MapCase& c : kMapping) {
    FontPtr f = MakeFont(c.face, 21, 0, c.weight, c.pitch_family);
    ASSERT_TRUE(f && f->face) << c.face;
    EXPECT_EQ(f->face->family(), c.family) << "mapping broken for " << c.face;
    bool bold = f->face->style().find("Bold") != std::string::npos || f->face->embolden();
    EXPECT_EQ(bold, c.bold) << c.face << " came as " << f->face->style();
  }
}

TEST(FontMapping, PageWithoutFontUsesBoldSystemLikeFaceOfCell16) {
  BarePage page(8, 8);
  char name[64];
  EXPECT_EQ(GetTextFaceA(&page.dc, sizeof name, name), int(std::strlen("Liberation Sans")) + 1);
  EXPECT_STREQ(name, "Liberation Sans");
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(&page.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
  EXPECT_EQ(tm.tmWeight, 700);
}

TEST(FontMapping, GetTextFaceCutsToTheBuffer) {
  BarePage page(8, 8);
  char name[6] = "xxxxx";
  EXPECT_EQ(GetTextFaceA(&page.dc, 0, name), 0);
  EXPECT_EQ(GetTextFaceA(&page.dc, sizeof name, name), 6);
  EXPECT_STREQ(name, "Liber");
  EXPECT_EQ(GetTextFaceA(&page.dc, 0, nullptr), int(std::strlen("Liberation Sans")) + 1);
}

// A face name filling all 32 bytes without a terminator must not be read
// past its end (the sanitizers watch this).
TEST(FontMapping, UnterminatedFaceNameIsReadWithinItsField) {
  LOGFONTA lf{};
  lf.lfHeight = 20;
  std::memset(lf.lfFaceName, 'A', sizeof lf.lfFaceName);
  FontPtr f(CreateFontIndirectA(&lf));
  ASSERT_TRUE(f && f->face);
  EXPECT_FALSE(f->face->family().empty());
}

// Fonts are freed when asked and not held, or, once handed over, when the
// last context holding them lets go (also by being deleted).
TEST(FontLifetime, FontsGoWhenNoContextHoldsThem) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT held = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Arial");
  SelectObject(dc, held);
  EXPECT_FALSE(font::DeleteFont(held));  // still selected
  font::ReleaseWhenUnselected(held);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  HFONT next = CreateFontA(21, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Arial");  // sweeps
  EXPECT_FALSE(font::DeleteFont(held));                                         // already gone

  SelectObject(dc, next);
  font::ReleaseWhenUnselected(next);
  DeleteDC(dc);
  FontPtr sweeper = MakeFont("Arial", 22);
  EXPECT_FALSE(font::DeleteFont(next));

  HFONT plain = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "Arial");
  EXPECT_TRUE(font::DeleteFont(plain));
  EXPECT_FALSE(font::DeleteFont(plain));
}

struct SizeCase {
  const char* face;
  int weight, pitch_family;
  int height, width;
  int cell, ascent, descent, ave;
};
// Cell = Windows ascent + descent of the face; ascent rounded, descent the
// rest; the width request is the weighted average of a..z and space.
constexpr SizeCase kSizes[] = {
    {"Times New Roman", 400, 0x12, 21, 12, 21, 17, 4, 12},
    {"MS Sans Serif", 400, 0x02, 21, 12, 21, 17, 4, 12},
    {"Console", 700, 0x01, 8, 8, 8, 6, 2, 8},
    {"Times New Roman", 400, 0x12, -19, 0, 21, 17, 4, 7},  // em height 19
    {"Times New Roman", 400, 0x12, 0, 0, 16, 13, 3, 6},    // default cell
    {"Small Fonts", 400, 0x32, 5, 3, 5, 4, 1, 3},
    {"Arial", 400, 0x22, 100000, 0, 1024, 830, 194, 405},  // clamped
};

TEST(FontSizing, CellAscentDescentAndAverageWidth) {
  for (const SizeCase& c : kSizes) {
    FontPtr f = MakeFont(c.face, c.height, c.width, c.weight, c.pitch_family);
    ASSERT_TRUE(f && f->face) << c.face;
    const font::Metrics& m = f->face->metrics();
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
    EXPECT_EQ(m.height, c.cell);
    EXPECT_EQ(m.ascent, c.ascent);
    EXPECT_EQ(m.descent, c.descent);
    EXPECT_NEAR(m.ave_char_width, c.ave, 1);
  }
}

// Same request, same face object (and glyph cache); a new size, a new one.
TEST(FontSizing, EqualRequestsShareOneFace) {
  FontPtr a = MakeFont("Arial", 19, 13, 400, 0x22);
  FontPtr b = MakeFont("Arial", 19, 13, 400, 0x22);
  FontPtr c = MakeFont("Arial", 21, 14, 400, 0x22);
  EXPECT_EQ(a->face.get(), b->face.get());
  EXPECT_NE(a->face.get(), c->face.get());
}

TEST(FontSizing, WidthRequestScalesTheAdvances) {
  FontPtr narrow = MakeFont("Times New Roman", 21, 6, 400, 0x12, 0, 4);
  FontPtr wide = MakeFont("Times New Roman", 21, 24, 400, 0x12, 0, 4);
  const char* text = "Quorvel Animation";
  long long n = narrow->face->Advance(text, 17), w = wide->face->Advance(text, 17);
  EXPECT_NEAR(double(w) / n, 4.0, 0.3);
}

// "Quorvel Animation" in Times-metric faces at cell 21, width 12 is about
// 233 px wide (228 with full mono hinting).
TEST(FontSizing, KnownAdvanceOfTheCaption) {
  FontPtr f = MakeFont("Times New Roman", 21, 12, 400, 0x12);
  EXPECT_NEAR(f->face->Advance("Quorvel Animation", 17), 232, 5);
}

struct ModeCase {
  const char* face;
  int height, pitch_family, quality;
  font::RenderMode mode;
};
constexpr ModeCase kModes[] = {
    {"Arial", 13, 0x22, 0, font::RenderMode::kMono},   // gasp: grid-fit, no smoothing
    {"Arial", 21, 0x22, 0, font::RenderMode::kGray},   // gasp: smoothing from 18 ppem
    {"Arial", 8, 0x22, 0, font::RenderMode::kGray},    // gasp: smoothing below 9 ppem
    {"Script", 13, 0x42, 0, font::RenderMode::kGray},  // no bytecode: always smoothed
    {"Script", 13, 0x42, 3, font::RenderMode::kMono},  // NONANTIALIASED_QUALITY
    {"Arial", 13, 0x22, 4, font::RenderMode::kGray},   // ANTIALIASED_QUALITY
};

TEST(FontSizing, RenderingModeFollowsGaspUnlessQualityAsks) {
  for (const ModeCase& c : kModes) {
    FontPtr f = MakeFont(c.face, c.height, 0, 400, c.pitch_family, 0, c.quality);
    EXPECT_EQ(f->face->mode(), c.mode) << c.face << " " << c.height << " q" << c.quality;
  }
}

TEST(FontText, Windows1252BytesMapToTheirCharacters) {
  EXPECT_EQ(font::Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(font::Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(font::Cp1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(font::Cp1252ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(font::Cp1252ToUnicode('A'), U'A');
  FontPtr f = MakeFont("Arial", 40, 0, 400, 0x22);
  const font::Glyph& e = f->face->glyph('e');
  const font::Glyph& e_acute = f->face->glyph(0xE9);
  EXPECT_EQ(e.advance, e_acute.advance);
  EXPECT_GT(e_acute.top, e.top);  // the accent sits above the letter
}

// A program's text: UTF-8 when it is valid UTF-8 with a multi-byte
// sequence, else Windows-1252 as a whole; the environment forces either.
TEST(FontText, TextIsReadAsUtf8OnlyWhenItIsValidUtf8WithAMultiByteSequence) {
  using platform::TextReading;
  struct Case {
    const char* what;
    const char* bytes;
    TextReading reading;
    std::u32string expected;
  };
  const Case cases[] = {
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xACuro na\xC3\xAFve", TextReading::kAuto,
       U"Caf\u00E9 \u20ACuro na\u00EFve"},
      {"UTF-8 beyond the code page", "\xCE\xA9 \xF0\x9F\x98\x80", TextReading::kAuto,
       U"\u03A9 \U0001F600"},
      {"Windows-1252", "Caf\xE9 \x80uro na\xEFve", TextReading::kAuto,
       U"Caf\u00E9 \u20ACuro na\u00EFve"},
      {"mixed: one byte that is no UTF-8 makes it all Windows-1252", "\xC3\xA9 or \xE9",
       TextReading::kAuto, U"\u00C3\u00A9 or \u00E9"},
      {"invalid UTF-8: a lead byte without its follower", "\xC3(", TextReading::kAuto,
       U"\u00C3("},
      {"invalid UTF-8: an overlong form", "\xC0\xAF", TextReading::kAuto, U"\u00C0\u00AF"},
      {"invalid UTF-8: a surrogate", "\xED\xA0\x80", TextReading::kAuto,
       U"\u00ED\u00A0\u20AC"},
      {"ASCII reads the same either way", "plain", TextReading::kAuto, U"plain"},
      {"forced Windows-1252", "Caf\xC3\xA9", TextReading::kCp1252, U"Caf\u00C3\u00A9"},
      {"forced UTF-8: malformed bytes are U+FFFD", "Caf\xE9!", TextReading::kUtf8,
       U"Caf\uFFFD!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ReadText(c.bytes, c.reading), c.expected) << c.what;
  }
}

TEST(FontText, TheEnvironmentChoosesTheReading) {
  using platform::TextReading;
  const struct {
    const char* value;
    TextReading reading;
  } cases[] = {{"utf-8", TextReading::kUtf8},
               {"UTF8", TextReading::kUtf8},
               {"windows-1252", TextReading::kCp1252},
               {"cp1252", TextReading::kCp1252},
               {"latin-9", TextReading::kAuto}};
  for (const auto& c : cases) {
    ::setenv("VEK_TEXT_ENCODING", c.value, 1);
    EXPECT_EQ(platform::TextReadingInUse(), c.reading) << c.value;
  }
  ::setenv("VEK_TEXT_ENCODING", "windows-1252", 1);
  EXPECT_EQ(platform::TextToUtf8("\xC3\xA9"), "\xC3\x83\xC2\xA9");
  ::unsetenv("VEK_TEXT_ENCODING");
  EXPECT_EQ(platform::TextReadingInUse(), TextReading::kAuto);
  EXPECT_EQ(platform::TextToUtf8("\xC3\xA9"), "\xC3\xA9");
}

// The same characters measure and draw the same, whichever way they came;
// a character beyond the code page is one glyph of the face.
TEST(FontText, Utf8AndWindows1252TextGiveTheSameGlyphs) {
  FontPtr f = MakeFont("Arial", 30, 0, 400, 0x22);
  EXPECT_EQ(f->face->Advance("Caf\xC3\xA9 \xE2\x82\xAC", 9), f->face->Advance("Caf\xE9 \x80", 6));
  EXPECT_EQ(&f->face->glyph(U'\u20AC'), &f->face->glyph(0x20AC));
  const font::Glyph& omega = f->face->glyph(U'\u03A9');
  EXPECT_EQ(f->face->Advance("\xCE\xA9\xCE\xA9", 4), 2 * omega.advance);
  EXPECT_NE(omega.coverage, f->face->glyph(U'\uFFFF').coverage) << "drew the missing-glyph box";
}

TEST(FontText, ExtentIsSumOfAdvancesByCellHeight) {
  BarePage page(8, 8);
  FontPtr f = MakeFont("Courier New", 20, 10, 400, 0x02);
  page.dc.font = f.get();
  SIZE s{-1, -1};
  ASSERT_TRUE(GetTextExtentPoint32A(&page.dc, "abcd", 4, &s));
  EXPECT_EQ(s.cx, 4 * f->face->glyph('a').advance);
  EXPECT_EQ(s.cy, 20);
  ASSERT_TRUE(GetTextExtentPoint32A(&page.dc, "", 0, &s));
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(s.cy, 0);
  EXPECT_FALSE(GetTextExtentPoint32A(&page.dc, "x", 1, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32A(&page.dc, nullptr, 3, &s));
  EXPECT_FALSE(GetTextExtentPoint32A(&page.dc, "x", -1, &s));
}

// ---- Placement ---------------------------------------------------------------

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kCell = RGB(0, 0, 255);

// Draws "HH" with text and cell in one colour, so that what changed is the
// cell box exactly ("H" has no overhang).
RECT CellBox(BarePage& page, Font* f, UINT align, int x, int y) {
  page.dc.font = f;
  page.dc.text_align = align;
  page.dc.text_color = kCell;
  page.dc.bk_color = kCell;
  EXPECT_TRUE(TextOutA(&page.dc, x, y, "HH", 2));
  return page.changed(kPaper);
}

struct PlaceCase {
  int escapement;
  UINT align;
  RECT box;  // for reference point (236, 236), width W = 2 * advance of H
};

TEST(FontPlacement, CellBoxFollowsAlignmentAndEscapement) {
  FontPtr upright = MakeFont("Times New Roman", 21, 12, 400, 0x12);
  int ascent = upright->face->metrics().ascent, descent = upright->face->metrics().descent;
  ASSERT_EQ(ascent + descent, 21);
  const int w = 2 * upright->face->glyph('H').advance;
  const int R = 236;
  const PlaceCase cases[] = {
      {0, TA_LEFT | TA_TOP, {R, R, R + w, R + 21}},
      {0, TA_RIGHT | TA_BOTTOM, {R - w, R - 21, R, R}},
      {0, TA_CENTER | TA_BASELINE, {R - w / 2, R - ascent, R - w / 2 + w, R + descent}},
      {900, TA_LEFT | TA_TOP, {R, R - w, R + 21, R}},
      {900, TA_RIGHT | TA_BASELINE, {R - ascent, R, R + descent, R + w}},
      {1800, TA_LEFT | TA_TOP, {R - w, R - 21, R, R}},
      {1800, TA_CENTER | TA_BASELINE, {R - w + w / 2, R - descent, R + w / 2, R + ascent}},
      {2700, TA_LEFT | TA_TOP, {R - 21, R, R, R + w}},
      {2700, TA_LEFT | TA_BOTTOM, {R, R, R + 21, R + w}},
  };
  for (const PlaceCase& c : cases) {
    FontPtr f = MakeFont("Times New Roman", 21, 12, 400, 0x12, c.escapement);
    BarePage page(480, 480, kPaper);
    RECT r = CellBox(page, f.get(), c.align, R, R);
    SCOPED_TRACE("escapement " + std::to_string(c.escapement) + " align " +
                 std::to_string(c.align));
    EXPECT_EQ(r.left, c.box.left);
    EXPECT_EQ(r.top, c.box.top);
    EXPECT_EQ(r.right, c.box.right);
    EXPECT_EQ(r.bottom, c.box.bottom);
  }
}

// Turned text is the upright text's pixels turned: the cached upright
// glyphs are rotated, not rendered again.
TEST(FontPlacement, QuarterTurnsRotateTheUprightPixels) {
  for (int quality : {3, 4}) {
    FontPtr up = MakeFont("Arial", 24, 0, 400, 0x22, 0, quality);
    FontPtr left = MakeFont("Arial", 24, 0, 400, 0x22, 900, quality);
    FontPtr down = MakeFont("Arial", 24, 0, 400, 0x22, 1800, quality);
    BarePage a(100, 100), b(100, 100), c(100, 100);
    for (BarePage* p : {&a, &b, &c}) {
      p->dc.text_color = RGB(0, 0, 0);
      p->dc.bk_color = RGB(255, 255, 0);
    }
    a.dc.font = up.get();
    b.dc.font = left.get();
    c.dc.font = down.get();
    // All on the baseline: upright from (10, 40); a quarter turn from
    // (40, 90) sends upright pixel (x, y) to (y, 99 - x); a half turn from
    // (90, 60) sends it to (99 - x, 99 - y).
    for (BarePage* p : {&a, &b, &c}) p->dc.text_align = TA_LEFT | TA_BASELINE;
    ASSERT_TRUE(TextOutA(&a.dc, 10, 40, "Ag!", 3));
    ASSERT_TRUE(TextOutA(&b.dc, 40, 90, "Ag!", 3));
    ASSERT_TRUE(TextOutA(&c.dc, 90, 60, "Ag!", 3));
    ASSERT_NE(a.changed(RGB(255, 255, 255)).right, 0);
    int differ_b = 0, differ_c = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        if (a.at(x, y) != b.at(y, 99 - x)) ++differ_b;
        if (a.at(x, y) != c.at(99 - x, 99 - y)) ++differ_c;
      }
    EXPECT_EQ(differ_b, 0) << "quality " << quality;
    EXPECT_EQ(differ_c, 0) << "quality " << quality;
  }
}

TEST(FontPlacement, OtherEscapementsTakeTheNearestQuarterTurn) {
  EXPECT_EQ(font::EscapementSteps(0), 0);
  EXPECT_EQ(font::EscapementSteps(449), 0);
  EXPECT_EQ(font::EscapementSteps(450), 1);
  EXPECT_EQ(font::EscapementSteps(900), 1);
  EXPECT_EQ(font::EscapementSteps(1800), 2);
  EXPECT_EQ(font::EscapementSteps(-900), 3);
  EXPECT_EQ(font::EscapementSteps(3500), 0);
  EXPECT_EQ(font::EscapementSteps(4500), 1);
  EXPECT_EQ(font::EscapementSteps(INT32_MIN), font::EscapementSteps(INT32_MIN % 3600 + 3600));
}

struct CpCase {
  int escapement;
  UINT horiz;
  int dx, dy;  // position change per unit of advance
};

TEST(FontPlacement, UpdateCpMovesByTheAdvanceAlongTheLine) {
  const CpCase cases[] = {
      {0, TA_LEFT, 1, 0},    {0, TA_CENTER, 0, 0},   {0, TA_RIGHT, -1, 0},  {900, TA_LEFT, 0, -1},
      {900, TA_RIGHT, 0, 1}, {1800, TA_LEFT, -1, 0}, {2700, TA_LEFT, 0, 1}, {2700, TA_CENTER, 0, 0},
  };
  for (const CpCase& c : cases) {
    FontPtr f = MakeFont("Arial", 20, 0, 400, 0x22, c.escapement);
    BarePage page(300, 300);
    page.dc.font = f.get();
    page.dc.pos = {150, 150};
    page.dc.origin = {7, 9};  // the position is logical: the origin changes nothing
    page.dc.text_align = c.horiz | TA_BASELINE | TA_UPDATECP;
    ASSERT_TRUE(TextOutA(&page.dc, 0, 0, "move", 4));
    long long w = f->face->Advance("move", 4);
    EXPECT_EQ(page.dc.pos.x, 150 + c.dx * w) << c.escapement << " " << c.horiz;
    EXPECT_EQ(page.dc.pos.y, 150 + c.dy * w) << c.escapement << " " << c.horiz;
  }
}

TEST(FontPlacement, WithoutUpdateCpThePositionStays) {
  BarePage page(100, 40);
  page.dc.pos = {3, 4};
  ASSERT_TRUE(TextOutA(&page.dc, 10, 10, "abc", 3));
  EXPECT_EQ(page.dc.pos.x, 3);
  EXPECT_EQ(page.dc.pos.y, 4);
}

// ---- Colours, cells, clip, origin --------------------------------------------

TEST(FontPaint, TextColourOnOpaqueCellOfBackgroundColour) {
  FontPtr f = MakeFont("Courier New", 20, 0, 400, 0x02, 0, 3);  // mono: two colours only
  BarePage page(200, 40, RGB(9, 9, 9));
  page.dc.font = f.get();
  page.dc.text_color = RGB(200, 0, 0);
  page.dc.bk_color = RGB(0, 200, 0);
  ASSERT_TRUE(TextOutA(&page.dc, 5, 5, "Wx", 2));
  SIZE s;
  GetTextExtentPoint32A(&page.dc, "Wx", 2, &s);
  int ink = 0;
  for (int y = 5; y < 5 + s.cy; ++y)
    for (int x = 5; x < 5 + s.cx; ++x) {
      COLORREF c = page.at(x, y);
      ASSERT_TRUE(c == RGB(200, 0, 0) || c == RGB(0, 200, 0)) << x << "," << y;
      ink += c == RGB(200, 0, 0);
    }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(page.at(4, 5), RGB(9, 9, 9));
  EXPECT_EQ(page.at(5, 4), RGB(9, 9, 9));
  EXPECT_EQ(page.at(5, 5 + s.cy), RGB(9, 9, 9));

  // Transparent mode leaves the cell alone.
  BarePage clear(200, 40, RGB(9, 9, 9));
  clear.dc.font = f.get();
  clear.dc.bk_mode = TRANSPARENT;
  clear.dc.text_color = RGB(200, 0, 0);
  ASSERT_TRUE(TextOutA(&clear.dc, 5, 5, "Wx", 2));
  EXPECT_EQ(clear.at(5 + s.cx - 1, 5), RGB(9, 9, 9));
}

TEST(FontPaint, SmoothedEdgesBlendTextIntoBackground) {
  FontPtr f = MakeFont("Arial", 40, 0, 400, 0x22, 0, 4);
  BarePage page(120, 60);
  page.dc.font = f.get();
  page.dc.text_color = RGB(0, 0, 0);
  page.dc.bk_color = RGB(255, 255, 255);
  TextOutA(&page.dc, 0, 0, "O", 1);
  int partial = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      COLORREF c = page.at(x, y);
      ASSERT_EQ(GetRValue(c), GetGValue(c));  // only greys between the two
      partial += c != RGB(0, 0, 0) && c != RGB(255, 255, 255);
    }
  EXPECT_GT(partial, 10);
}

TEST(FontPaint, ClipAndOriginCutAndShiftTheText) {
  FontPtr f = MakeFont("Arial", 20, 0, 400, 0x22);
  BarePage whole(200, 60, kPaper), cut(200, 60, kPaper);
  for (BarePage* p : {&whole, &cut}) {
    p->dc.font = f.get();
    p->dc.bk_color = kCell;
    p->dc.origin = {30, 10};
  }
  cut.dc.has_clip = true;
  cut.dc.clip = {40, 15, 60, 25};
  TextOutA(&whole.dc, 0, 0, "Clip me", 7);
  TextOutA(&cut.dc, 0, 0, "Clip me", 7);
  RECT w = whole.changed(kPaper), c = cut.changed(kPaper);
  EXPECT_EQ(w.left, 30);
  EXPECT_EQ(w.top, 10);
  EXPECT_EQ(c.left, 40);
  EXPECT_EQ(c.top, 15);
  EXPECT_EQ(c.right, 60);
  EXPECT_EQ(c.bottom, 25);
  for (int y = 15; y < 25; ++y)
    for (int x = 40; x < 60; ++x) ASSERT_EQ(cut.at(x, y), whole.at(x, y));
}

TEST(FontPaint, WriteModeDoesNotChangeText) {
  BarePage copy(120, 30), xored(120, 30);
  xored.dc.rop2 = R2_XORPEN;
  TextOutA(&copy.dc, 2, 2, "Same", 4);
  TextOutA(&xored.dc, 2, 2, "Same", 4);
  EXPECT_EQ(copy.bitmap.storage, xored.bitmap.storage);
}

// Text far off the page, or so long that its width overflows 32 bits, is cut
// without touching memory outside the bitmap.
TEST(FontPaint, FarAwayAndHugeTextStaysInsideTheBitmap) {
  FontPtr big = MakeFont("Arial", 1024, 1024, 400, 0x22, 900);
  BarePage page(50, 50);
  page.dc.font = big.get();
  std::string text(4096, 'W');
  for (POINT p : {POINT{INT32_MAX, INT32_MAX}, POINT{INT32_MIN, 25}, POINT{25, 25}}) {
    page.dc.pos = p;
    page.dc.text_align = TA_UPDATECP | TA_RIGHT;
    EXPECT_TRUE(TextOutA(&page.dc, 0, 0, text.c_str(), int(text.size())));
  }
  SIZE s;
  ASSERT_TRUE(GetTextExtentPoint32A(&page.dc, text.c_str(), int(text.size()), &s));
  EXPECT_GT(s.cx, 0);
}

TEST(FontPaint, BadCallsAreRefused) {
  BarePage page(10, 10);
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "a", 1));
  EXPECT_FALSE(TextOutA(&page.dc, 0, 0, nullptr, 1));
  EXPECT_FALSE(TextOutA(&page.dc, 0, 0, "a", -1));
  EXPECT_TRUE(TextOutA(&page.dc, 0, 0, nullptr, 0));
  EXPECT_FALSE(CreateFontIndirectA(nullptr));
  EXPECT_FALSE(font::DeleteFont(nullptr));
  // A page holding the shared placeholder bitmap is never written.
  DeviceContext fresh;
  Bitmap placeholder;
  std::uint32_t pixel = 0x123456;
  placeholder.stock = true;
  placeholder.width = placeholder.height = 1;
  placeholder.stride = 4;
  placeholder.pixels = &pixel;
  fresh.bitmap = &placeholder;
  EXPECT_TRUE(TextOutA(&fresh, 0, 0, "W", 1));
  EXPECT_EQ(pixel, 0x123456u);
}

// ---- Exact pixels --------------------------------------------------------------

// Upright text as a per-pixel model: the cell filled first when opaque, then
// each glyph's coverage a blends the text colour in as round((fg * a +
// dst * (255 - a)) / 255) per channel; the fourth byte of a touched pixel
// becomes 0, of an untouched one stays. Drawing on noise with odd offsets,
// clips cutting glyphs at every column and overlapping glyphs shows any
// pixel that a faster drawing path gets wrong.
void ModelText(std::vector<std::uint32_t>& px, int width, FontFace& face, const char* text, int x,
               int y, bool opaque, COLORREF fg_color, COLORREF bk_color, const RECT& clip) {
  int n = static_cast<int>(std::strlen(text));
  int ox = x, oy = y + face.metrics().ascent;
  auto inside = [&](int px_x, int px_y) {
    return px_x >= clip.left && px_x < clip.right && px_y >= clip.top && px_y < clip.bottom;
  };
  if (opaque && n > 0) {
    int w = static_cast<int>(face.Advance(text, n));
    for (int py = oy - face.metrics().ascent; py < oy + face.metrics().descent; ++py)
      for (int qx = ox; qx < ox + w; ++qx)
        if (inside(qx, py)) px[py * width + qx] = ColorToPixel(bk_color);
  }
  std::uint32_t fg = ColorToPixel(fg_color);
  int pen = 0;
  for (int i = 0; i < n; ++i) {
    const font::Glyph& g = face.glyph(font::Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.width; ++c) {
        int qx = ox + pen + g.left + c, qy = oy - g.top + r;
        unsigned a = g.coverage[r * g.width + c];
        if (!a || !inside(qx, qy)) continue;
        std::uint32_t& d = px[qy * width + qx];
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          unsigned f = (fg >> shift) & 0xFF, b = (d >> shift) & 0xFF;
          out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
        }
        d = out;
      }
    pen += g.advance;
  }
}

TEST(FontPaint, UprightTextMatchesThePixelModelExactly) {
  struct FontCase {
    const char* face;
    int height, quality, italic;
  };
  constexpr FontCase kFonts[] = {
      {"MS Sans Serif", 21, 0, 0},    // the demo's caption: smoothed
      {"Courier New", 20, 3, 0},      // mono
      {"Times New Roman", 30, 4, 1},  // italic: glyphs overlap their neighbours
  };
  const char* text = "The quick brown fox! fj WAV \x80\xE9\xFF";
  constexpr int kW = 420, kH = 50;
  for (const FontCase& fc : kFonts) {
    FontPtr f(CreateFontA(fc.height, 0, 0, 0, 400, fc.italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                          fc.quality, 0, fc.face));
    ASSERT_TRUE(f && f->face);
    for (int shift = 0; shift < 5; ++shift)
      for (bool opaque : {false, true})
        for (RECT clip : {RECT{0, 0, kW, kH}, RECT{7 + shift, 9, 203 + shift, 31},
                          RECT{1, 0, 2 + 3 * shift, kH}}) {
          BarePage page(kW, kH);
          std::uint32_t seed = 99 + shift;
          for (std::uint32_t& p : page.bitmap.storage) p = seed = seed * 1664525u + 1013904223u;
          std::vector<std::uint32_t> want = page.bitmap.storage;
          page.dc.font = f.get();
          page.dc.bk_mode = opaque ? OPAQUE : TRANSPARENT;
          page.dc.text_color = RGB(250, 128, 3);
          page.dc.bk_color = RGB(20, 40, 60);
          page.dc.has_clip = true;
          page.dc.clip = clip;
          ASSERT_TRUE(TextOutA(&page.dc, 3 + shift, 4, text, int(std::strlen(text))));
          ModelText(want, kW, *f->face, text, 3 + shift, 4, opaque, page.dc.text_color,
                    page.dc.bk_color, clip);
          for (int i = 0; i < kW * kH; ++i)
            ASSERT_EQ(page.bitmap.storage[i], want[i])
                << fc.face << " shift " << shift << " opaque " << opaque << " clip " << clip.left
                << "," << clip.right << " at " << i % kW << "," << i / kW;
        }
  }
}

}  // namespace
}  // namespace vektext
