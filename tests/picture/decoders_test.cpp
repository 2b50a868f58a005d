// Pictures written by other programs (ImageMagick, cjpeg, our icon writer),
// drawn at their natural size and compared with those programs' own
// decodings; reduced-scale JPEG decoding against djpeg's; the rendering
// rules (crisp enlarging, averaged shrinking, alpha, clip, mirroring).
// Depends on the picture service, its decoders and GoogleTest.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture/decoders.h"
#include "platform/picture/encode/gif_write.h"
#include "platform/picture/render.h"
#include "tests/picture/picture_fixture.h"

namespace pictest {
namespace {

using platform::picture::LoadPictureFromBytes;

constexpr std::uint32_t kBackground = 0x3C5AC8;

struct Case {
  const char* file;
  const char* reference;  // .rgba of the same size
  int width, height;
  int tolerance;  // largest channel difference allowed
};

// Lossless formats must match exactly; JPEG decoders may differ in their
// last bit of rounding.
const Case kCases[] = {
    {"png_gray1.png", "png_gray1", 17, 11, 0},
    {"png_gray2.png", "png_gray2", 17, 11, 0},
    {"png_gray4.png", "png_gray4", 17, 11, 0},
    {"png_gray8.png", "png_gray8", 17, 11, 0},
    {"png_gray16.png", "png_gray16", 17, 11, 0},
    {"png_graya8.png", "png_graya8", 17, 11, 0},
    {"png_rgb8.png", "png_rgb8", 17, 11, 0},
    {"png_rgb16.png", "png_rgb16", 17, 11, 0},
    {"png_rgba8.png", "png_rgba8", 17, 11, 0},
    {"png_rgba16.png", "png_rgba16", 17, 11, 0},
    {"png_pal1.png", "png_pal1", 17, 11, 0},
    {"png_pal2.png", "png_pal2", 17, 11, 0},
    {"png_pal4.png", "png_pal4", 17, 11, 0},
    {"png_pal8.png", "png_pal8", 17, 11, 0},
    {"png_pal_trns.png", "png_pal_trns", 17, 11, 0},
    {"png_rgb_trns.png", "png_rgb_trns", 17, 11, 0},
    {"png_interlaced.png", "png_interlaced", 17, 11, 0},
    {"gif_plain.gif", "gif_plain", 17, 11, 0},
    {"gif_interlaced.gif", "gif_interlaced", 17, 11, 0},
    {"gif_transparent.gif", "gif_transparent", 17, 11, 0},
    {"jpeg_baseline.jpg", "jpeg_baseline", 17, 11, 2},
    {"jpeg_progressive.jpg", "jpeg_progressive", 17, 11, 2},
    {"jpeg_gray.jpg", "jpeg_gray", 17, 11, 2},
    {"jpeg_cmyk.jpg", "jpeg_cmyk", 17, 11, 2},
    {"jpeg_orient2.jpg", "jpeg_orient2", 17, 11, 2},
    {"jpeg_orient3.jpg", "jpeg_orient3", 17, 11, 2},
    {"jpeg_orient4.jpg", "jpeg_orient4", 17, 11, 2},
    {"jpeg_orient5.jpg", "jpeg_orient5", 11, 17, 2},
    {"jpeg_orient6.jpg", "jpeg_orient6", 11, 17, 2},
    {"jpeg_orient7.jpg", "jpeg_orient7", 11, 17, 2},
    {"jpeg_orient8.jpg", "jpeg_orient8", 11, 17, 2},
    {"bmp_1.bmp", "bmp_1", 17, 11, 0},
    {"bmp_4.bmp", "bmp_4", 17, 11, 0},
    {"bmp_8.bmp", "bmp_8", 17, 11, 0},
    {"bmp_rle8.bmp", "bmp_rle8", 17, 11, 0},
    {"bmp_16.bmp", "bmp_16", 17, 11, 0},
    {"bmp_24.bmp", "bmp_24", 17, 11, 0},
    {"bmp_32a.bmp", "bmp_32a", 17, 11, 0},
    {"ico_bits1.ico", "ico_bits1", 17, 11, 0},
    {"ico_bits4.ico", "ico_bits4", 17, 11, 0},
    {"ico_bits8.ico", "ico_bits8", 17, 11, 0},
    {"ico_bits24.ico", "ico_bits24", 17, 11, 0},
    {"ico_png.ico", "ico_png", 17, 11, 0},
    {"cur_bits8.cur", "cur_bits8", 17, 11, 0},
    {"ico_multi.ico", "ico_multi_16", 16, 16, 0},
    {"ico_multi.ico", "ico_multi_32", 32, 32, 0},
    {"ico_multi.ico", "ico_multi_48", 48, 48, 0},
    // Decoded at 1/2, 1/4 and 1/8 scale: as djpeg -scale decodes them.
    {"jpeg_64x48.jpg", "jpeg_64x48_1_2", 32, 24, 2},
    {"jpeg_64x48.jpg", "jpeg_64x48_1_4", 16, 12, 2},
    {"jpeg_64x48.jpg", "jpeg_64x48_1_8", 8, 6, 2},
};

class OtherPrograms : public ::testing::TestWithParam<Case> {};

TEST_P(OtherPrograms, DrawnAsTheirOwnDecoderShowsThem) {
  const Case& c = GetParam();
  const std::vector<std::uint8_t> bytes = read_file(data_path(c.file));
  ASSERT_FALSE(bytes.empty()) << c.file;
  const auto picture = LoadPictureFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(picture, nullptr) << c.file;
  Surface s(c.width + 4, c.height + 4, kBackground);
  render(*picture, s, 2, 2, c.width, c.height);
  const std::vector<std::uint8_t> reference =
      read_file(data_path(std::string(c.reference) + ".rgba"));
  EXPECT_LE(max_difference(s, 2, 2, c.width, c.height, reference, kBackground), c.tolerance)
      << c.file;
  // Nothing outside the rectangle.
  for (int x = 0; x < s.width(); ++x) {
    EXPECT_EQ(s.at(x, 1), kBackground);
    EXPECT_EQ(s.at(x, s.height() - 2), kBackground);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, OtherPrograms, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.reference;
  for (char& ch : name) ch = std::isalnum(ch) ? ch : '_';
  return name;
});

TEST(PictureSize, NaturalSizeInHundredthsOfAMillimetre) {
  const std::vector<std::uint8_t> bytes = read_file(data_path("jpeg_orient6.jpg"));
  const auto picture = LoadPictureFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(picture, nullptr);
  platform::LONG w = 0, h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  // 11 x 17 pixels upright, at 96 pixels to the inch.
  EXPECT_EQ(w, (11 * 2540 + 48) / 96);
  EXPECT_EQ(h, (17 * 2540 + 48) / 96);
}

TEST(JpegScale, ReducedOnlyWhenTheTargetIsHalfTheSizeOrLess) {
  const std::vector<std::uint8_t> bytes = read_file(data_path("jpeg_64x48.jpg"));
  struct {
    int tw, th, width;
  } cases[] = {{0, 0, 64},   {64, 48, 64}, {33, 24, 64}, {32, 24, 32}, {32, 25, 64},
               {17, 12, 32}, {16, 12, 16}, {9, 6, 16},   {8, 6, 8},    {1, 1, 8}};
  for (const auto& c : cases) {
    const auto image = platform::picture::DecodeJpeg(bytes.data(), bytes.size(), c.tw, c.th);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, c.width) << c.tw << "x" << c.th;
  }
}

TEST(IconChoice, TheEntryClosestToTheTargetSize) {
  const std::vector<std::uint8_t> bytes = read_file(data_path("ico_multi.ico"));
  const auto entries = platform::picture::ReadIconDirectory(bytes.data(), bytes.size());
  ASSERT_EQ(entries.size(), 3u);  // 48, 32, 16
  struct {
    int target, size;
  } cases[] = {{1, 16}, {20, 16}, {24, 32}, {30, 32}, {41, 48}, {1000, 48}};
  for (const auto& c : cases) {
    EXPECT_EQ(entries[platform::picture::ChooseIconEntry(entries, c.target, c.target)].width,
              c.size)
        << c.target;
  }
}

// ---- Rendering rules on made-up images ------------------------------------

platform::picture::Image image(int w, int h, std::vector<std::uint32_t> pixels, bool alpha) {
  platform::picture::Image im;
  im.width = w, im.height = h, im.alpha = alpha;
  im.pixels.assign(pixels.begin(), pixels.end());
  return im;
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF;

TEST(Render, EnlargingMakesEachPixelABlock) {
  const auto im = image(2, 2, {kRed, kGreen, kBlue, kWhite}, false);
  Surface s(110, 60, 0);
  platform::picture::DrawImage(s.dc(), im, {0, 0, 2, 2}, 0, 0, 100, 50);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      const std::uint32_t want = (y < 25 ? (x < 50 ? kRed : kGreen) : (x < 50 ? kBlue : kWhite));
      ASSERT_EQ(s.at(x, y), want & 0xFFFFFF) << x << "," << y;
    }
  }
  EXPECT_EQ(s.at(100, 0), 0u);
  EXPECT_EQ(s.at(0, 50), 0u);
}

