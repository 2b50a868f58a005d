// readimagefile through the public interface on the headless backend: the
// stretch into the rectangle, upright; the whole-window refresh only when
// the active page is shown; the page's clip; files that draw nothing; the
// memory failure's message; the dialog's cancel; no current window.
// Depends on the public and testing headers and GoogleTest.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

std::string data(const char* name) {
  return std::string(VEK_PICTURE_DATA "/") + name;
}

// A 2 x 2 picture: red, green on top; blue, white below.
const std::string kQuad = data("quad.png");

class ReadImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(kWidth, kHeight, "pictures", 0, 0, false, false);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }

  // Active page pixels as RGB values (red in the low byte).
  static unsigned rgb(int x, int y) {
    return static_cast<unsigned>(converttorgb(getpixel(x, y))) & 0xFFFFFF;
  }
  // Whether the active page is black everywhere (palette index 0).
  static bool page_untouched() {
    for (int y = 0; y < kHeight; y += 3) {
      for (int x = 0; x < kWidth; x += 3) {
        if (getpixel(x, y) != BLACK) return false;
      }
    }
    return true;
  }

  int window_ = -1;
};

constexpr unsigned kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST_F(ReadImageFile, StretchesIntoTheRectangleUpright) {
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  EXPECT_EQ(rgb(49, 24), kRed);
  EXPECT_EQ(rgb(50, 0), kGreen);
  EXPECT_EQ(rgb(99, 24), kGreen);
  EXPECT_EQ(rgb(0, 25), kBlue);
  EXPECT_EQ(rgb(99, 49), kWhite);
  // 100 x 50 exactly.
  EXPECT_EQ(getpixel(100, 0), BLACK);
  EXPECT_EQ(getpixel(0, 50), BLACK);
}

// The rectangle spans |right - left| + 1 by |bottom - top| + 1 from (left,
// top), whatever the order of the corners.
TEST_F(ReadImageFile, CornersGivenInReverseKeepTheTopLeftCorner) {
  readimagefile(kQuad.c_str(), 20, 10, 11, 7);  // 10 x 4 from (20, 10)
  EXPECT_EQ(rgb(20, 10), kRed);
  EXPECT_EQ(rgb(29, 13), kWhite);
  EXPECT_EQ(getpixel(30, 10), BLACK);
  EXPECT_EQ(getpixel(19, 10), BLACK);
}

TEST_F(ReadImageFile, DrawsInViewportCoordinatesUnderTheClip) {
  setviewport(100, 100, 149, 129, 1);
  readimagefile(kQuad.c_str(), -10, -10, 89, 39);  // 100 x 50 from (90, 90) on the page
  setviewport(0, 0, kWidth - 1, kHeight - 1, 0);
  EXPECT_EQ(getpixel(99, 100), BLACK);
  EXPECT_EQ(getpixel(100, 99), BLACK);
  EXPECT_EQ(rgb(100, 100), kRed);
  EXPECT_EQ(rgb(140, 100), kGreen);
  EXPECT_EQ(rgb(100, 128), kBlue);  // the lower half begins at row 115
  EXPECT_EQ(rgb(148, 128), kWhite);
  // The viewport's clip leaves out its right column and bottom row.
  EXPECT_EQ(getpixel(149, 100), BLACK);
  EXPECT_EQ(getpixel(100, 129), BLACK);
}

TEST_F(ReadImageFile, RefreshesTheWindowWhenTheActivePageIsShown) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  // Refreshing off is not consulted by this whole-window refresh.
  setrefreshingvek(false);
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::screen_pixel(window_, 0, 0), kRed);
  EXPECT_EQ(vektest::screen_pixel(window_, 99, 49), kWhite);
}

TEST_F(ReadImageFile, NoRefreshWhenTheActivePageIsHidden) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  const long paints = vektest::paint_count(window_);
  setactivepage(1);
  readimagefile(kQuad.c_str(), 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
  EXPECT_EQ(vektest::screen_pixel(window_, 0, 0), 0u);
}

// Metafiles go to the metafile player through the same picture service:
// the samples of the player's own tests draw something inside the
// rectangle and nothing outside it.
TEST_F(ReadImageFile, MetafilesArePlayedIntoTheRectangle) {
  for (const char* name : {"shapes.wmf", "shapes.emf"}) {
    cleardevice();
    readimagefile((std::string(VEK_METAFILE_DATA "/") + name).c_str(), 10, 10, 109, 89);
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; y += 2) {
      for (int x = 0; x < kWidth; x += 2) {
        const bool in = x >= 10 && x <= 109 && y >= 10 && y <= 89;
        (in ? inside : outside) += getpixel(x, y) != BLACK;
      }
    }
    EXPECT_GT(inside, 0) << name;
    EXPECT_EQ(outside, 0) << name;
  }
}

