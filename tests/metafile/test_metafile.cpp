// The metafile player against pictures made by other programs: libuemf's
// files rendered by libwmf (wmf2gd), the enhanced twin of each file against
// the same reference, the exact comparison with our own pictures, fill modes,
// probes of the shapes libwmf draws wrongly, text placement, sizes,
// recognition and the stretch into a target rectangle.
// Set VEK_METAFILE_DUMP to a folder to keep our renderings as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gdi/font/font_engine.h"
#include "platform/picture/metafile_player.h"
#include "tests/metafile/support.h"

namespace {

using namespace metatest;

constexpr int kW = 400, kH = 200;  // the samples' size in pixels
constexpr int kBlock = 10;
constexpr int kLimit = 64;  // mean difference per block allowed

void Dump(const std::string& name, const Image& img) {
  if (const char* dir = std::getenv("VEK_METAFILE_DUMP"))
    WritePng(std::string(dir) + "/" + name + ".png", img);
}

// ---- against the reference pictures ----------------------------------------

struct Sample {
  const char* file;
  const char* reference;
};

void PrintTo(const Sample& s, std::ostream* os) {
  *os << s.file;
}

class AgainstReference : public testing::TestWithParam<Sample> {};

TEST_P(AgainstReference, MatchesBlockByBlock) {
  const Sample s = GetParam();
  int skipped = -1;
  const Image ours = Play(ReadBytes(DataPath(s.file)), kW, kH, RECT{0, 0, kW, kH}, &skipped);
  const Image ref = ReadPng(DataPath(s.reference));
  ASSERT_EQ(ref.width, kW);
  Dump(s.file, ours);
  EXPECT_EQ(skipped, 0) << "every record of the sample is one we draw";
  const Difference d = Compare(ours, ref, kBlock, kLimit);
  EXPECT_EQ(d.bad_blocks, 0) << s.file << ": worst block at (" << d.worst_x << ", " << d.worst_y
                             << ") differs by " << d.worst;
}

INSTANTIATE_TEST_SUITE_P(Samples, AgainstReference,
                         testing::Values(Sample{"shapes.wmf", "shapes_ref.png"},
                                         Sample{"shapes.emf", "shapes_ref.png"},
                                         Sample{"clips.wmf", "clips_ref.png"},
                                         Sample{"clips.emf", "clips_ref.png"},
                                         Sample{"brushes.wmf", "brushes_ref.png"},
                                         Sample{"brushes.emf", "brushes_ref.png"},
                                         Sample{"enhanced.emf", "enhanced_ref.png"},
                                         Sample{"enhanced.wmf", "enhanced_ref.png"}),
                         [](const testing::TestParamInfo<Sample>& info) {
                           std::string n = info.param.file;
                           for (char& c : n) c = c == '.' ? '_' : c;
                           return n;
                         });

// ---- against our own pictures --------------------------------------------

// Each sample as we draw it, kept in data/golden/ once it was checked against
// the reference above and by eye, and compared exactly: a row or column lost
// from a shape, or a colour one step off, fails. Text is left to the
// comparison above, since its pixels follow the installed fonts. After a
// deliberate change, VEK_METAFILE_GOLDEN=update rewrites the pictures.
// Two one-row 16-bit bitmaps of 32 columns, each stretched to a band: grey
// levels 0..31 in 5-5-5, and the same levels in the red and green fields of
// 5-6-5 bit fields (green doubled and odd, so its sixth bit counts) with
// blue falling. Every level's widening to eight bits shows.
std::vector<std::uint8_t> DibRamps() {
  auto row = [](bool bitfields) {
    Words bits;
    for (std::uint32_t x = 0; x < 32; x += 2) {
      std::uint32_t pair = 0;
      for (std::uint32_t v : {x, x + 1}) {
        const std::uint32_t px =
            bitfields ? (v << 11) | ((2 * v + 1) << 5) | (31 - v) : (v << 10) | (v << 5) | v;
        pair |= px << (v == x ? 0 : 16);
      }
      bits.push_back(pair);
    }
    return bits;
  };
  Words info565 = Info(32, 1, 16, 3);
  info565.insert(info565.end(), {0xF800, 0x07E0, 0x001F});
  Words lower = StretchDib(info565, row(true), 0, 32, 1, 96, 8);
  lower[7] = 10;  // the destination's top (type, size, bounds, left, top)
  return Emf({StretchDib(Info(32, 1, 16), row(false), 0, 32, 1, 96, 8), lower});
}

struct Golden {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
};
void PrintTo(const Golden& g, std::ostream* os) {
  *os << g.name;
}

class AgainstGolden : public testing::TestWithParam<Golden> {};

TEST_P(AgainstGolden, SamePixels) {
  const Golden g = GetParam();
  const Image ours = Play(g.bytes(), kW, kH);
  std::string file = g.name;
  for (char& c : file) c = c == '.' ? '_' : c;
  const std::string path = DataPath("golden/" + file + ".png");
  const char* mode = std::getenv("VEK_METAFILE_GOLDEN");
  if (mode != nullptr && std::string(mode) == "update") WritePng(path, ours);
  const Image golden = ReadPng(path);
  ASSERT_EQ(golden.width, kW) << path;
  ASSERT_EQ(golden.height, kH) << path;
  int wrong = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (ours.At(x, y) == golden.At(x, y)) continue;
      if (wrong++ == 0) {
        first_x = x;
        first_y = y;
      }
    }
  }
  if (wrong != 0) Dump(file, ours);
  EXPECT_EQ(wrong, 0) << "first at (" << first_x << ", " << first_y << ")";
}