TEST(Render, ShrinkingAverages) {
  const auto im = image(2, 2, {kRed, kGreen, kBlue, kWhite}, false);
  Surface s(1, 1, 0);
  platform::picture::DrawImage(s.dc(), im, {0, 0, 2, 2}, 0, 0, 1, 1);
  // (255 + 0 + 0 + 255) / 4 in each channel, rounded.
  EXPECT_EQ(s.at(0, 0), 0x808080u);
  // A row of four halved, taken right to left.
  const auto row = image(4, 1, {kRed, kGreen, kBlue, kWhite}, false);
  Surface m(2, 1, 0);
  platform::picture::DrawImage(m.dc(), row, {4, 0, 0, 1}, 0, 0, 2, 1);
  EXPECT_EQ(m.at(0, 0), 0x8080FFu);  // blue and white
  EXPECT_EQ(m.at(1, 0), 0x808000u);  // green and red
}

// Every way of summing (two channels a word, 32-bit sums, 64-bit sums)
// gives the same average: a checkerboard with a red column shrunk to one
// pixel, at sizes that take each.
TEST(Render, ShrinkingAveragesAtAnyRatio) {
  for (int side : {2, 16, 40, 200}) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        pixels[static_cast<std::size_t>(y) * side + x] = x == 0        ? kRed
                                                         : (x + y) % 2 ? kWhite
                                                                       : 0xFF000000;
      }
    }
    const auto im = image(side, side, pixels, false);
    Surface s(1, 1, 0);
    platform::picture::DrawImage(s.dc(), im, {0, 0, side, side}, 0, 0, 1, 1);
    // Red: the red column and the white half of the rest; green and blue:
    // the white half of the rest only.
    const std::uint64_t n = std::uint64_t(side) * side, whites = (n - side) / 2;
    const std::uint64_t red = ((side + whites) * 255 * 2 + n) / (2 * n);
    const std::uint64_t other = (whites * 255 * 2 + n) / (2 * n);
    EXPECT_EQ(s.at(0, 0), (red << 16) | (other << 8) | other) << side;
  }
}