TEST_F(ReadImageFile, FilesThatDrawNothing) {
  char folder[] = "/tmp/vek-pictures-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string empty = std::string(folder) + "/empty.png";
  const std::string text = std::string(folder) + "/notes.jpg";  // not a JPEG whatever its name
  std::fclose(std::fopen(empty.c_str(), "wb"));
  FILE* f = std::fopen(text.c_str(), "wb");
  std::fputs("not a picture\n", f);
  std::fclose(f);
  const std::string fifo = std::string(folder) + "/pipe.gif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ::testing::internal::CaptureStderr();
  for (const std::string& name :
       {std::string(folder) + "/missing.bmp", std::string(folder), empty, text, fifo}) {
    readimagefile(name.c_str(), 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_TRUE(page_untouched()) << name;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  unlink(empty.c_str()), unlink(text.c_str()), unlink(fifo.c_str()), rmdir(folder);
}

TEST_F(ReadImageFile, AFileTooLargeToHoldSaysSo) {
  char name[] = "/tmp/vek-huge-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Sparse: takes no space on the disk.
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  ::testing::internal::CaptureStderr();
  readimagefile(name, 0, 0, 99, 49);
  const std::string said = ::testing::internal::GetCapturedStderr();
  unlink(name);
  EXPECT_NE(said.find("Insufficient memory to read image"), std::string::npos) << said;
  EXPECT_TRUE(page_untouched());
}

TEST_F(ReadImageFile, WithNoNameTheDialogsAnswerIsDrawn) {
  vektest::answer_dialog(kQuad.c_str());
  readimagefile(nullptr, 0, 0, 99, 49);
  EXPECT_EQ(rgb(0, 0), kRed);
  EXPECT_EQ(rgb(99, 49), kWhite);
  EXPECT_EQ(vektest::dialog_answers_waiting(), 0);
}

TEST_F(ReadImageFile, ACancelledDialogDrawsNothing) {
  vektest::cancel_dialog();
  readimagefile(nullptr, 0, 0, 99, 49);
  EXPECT_TRUE(page_untouched());
}

TEST_F(ReadImageFile, ADialogWithNoAnswerWaitingIsCancelled) {
  ASSERT_TRUE(vektest::wait_idle(window_));
  const long paints = vektest::paint_count(window_);
  ::testing::internal::CaptureStderr();
  readimagefile(nullptr, 0, 0, 99, 49);  // headless, with no answer waiting
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(page_untouched());
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(vektest::paint_count(window_), paints);
}

// ---- Bitmaps built here, byte by byte ---------------------------------------

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// A 40-byte information header.
void info_header(Bytes& b, int width, int height, int bits, std::uint32_t compression) {
  put32(b, 40), put32(b, width), put32(b, height), put16(b, 1), put16(b, bits);
  put32(b, compression);
  for (int i = 0; i < 5; ++i) put32(b, 0);
}
// A bitmap file around a packed DIB whose rows begin `rows_at` bytes in.
Bytes bitmap_file(const Bytes& dib, std::size_t rows_at) {
  Bytes b = {'B', 'M'};
  put32(b, static_cast<std::uint32_t>(14 + dib.size())), put32(b, 0);
  put32(b, static_cast<std::uint32_t>(14 + rows_at));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// One 16-bit pixel, 5-5-5, red = green = blue = 3 of 31.
constexpr unsigned kPixel16 = (3 << 10) | (3 << 5) | 3;

Bytes bmp16() {
  Bytes dib;
  info_header(dib, 1, 1, 16, 0);
  put16(dib, kPixel16), put16(dib, 0);
  return bitmap_file(dib, 40);
}

// An icon of one 1 x 1 entry: the colour row, then an AND mask of 0 (opaque).
Bytes ico16() {
  Bytes dib;
  info_header(dib, 1, 2, 16, 0);
  put16(dib, kPixel16), put16(dib, 0);
  put32(dib, 0);
  Bytes b;
  put16(b, 0), put16(b, 1), put16(b, 1);                   // icon, one entry
  b.push_back(1), b.push_back(1), b.push_back(0), b.push_back(0);  // 1 x 1
  put16(b, 1), put16(b, 16), put32(b, static_cast<std::uint32_t>(dib.size())), put32(b, 22);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// An enhanced metafile of one pixel whose only drawing is a StretchDIBits
// of the same 1 x 1 DIB.
Bytes emf16() {
  Bytes b;
  put32(b, 1), put32(b, 88);  // header record
  for (int i = 0; i < 8; ++i) put32(b, 0);                    // bounds, frame: empty
  put32(b, 0x464D4520), put32(b, 0x10000), put32(b, 0), put32(b, 3);  // " EMF", version, size, records
  put16(b, 0), put16(b, 0), put32(b, 0), put32(b, 0), put32(b, 0);
  put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0);       // device and millimetres
  Bytes dib;
  info_header(dib, 1, 1, 16, 0);
  const std::uint32_t off_bmi = 80, off_bits = off_bmi + 40, size = off_bits + 4;
  put32(b, 81), put32(b, size);                // EMR_STRETCHDIBITS
  for (int i = 0; i < 4; ++i) put32(b, 0);     // bounds
  put32(b, 0), put32(b, 0);                    // destination
  put32(b, 0), put32(b, 0), put32(b, 1), put32(b, 1);  // source rectangle
  put32(b, off_bmi), put32(b, 40), put32(b, off_bits), put32(b, 4);
  put32(b, 0), put32(b, 0x00CC0020), put32(b, 1), put32(b, 1);  // RGB colours, SRCCOPY, 1 x 1
  b.insert(b.end(), dib.begin(), dib.end());
  put16(b, kPixel16), put16(b, 0);
  put32(b, 14), put32(b, 20), put32(b, 0), put32(b, 0), put32(b, 20);  // EMR_EOF
  return b;
}

class BuiltFiles : public ReadImageFile {
 protected:
  void SetUp() override {
    ReadImageFile::SetUp();
    ASSERT_NE(mkdtemp(folder_), nullptr);
  }
  void TearDown() override {
    for (const std::string& name : written_) unlink(name.c_str());
    rmdir(folder_);
    ReadImageFile::TearDown();
  }
  // Writes `bytes` as `name` in the test's folder and draws it at (0, 0)
  // stretched to 10 x 10.
  void draw(const char* name, const Bytes& bytes) {
    const std::string path = std::string(folder_) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    written_.push_back(path);
    readimagefile(path.c_str(), 0, 0, 9, 9);
  }

 private:
  char folder_[32] = "/tmp/vek-built-XXXXXX";
  std::vector<std::string> written_;
};

// A bitmap file, an icon and a metafile's bitmap record give the same colour
// for the same 16-bit pixel: 5-bit 3 widens to 8-bit 24 (00011 repeated).
TEST_F(BuiltFiles, OneSixteenBitPixelIsTheSameFromEveryFormat) {
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {{"one.bmp", bmp16()}, {"one.ico", ico16()}, {"one.emf", emf16()}};
  for (const auto& file : files) {
    cleardevice();
    draw(file.name, file.bytes);
    EXPECT_EQ(static_cast<unsigned>(getpixel(5, 5)), 0x03181818u) << file.name;
    EXPECT_EQ(getpixel(10, 10), BLACK) << file.name;
  }
}

// OS/2 bitmaps: a 12-byte core header and 3-byte colour-table entries.
TEST_F(BuiltFiles, CoreHeaderBitmapsDraw) {
  Bytes dib;
  put32(dib, 12), put16(dib, 2), put16(dib, 1), put16(dib, 1), put16(dib, 8);
  const unsigned char table[][3] = {{0, 0, 0xFF}, {0xFF, 0, 0}};  // red, blue (stored b, g, r)
  for (const auto& e : table) dib.insert(dib.end(), e, e + 3);
  for (int i = 2; i < 256; ++i) dib.insert(dib.end(), {0, 0, 0});
  const std::size_t rows_at = dib.size();
  dib.insert(dib.end(), {0, 1, 0, 0});
  draw("core.bmp", bitmap_file(dib, rows_at));
  EXPECT_EQ(rgb(2, 5), kRed);
  EXPECT_EQ(rgb(7, 5), kBlue);
}

// A 32-bit bitmap whose header gives an alpha mask blends over the page:
// half-transparent white over black is grey; alpha 0 leaves the page.
TEST_F(BuiltFiles, ThirtyTwoBitBitmapsWithAlphaBlend) {
  for (const unsigned header : {40u, 108u}) {
    cleardevice();
    Bytes dib;
    put32(dib, header), put32(dib, 2), put32(dib, 1), put16(dib, 1), put16(dib, 32);
    put32(dib, header == 40 ? 6 : 3);  // masks with alpha after the header; or inside it
    for (int i = 0; i < 5; ++i) put32(dib, 0);
    put32(dib, 0xFF0000), put32(dib, 0xFF00), put32(dib, 0xFF), put32(dib, 0xFF000000u);
    while (dib.size() < header + (header == 40 ? 16u : 0u)) dib.push_back(0);
    const std::size_t rows_at = dib.size();
    put32(dib, 0x80FFFFFFu), put32(dib, 0x00FFFFFFu);
    draw(header == 40 ? "alpha40.bmp" : "alpha108.bmp", bitmap_file(dib, rows_at));
    EXPECT_EQ(rgb(2, 5), 0x808080u) << header;
    EXPECT_EQ(getpixel(7, 5), BLACK) << header;
  }
}

TEST(ReadImageFileDeathTest, NoCurrentWindowEndsTheProgram) {
  EXPECT_EXIT(readimagefile(kQuad.c_str(), 0, 0, 99, 49), ::testing::ExitedWithCode(0),
              "no current window");
}

}  // namespace