std::function<std::vector<std::uint8_t>()> FileBytes(const char* name) {
  return [name] { return ReadBytes(DataPath(name)); };
}

INSTANTIATE_TEST_SUITE_P(Samples, AgainstGolden,
                         testing::Values(Golden{"shapes.emf", FileBytes("shapes.emf")},
                                         Golden{"shapes.wmf", FileBytes("shapes.wmf")},
                                         Golden{"clips.emf", FileBytes("clips.emf")},
                                         Golden{"clips.wmf", FileBytes("clips.wmf")},
                                         Golden{"brushes.emf", FileBytes("brushes.emf")},
                                         Golden{"brushes.wmf", FileBytes("brushes.wmf")},
                                         Golden{"enhanced.emf", FileBytes("enhanced.emf")},
                                         Golden{"enhanced.wmf", FileBytes("enhanced.wmf")},
                                         Golden{"curves.emf", FileBytes("curves.emf")},
                                         Golden{"curves.wmf", FileBytes("curves.wmf")},
                                         Golden{"ramps16.emf", DibRamps}),
                         [](const testing::TestParamInfo<Golden>& info) {
                           std::string n = info.param.name;
                           for (char& c : n) c = c == '.' ? '_' : c;
                           return n;
                         });

// The tolerance catches what the comparison is for: a shape missing (its
// record turned into one we do not know) and a picture put in the wrong place.
std::vector<std::size_t> EmfRecordsOf(const std::vector<std::uint8_t>& b, std::uint32_t type) {
  std::vector<std::size_t> at;
  auto u32 = [&](std::size_t i) {
    return std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
           std::uint32_t(b[i + 3]) << 24;
  };
  for (std::size_t i = 0; i + 8 <= b.size() && u32(i + 4) >= 8;) {
    if (u32(i) == type) at.push_back(i);
    i += u32(i + 4);
  }
  return at;
}
std::vector<std::size_t> WmfRecordsOf(const std::vector<std::uint8_t>& b, unsigned fn) {
  std::vector<std::size_t> at;
  for (std::size_t i = 22 + 18; i + 6 <= b.size();) {
    const std::size_t words = b[i] | b[i + 1] << 8 | b[i + 2] << 16;
    if (unsigned(b[i + 4] | b[i + 5] << 8) == fn) at.push_back(i);
    if (words < 3) break;
    i += 2 * words;
  }
  return at;
}

TEST(Tolerance, CatchesAMissingShape) {
  const Image ref = ReadPng(DataPath("shapes_ref.png"));
  std::vector<std::uint8_t> emf = ReadBytes(DataPath("shapes.emf"));
  const auto polygons = EmfRecordsOf(emf, 86);  // the 16-bit polygon: the cyan triangle
  ASSERT_EQ(polygons.size(), 1u);
  emf[polygons[0]] = 0x7F;
  int skipped = 0;
  EXPECT_GT(
      Compare(Play(emf, kW, kH, RECT{0, 0, kW, kH}, &skipped), ref, kBlock, kLimit).bad_blocks, 0);
  EXPECT_EQ(skipped, 1);

  std::vector<std::uint8_t> wmf = ReadBytes(DataPath("shapes.wmf"));
  const auto polypolygons = WmfRecordsOf(wmf, 0x0538);  // the orange square with a hole
  ASSERT_EQ(polypolygons.size(), 1u);
  wmf[polypolygons[0] + 4] = 0x77;
  EXPECT_GT(
      Compare(Play(wmf, kW, kH, RECT{0, 0, kW, kH}, &skipped), ref, kBlock, kLimit).bad_blocks, 0);
  EXPECT_EQ(skipped, 1);
}