// Shrinking by whole factors averages exact blocks: each target pixel is
// the rounded mean of its block, whichever way the sums are taken (down
// the rows first, a pass per source row, one word for two channels).
TEST(Render, ShrinkingByWholeFactorsAveragesBlocks) {
  constexpr int kW = 48, kH = 36;
  std::vector<std::uint32_t> pixels(kW * kH);
  std::uint32_t seed = 12345;
  for (std::uint32_t& p : pixels) p = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
  const auto im = image(kW, kH, pixels, false);
  const int blocks[][2] = {{3, 3}, {2, 4}, {1, 6}, {8, 1}, {16, 12}, {48, 36}};
  for (const auto& b : blocks) {
    const int tw = kW / b[0], th = kH / b[1];
    Surface s(tw, th, 0);
    platform::picture::DrawImage(s.dc(), im, {0, 0, kW, kH}, 0, 0, tw, th);
    for (int ty = 0; ty < th; ++ty) {
      for (int tx = 0; tx < tw; ++tx) {
        const unsigned n = b[0] * b[1];
        unsigned sum[3] = {0, 0, 0};
        for (int y = ty * b[1]; y < (ty + 1) * b[1]; ++y) {
          for (int x = tx * b[0]; x < (tx + 1) * b[0]; ++x) {
            for (int k = 0; k < 3; ++k) sum[k] += (pixels[y * kW + x] >> (8 * k)) & 0xFF;
          }
        }
        std::uint32_t want = 0;
        for (int k = 0; k < 3; ++k) want |= ((2 * sum[k] + n) / (2 * n)) << (8 * k);
        ASSERT_EQ(s.at(tx, ty), want) << b[0] << "x" << b[1] << " at " << tx << "," << ty;
      }
    }
  }
}

TEST(Render, TransparencyBlendsOverThePage) {
  // Half-transparent red, and a transparent pixel whose colour must not leak
  // into the average of a shrink.
  const auto im = image(2, 1, {0x80FF0000, 0x0000FF00}, true);
  Surface s(3, 1, 0x0000FF);
  platform::picture::DrawImage(s.dc(), im, {0, 0, 2, 1}, 0, 0, 2, 1);
  EXPECT_EQ(s.at(0, 0), 0x80007Fu);
  EXPECT_EQ(s.at(1, 0), 0x0000FFu);
  platform::picture::DrawImage(s.dc(), im, {0, 0, 2, 1}, 2, 0, 1, 1);
  // Average alpha 64 of pure red: no green from the transparent pixel.
  EXPECT_EQ(s.at(2, 0), 0x4000BFu);
}

TEST(Render, ClipOriginAndMirroring) {
  const auto im = image(2, 1, {kRed, kBlue}, false);
  Surface s(10, 4, 0);
  platform::SetViewportOrgEx(s.dc(), 3, 1, nullptr);
  const platform::HRGN clip = platform::CreateRectRgn(4, 0, 10, 4);
  platform::SelectClipRgn(s.dc(), clip);
  platform::DeleteObject(clip);
  // Logical (0, 0) is device (3, 1); column 3 is outside the clip.
  platform::picture::DrawImage(s.dc(), im, {2, 0, 0, 1}, 0, 0, 4, 1);  // mirrored
  EXPECT_EQ(s.at(3, 1), 0u);
  EXPECT_EQ(s.at(4, 1), kBlue & 0xFFFFFF);
  EXPECT_EQ(s.at(5, 1), kRed & 0xFFFFFF);
  EXPECT_EQ(s.at(6, 1), kRed & 0xFFFFFF);
  EXPECT_EQ(s.at(7, 1), 0u);
  EXPECT_EQ(s.at(4, 0), 0u);
}

TEST(Render, HugeTargetsCostOnlyWhatIsVisible) {
  const auto im = image(2, 2, {kRed, kGreen, kBlue, kWhite}, false);
  Surface s(8, 8, 0);
  const std::int64_t huge = std::int64_t{1} << 32;
  platform::picture::DrawImage(s.dc(), im, {0, 0, 2, 2}, -huge / 2, -huge / 2, huge, huge);
  // The page lies just below and right of the centre: the white quarter.
  EXPECT_EQ(s.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(s.at(7, 7), 0xFFFFFFu);
}

// ---- GIF colours ------------------------------------------------------------

// Rows of colour indices become pixels 64 at a time where the processor
// can, one at a time elsewhere: a row of 64 * 3 + 11 pixels using every
// index of a 256-colour palette, with and without a transparent index,
// comes out as the palette says in both parts of the row.
TEST(GifColours, EveryIndexOfAWideRowAsThePaletteSays) {
  constexpr int kWide = 64 * 3 + 11, kTall = 3;
  std::mt19937 random(256);
  std::vector<std::uint32_t> palette(256);
  for (std::uint32_t& c : palette) c = random() & 0xFFFFFF;
  platform::encode::IndexedPixels image;
  for (int y = 0; y < kTall; ++y) {
    for (int x = 0; x < kWide; ++x) image.indices.push_back((x * 37 + y * 101) & 0xFF);
  }
  std::vector<std::uint8_t> plain;
  platform::encode::GifWriter writer([&](const void* data, std::size_t size) {
    plain.insert(plain.end(), static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + size);
    return true;
  });
  ASSERT_TRUE(writer.Start(kWide, kTall, false, &palette));
  ASSERT_TRUE(writer.AddIndexed(image, 0, 0, kWide, kTall, 0, false));
  ASSERT_TRUE(writer.Finish());
  // The graphics control block (21 F9 04, flags, delay, index) made to
  // name a transparent index.
  constexpr int kTransparent = 200;
  const std::uint8_t control[] = {0x21, 0xF9, 0x04};
  std::vector<std::uint8_t> transparent = plain;
  const auto at =
      std::search(transparent.begin(), transparent.end(), std::begin(control), std::end(control));
  ASSERT_NE(at, transparent.end());
  at[3] |= 1;
  at[6] = kTransparent;
  for (const auto& [bytes, hole] : {std::pair{&plain, -1}, std::pair{&transparent, kTransparent}}) {
    SCOPED_TRACE(hole < 0 ? "opaque" : "with a transparent index");
    const auto picture = platform::picture::DecodeGif(bytes->data(), bytes->size());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, kWide);
    for (int y = 0; y < kTall; ++y) {
      for (int x = 0; x < kWide; ++x) {
        const int index = image.indices[static_cast<std::size_t>(y) * kWide + x];
        const std::uint32_t want = index == hole ? 0 : 0xFF000000u | palette[index];
        ASSERT_EQ(picture->row(y)[x], want) << "pixel " << x << ", row " << y;
      }
    }
  }
}