TEST(Tolerance, CatchesAPictureOutOfPlace) {
  const Image ref = ReadPng(DataPath("shapes_ref.png"));
  const auto bytes = ReadBytes(DataPath("shapes.emf"));
  EXPECT_GT(Compare(Play(bytes, kW, kH, RECT{8, 0, kW + 8, kH}), ref, kBlock, kLimit).bad_blocks,
            0);
  EXPECT_GT(Compare(Play(bytes, kW, kH, RECT{0, 0, kW, kH - 12}), ref, kBlock, kLimit).bad_blocks,
            0);
}

// ---- fill modes --------------------------------------------------------------

// An enhanced polygon record (32-bit points) of the rings given; one ring is
// a plain polygon, more are a poly-polygon.
Words PolygonRecord(const std::vector<std::vector<POINT>>& rings) {
  Words w{0, 0, 0, 0};
  std::uint32_t total = 0;
  for (const auto& r : rings) total += static_cast<std::uint32_t>(r.size());
  if (rings.size() > 1) {
    w.push_back(static_cast<std::uint32_t>(rings.size()));
    w.push_back(total);
    for (const auto& r : rings) w.push_back(static_cast<std::uint32_t>(r.size()));
  } else {
    w.push_back(total);
  }
  for (const auto& r : rings) {
    for (const POINT& p : r) {
      w.push_back(static_cast<std::uint32_t>(p.x));
      w.push_back(static_cast<std::uint32_t>(p.y));
    }
  }
  return Rec(rings.size() > 1 ? 8 : 3, w);
}

// The square (x0, y0)..(x0 + n, y0 + n), clockwise on the page, with
// `per_side` points along each side.
std::vector<POINT> Square(int x0, int y0, int n, int per_side = 1) {
  std::vector<POINT> pts;
  const POINT corners[4] = {{x0, y0}, {x0 + n, y0}, {x0 + n, y0 + n}, {x0, y0 + n}};
  for (int c = 0; c < 4; ++c) {
    const POINT a = corners[c], b = corners[(c + 1) % 4];
    for (int i = 0; i < per_side; ++i) {
      pts.push_back(POINT{a.x + (b.x - a.x) * i / per_side, a.y + (b.y - a.y) * i / per_side});
    }
  }
  return pts;
}

// Both fill modes and polygons of any size go through the drawing layer's
// one scan: a 10 x 10 square is columns and rows 10..19 whichever way it
// comes; two overlapping squares of one orientation differ by the rule.
TEST(FillMode, OneScanForBothRulesAndEverySize) {
  constexpr std::uint32_t kNullPen = 0x80000008;
  constexpr std::uint32_t kBlue = 0x0000FF;  // 0x00BBGGRR in the file: red
  struct Case {
    const char* name;
    std::vector<std::vector<POINT>> rings;
    int mode;
    int count;  // red pixels
  };
  const Case cases[] = {
      {"square, alternate", {Square(10, 10, 10)}, 1, 100},
      {"square, winding", {Square(10, 10, 10)}, 2, 100},
      {"square of 8000 points, alternate", {Square(10, 10, 10, 2000)}, 1, 100},
      {"square of 8000 points, winding", {Square(10, 10, 10, 2000)}, 2, 100},
      {"overlapping squares, alternate", {Square(10, 10, 10), Square(15, 15, 10)}, 1, 150},
      {"overlapping squares, winding", {Square(10, 10, 10), Square(15, 15, 10)}, 2, 175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image img =
        Play(Emf({Rec(37, {kNullPen}), Rec(39, {1, 0, kBlue, 0}), Rec(37, {1}),
                  Rec(19, {static_cast<std::uint32_t>(c.mode)}), PolygonRecord(c.rings)}),
             100, 100);
    int count = 0, left = 100, right = -1;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        if (img.At(x, y) != 0xFF0000u) continue;
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, c.rings.size() > 1 ? 24 : 19);
  }
}

// ---- shapes libwmf does not draw rightly: probes ---------------------------