// ---- Drawing a file's rows as they are decoded -----------------------------

using RowReader = std::unique_ptr<platform::picture::PictureRows> (*)(const std::uint8_t*,
                                                                      std::size_t);
struct RowFile {
  const char* file;
  RowReader read;
};
const RowFile kRowFiles[] = {
    {"png_rgb8.png", platform::picture::ReadPngRows},
    {"png_rgba8.png", platform::picture::ReadPngRows},
    {"png_interlaced.png", platform::picture::ReadPngRows},
    {"gif_plain.gif", platform::picture::ReadGifRows},
    {"gif_transparent.gif", platform::picture::ReadGifRows},
    {"bmp_24.bmp", platform::picture::ReadBmpRows},
    {"bmp_32a.bmp", platform::picture::ReadBmpRows},
    {"bmp_rle8.bmp", platform::picture::ReadBmpRows},
};

// The largest channel difference between two surfaces of one size.
int surface_difference(const Surface& a, const Surface& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a.at(x, y) >> shift) & 0xFF) -
                      static_cast<int>((b.at(x, y) >> shift) & 0xFF);
        worst = std::max(worst, std::abs(d));
      }
    }
  }
  return worst;
}

// Draws `bytes` both ways, straight from the rows and from the rows
// collected into a picture first, at every geometry that reads the rows in
// a different order or number; the largest difference found. Rows from the
// bottom up (mirrored), partly (clipped, a part of the picture), each many
// times (enlarged) or many at once (shrunk).
int rows_against_whole(const std::vector<std::uint8_t>& bytes, RowReader read) {
  using platform::picture::SourceRect;
  std::optional<platform::picture::Image> whole;
  if (auto rows = read(bytes.data(), bytes.size())) whole = platform::picture::Collect(rows.get());
  if (!whole) return 0;
  const std::int64_t w = whole->width, h = whole->height;
  const SourceRect sources[] = {{0, 0, w, h}, {0, h, w, 0}, {w, h, 1, 2}, {1, 2, w, h - 1}};
  const std::int64_t sizes[][2] = {{w, h}, {3 * w, 2 * h}, {w / 3 + 1, h / 2 + 1}, {w, 1}};
  int worst = 0;
  for (const SourceRect& source : sources) {
    for (const auto& size : sizes) {
      Surface a(40, 30, kBackground), b(40, 30, kBackground);
      for (const Surface* s : {&a, &b}) platform::SetViewportOrgEx(s->dc(), -2, -1, nullptr);
      auto rows = read(bytes.data(), bytes.size());
      platform::picture::DrawRows(a.dc(), *rows, source, 0, 0, size[0], size[1]);
      platform::picture::DrawImage(b.dc(), *whole, source, 0, 0, size[0], size[1]);
      worst = std::max(worst, surface_difference(a, b));
    }
  }
  return worst;
}

TEST(RowsAsDecoded, DrawAsTheWholePicture) {
  for (const RowFile& f : kRowFiles) {
    const std::vector<std::uint8_t> bytes = read_file(data_path(f.file));
    ASSERT_NE(f.read(bytes.data(), bytes.size()), nullptr) << f.file;
    EXPECT_EQ(rows_against_whole(bytes, f.read), 0) << f.file;
  }
}

// A file cut short draws the rows it has and leaves the rest of the page
// as it was. Drawn as it is decoded, the break is found only when it is
// reached, so the rows above it are averaged as opaque ones: at most one
// step of rounding from the picture decoded whole, which knows from the
// start that it has transparent rows.
TEST(RowsAsDecoded, AFileCutShortDrawsTheRowsItHas) {
  for (const RowFile& f : kRowFiles) {
    const std::vector<std::uint8_t> whole = read_file(data_path(f.file));
    for (std::size_t n = whole.size() / 3; n < whole.size(); n += 7) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
      EXPECT_LE(rows_against_whole(cut, f.read), 1) << f.file << " cut at " << n;
    }
  }
}

}  // namespace
}  // namespace pictest