struct Probe {
  int x, y;
  COLORREF color;
  const char* what;
};

class Curves : public testing::TestWithParam<const char*> {};

TEST_P(Curves, HaveTheirColoursWhereTheyShould) {
  int skipped = -1;
  const Image img = Play(ReadBytes(DataPath(GetParam())), kW, kH, RECT{0, 0, kW, kH}, &skipped);
  Dump(GetParam(), img);
  EXPECT_EQ(skipped, 0);
  const COLORREF white = RGB(255, 255, 255), green = RGB(0, 160, 0), yellow = RGB(255, 220, 0),
                 magenta = RGB(200, 0, 200), blue = RGB(0, 0, 255), red = RGB(255, 0, 0),
                 black = RGB(0, 0, 0);
  const Probe probes[] = {
      {50, 50, green, "ellipse centre"},
      {13, 13, white, "ellipse box corner"},
      {50, 10, black, "ellipse top"},
      {165, 35, yellow, "pie, upper right quarter"},
      {135, 35, white, "pie, upper left quarter"},
      {135, 65, white, "pie, lower left quarter"},
      {165, 65, white, "pie, lower right quarter"},
      {250, 35, magenta, "chord, upper half"},
      {250, 65, white, "chord, lower half"},
      {350, 90, blue, "arc, bottom"},
      {350, 10, white, "arc, no top"},
      {100, 150, red, "round rectangle centre"},
      {12, 112, white, "round rectangle, cut corner"},
      {100, 113, red, "round rectangle, top middle"},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(PixelToColor(img.At(p.x, p.y)), p.color) << GetParam() << ": " << p.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, Curves, testing::Values("curves.emf", "curves.wmf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(7);
                         });

// ---- text ------------------------------------------------------------------

// The box of the pixels near a colour, within a region.
RECT InkBox(const Image& img, COLORREF c, RECT region) {
  RECT box{region.right, region.bottom, region.left, region.top};
  const std::uint32_t want = ColorToPixel(c);
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) {
      const std::uint32_t p = img.At(x, y);
      int d = 0;
      for (int k = 0; k < 3; ++k)
        d = std::max(d, std::abs(int((p >> 8 * k) & 0xFF) - int((want >> 8 * k) & 0xFF)));
      if (d > 80) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

class Text : public testing::TestWithParam<const char*> {};

TEST_P(Text, LandsWhereTheReferencePutsIt) {
  const Image ours = Play(ReadBytes(DataPath(GetParam())), kW, kH);
  Dump(GetParam(), ours);
  const Image ref = ReadPng(DataPath("text_ref.png"));
  // Fonts differ between renderers: the boxes agree within a few pixels
  // at their start and within a sixth of their width at their end.
  for (COLORREF c : {RGB(0, 0, 255), RGB(255, 0, 0)}) {
    const RECT a = InkBox(ours, c, RECT{0, 0, kW, kH}), b = InkBox(ref, c, RECT{0, 0, kW, kH});
    ASSERT_LT(a.left, a.right) << "no text drawn in " << std::hex << c;
    EXPECT_NEAR(a.left, b.left, 4);
    EXPECT_NEAR(a.top, b.top, 6);
    EXPECT_NEAR(a.bottom, b.bottom, 6);
    EXPECT_NEAR(a.right, b.right, (b.right - b.left) / 6 + 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, Text, testing::Values("text.emf", "text.wmf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(5);
                         });

// ---- size, recognition, target ---------------------------------------------

TEST(Metafile, NaturalSizeInHundredthsOfAMillimetre) {
  const auto emf = ReadBytes(DataPath("shapes.emf"));
  const auto wmf = ReadBytes(DataPath("shapes.wmf"));
  auto e = picture::ParseMetafile(emf.data(), emf.size());
  auto w = picture::ParseMetafile(wmf.data(), wmf.size());
  ASSERT_TRUE(e && w);
  const SIZE se = picture::MetafileSize(*e), sw = picture::MetafileSize(*w);
  EXPECT_EQ(se.cx, 10000);  // the frame: 100 x 50 mm
  EXPECT_EQ(se.cy, 5000);
  EXPECT_EQ(sw.cx, 1411);  // 800 x 400 units at 1440 per inch
  EXPECT_EQ(sw.cy, 706);
}

TEST(Metafile, RecognisedByItsBytes) {
  const auto emf = ReadBytes(DataPath("shapes.emf"));
  const auto wmf = ReadBytes(DataPath("shapes.wmf"));
  const auto png = ReadBytes(DataPath("shapes_ref.png"));
  EXPECT_TRUE(picture::LooksLikeMetafile(emf.data(), emf.size()));
  EXPECT_TRUE(picture::LooksLikeMetafile(wmf.data(), wmf.size()));
  // Without its placeable header, a metafile is still one.
  EXPECT_TRUE(picture::LooksLikeMetafile(wmf.data() + 22, wmf.size() - 22));
  EXPECT_FALSE(picture::LooksLikeMetafile(png.data(), png.size()));
  EXPECT_FALSE(picture::LooksLikeMetafile(emf.data(), 60));  // the header cut short
  EXPECT_FALSE(picture::LooksLikeMetafile(nullptr, 0));
  EXPECT_EQ(picture::ParseMetafile(png.data(), png.size()), nullptr);
}

TEST(Metafile, StretchedIntoTheTargetAndNothingOutside) {
  for (const char* file : {"shapes.emf", "shapes.wmf"}) {
    const Image img = Play(ReadBytes(DataPath(file)), 200, 100, RECT{50, 20, 150, 70});
    // The red rectangle, (20, 20)-(180, 120) of 800 x 400 units.
    EXPECT_EQ(PixelToColor(img.At(62, 28)), RGB(255, 0, 0)) << file;
    EXPECT_EQ(PixelToColor(img.At(48, 28)), RGB(255, 255, 255)) << file;
    int outside = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        const bool in = x >= 50 && x < 150 && y >= 20 && y < 70;
        outside += !in && img.At(x, y) != 0xFFFFFF;
      }
    }
    EXPECT_EQ(outside, 0) << file;
  }
}

TEST(Metafile, WithoutPlaceableHeaderUsesItsWindow) {
  // The same records behind the standard header only: the window records
  // give the picture's extent, 800 x 400 units shown as 400 x 200 pixels.
  const auto wmf = ReadBytes(DataPath("shapes.wmf"));
  const std::vector<std::uint8_t> bare(wmf.begin() + 22, wmf.end());
  auto mf = picture::ParseMetafile(bare.data(), bare.size());
  ASSERT_TRUE(mf);
  EXPECT_EQ(picture::MetafileSize(*mf).cx, 21167);  // 800 units as pixels at 96 per inch
  const Image ref = ReadPng(DataPath("shapes_ref.png"));
  EXPECT_EQ(Compare(Play(bare, kW, kH), ref, kBlock, kLimit).bad_blocks, 0);
}

TEST(Metafile, WideTextBecomesTheCodePage) {
  // A, e acute, the euro sign, a CJK character and a lone surrogate half.
  const std::uint8_t utf16[] = {0x41, 0, 0xE9, 0, 0xAC, 0x20, 0x2D, 0x4E, 0x00, 0xD8};
  EXPECT_EQ(picture::detail::Utf16To1252(utf16, 5), "A\xE9\x80??");
}

TEST(Metafile, LeavesTheContextAsItFoundIt) {
  gditest::Page page(100, 60);
  HDC dc = page.dc();
  SetViewportOrgEx(dc, 7, 3, nullptr);
  HRGN clip = CreateRectRgn(0, 0, 90, 50);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  SetTextColor(dc, RGB(1, 2, 3));
  HGDIOBJ pen = dc->pen, brush = dc->brush, font = dc->font;
  const std::size_t fonts = font::LiveFonts();
  for (const char* file : {"text.emf", "text.wmf"}) {
    const auto bytes = ReadBytes(DataPath(file));
    auto mf = picture::ParseMetafile(bytes.data(), bytes.size());
    ASSERT_TRUE(mf);
    picture::PlayMetafile(*mf, dc, RECT{0, 0, 100, 60});
  }
  // The fonts the pictures' text was drawn with are freed.
  EXPECT_EQ(font::LiveFonts(), fonts);
  POINT org{};
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 7);
  EXPECT_EQ(org.y, 3);
  EXPECT_TRUE(dc->has_clip);
  EXPECT_EQ(dc->clip.right, 90);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(dc->pen, pen);
  EXPECT_EQ(dc->brush, brush);
  EXPECT_EQ(dc->font, font);
  // The page's clip held: nothing right of column 90.
  for (int y = 0; y < 60; ++y) {
    for (int x = 90; x < 100; ++x) EXPECT_EQ(page.At(x, y), 0xFFFFFFu);
  }
}

}  // namespace
