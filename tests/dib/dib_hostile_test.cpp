// Hostile files: crafted headers, counts that wrap, short tables and rows,
// run-length codes that run past the row or the picture. Each gives null or
// a clean picture, never a read or write outside a block (the sanitizer
// builds run these too).
#include "dib_helpers.h"

namespace dibtest {
namespace {

// A small valid file: 5 x 3 pixels at `bits` (1, 4, 8: with a full table).
std::vector<std::uint8_t> valid_file(int bits) {
  const std::uint32_t colors = bits <= 8 ? 1u << bits : 0;
  const std::uint32_t stride = (5 * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> f(14 + 40 + 4 * colors + stride * 3, 0);
  BITMAPFILEHEADER fh{0x4D42, static_cast<std::uint32_t>(f.size()), 0, 0, 14 + 40 + 4 * colors};
  BITMAPINFOHEADER h{40, 5, 3, 1, static_cast<std::uint16_t>(bits), BI_RGB, stride * 3, 0, 0, 0, 0};
  std::memcpy(f.data(), &fh, 14);
  std::memcpy(f.data() + 14, &h, 40);
  for (std::size_t i = 14 + 40; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 37);
  return f;
}

// An 8-bit run-length coded file of 4 x 3 pixels with the given codes.
std::vector<std::uint8_t> coded_file(const std::vector<std::uint8_t>& codes, std::uint32_t size) {
  std::vector<std::uint8_t> f(14 + 40 + 1024, 0);
  BITMAPFILEHEADER fh{0x4D42, 0, 0, 0, 14 + 40 + 1024};
  BITMAPINFOHEADER h{40, 4, 3, 1, 8, BI_RLE8, size, 0, 0, 0, 0};
  std::memcpy(f.data(), &fh, 14);
  std::memcpy(f.data() + 14, &h, 40);
  for (int i = 0; i < 256; ++i) f[54 + 4 * i] = static_cast<std::uint8_t>(i);  // blue = index
  f.insert(f.end(), codes.begin(), codes.end());
  return f;
}

void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  std::memcpy(f.data() + at, &v, 4);
}
void put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
  std::memcpy(f.data() + at, &v, 2);
}

// Reads the bytes as a file; a DIB that comes out must turn into a bitmap
// and back without trouble.
HANDLE load(const Folder& folder, const std::vector<std::uint8_t>& bytes) {
  write_file(folder.file("x.bmp"), bytes);
  HANDLE dib = LoadDIB(folder.file("x.bmp").c_str());
  if (dib != nullptr) {
    Bitmap bitmap(DIBToBitmap(dib, nullptr));
    EXPECT_NE(bitmap.handle, nullptr);
    Dib back(BitmapToDIB(bitmap.handle, nullptr));
    EXPECT_TRUE(back);
  }
  return dib;
}

constexpr std::size_t kSize = 14, kWidth = 18, kHeight = 22, kBits = 28, kCompression = 30,
                      kSizeImage = 34, kClrUsed = 46, kOffBits = 10;

TEST(DibHostile, CraftedHeadersGiveNull) {
  struct Case {
    const char* what;
    int bits;
    std::size_t at;
    int width;  // 2 or 4 bytes
    std::uint32_t value;
  } cases[] = {
      {"header size 0", 8, kSize, 4, 0},
      {"header size 12 (core)", 8, kSize, 4, 12},
      {"header size 39", 8, kSize, 4, 39},
      {"header size 41", 8, kSize, 4, 41},
      {"header size 64", 8, kSize, 4, 64},
      {"header size 0xFFFFFFFF", 8, kSize, 4, 0xFFFFFFFFu},
      {"width 0", 24, kWidth, 4, 0},
      {"negative width", 24, kWidth, 4, static_cast<std::uint32_t>(-5)},
      {"width 65536", 24, kWidth, 4, 65536},
      {"width 2^31-1", 24, kWidth, 4, 0x7FFFFFFF},
      {"height 0", 24, kHeight, 4, 0},
      {"height -2^31", 24, kHeight, 4, 0x80000000u},
      {"height 65536", 24, kHeight, 4, 65536},
      {"height -65536", 24, kHeight, 4, static_cast<std::uint32_t>(-65536)},
      {"bit count 0", 24, kBits, 2, 0},
      {"bit count 2", 24, kBits, 2, 2},
      {"bit count 33", 24, kBits, 2, 33},
      {"bit count 0xFFFF", 24, kBits, 2, 0xFFFF},
      {"compression 4 (JPEG)", 24, kCompression, 4, 4},
      {"compression 5 (PNG)", 24, kCompression, 4, 5},
      {"compression 0xFFFFFFFF", 24, kCompression, 4, 0xFFFFFFFFu},
      {"run-length 8 at 4 bits", 4, kCompression, 4, BI_RLE8},
      {"run-length 4 at 8 bits", 8, kCompression, 4, BI_RLE4},
      {"colour masks at 8 bits", 8, kCompression, 4, BI_BITFIELDS},
      {"257 colours at 8 bits", 8, kClrUsed, 4, 257},
      {"17 colours at 4 bits", 4, kClrUsed, 4, 17},
      {"3 colours at 1 bit", 1, kClrUsed, 4, 3},
      {"2^30+1 colours (x4 wraps)", 8, kClrUsed, 4, 0x40000001u},
      {"0xFFFFFFFF colours", 24, kClrUsed, 4, 0xFFFFFFFFu},
      {"257 colours at 24 bits", 24, kClrUsed, 4, 257},
      {"pixel size one byte short", 24, kSizeImage, 4, 3 * 16 - 1},
      {"pixel size one byte long", 24, kSizeImage, 4, 3 * 16 + 1},
      {"pixel size 0xFFFFFFFF", 24, kSizeImage, 4, 0xFFFFFFFFu},
      {"rows past the end of the file", 24, kOffBits, 4, 60},
      {"rows at 0xFFFFFFFF", 24, kOffBits, 4, 0xFFFFFFFFu},
  };
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> f = valid_file(c.bits);
    if (c.width == 2) {
      put16(f, c.at, static_cast<std::uint16_t>(c.value));
    } else {
      put32(f, c.at, c.value);
    }
    EXPECT_EQ(load(folder, f), nullptr);
  }
}

TEST(DibHostile, LargePicturesAreRefusedBeforeAnythingIsAllocated) {
  // 20000 x 20000 at 32 bits would be 1.6 GB: beyond the limit of 2^28
  // pixels, refused from the header alone.
  Folder folder;
  std::vector<std::uint8_t> f = valid_file(24);
  put32(f, kWidth, 20000);
  put32(f, kHeight, 20000);
  put16(f, kBits, 32);
  put32(f, kSizeImage, 0);
  EXPECT_EQ(load(folder, f), nullptr);
  // Within the limit but with the rows missing: null too, after reading
  // the headers only.
  put32(f, kWidth, 16000);
  put32(f, kHeight, 16000);
  EXPECT_EQ(load(folder, f), nullptr);
}

TEST(DibHostile, ShortFilesGiveNull) {
  Folder folder;
  for (int bits : {1, 4, 8, 24}) {
    const std::vector<std::uint8_t> f = valid_file(bits);
    const std::size_t table_end = 14 + 40 + (bits <= 8 ? 4u << bits : 0);
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{14},
          std::size_t{30}, std::size_t{53}, table_end - 1, table_end, f.size() - 1}) {
      if (keep >= f.size()) continue;
      SCOPED_TRACE(::testing::Message() << bits << " bits, " << keep << " bytes");
      EXPECT_EQ(load(folder, std::vector<std::uint8_t>(f.begin(), f.begin() + keep)), nullptr);
    }
    SCOPED_TRACE(::testing::Message() << bits << " bits, whole");
    Dib whole(load(folder, f));
    EXPECT_TRUE(whole);
  }
}

TEST(DibHostile, RunLengthCodesThatRunPastGiveCleanPictures) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> codes;
    bool readable;
  } cases[] = {
      {"run past the row", {255, 7, 0, 0, 0, 1}, true},
      {"runs past the picture", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 0, 4, 5, 0, 1}, true},
      {"delta past the picture", {0, 2, 200, 200, 4, 9, 0, 1}, true},
      {"delta past the row", {0, 2, 3, 0, 9, 9, 0, 0, 0, 1}, true},
      {"literal past the row", {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}, true},
      {"literal past the data", {0, 200, 1, 2}, true},
      {"no end of picture", {2, 5, 2, 6}, true},
      {"odd data", {3}, true},
      {"only an end of line", {0, 0}, true},
  };
  Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dib dib(load(folder, coded_file(c.codes, static_cast<std::uint32_t>(c.codes.size()))));
    EXPECT_EQ(dib.handle != nullptr, c.readable);
  }
  // The row runs on only as far as the row: 4 pixels of index 7, rest index 0.
  Dib dib(load(folder, coded_file({255, 7, 0, 0, 0, 1}, 6)));
  ASSERT_TRUE(dib);
  Bitmap bitmap(DIBToBitmap(dib.handle, nullptr));
  const Pixels px = bitmap_pixels(bitmap.handle);
  EXPECT_EQ(px, (Pixels{0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7}));
  // Sizes the codes cannot fill: no size, a size beyond the file, a size
  // beyond any coding of the picture.
  EXPECT_EQ(load(folder, coded_file({2, 5, 0, 1}, 0)), nullptr);
  EXPECT_EQ(load(folder, coded_file({2, 5, 0, 1}, 5)), nullptr);
  EXPECT_EQ(load(folder, coded_file({2, 5, 0, 1}, 0xFFFFFFFFu)), nullptr);
  std::vector<std::uint8_t> topdown = coded_file({2, 5, 0, 1}, 4);
  put32(topdown, kHeight, static_cast<std::uint32_t>(-3));
  EXPECT_EQ(load(folder, topdown), nullptr);  // coded rows run bottom-up only
}

TEST(DibHostile, MasksAndOffsets) {
  Folder folder;
  // 16 bits with masks after the header: broken runs are refused, empty
  // masks give black.
  std::vector<std::uint8_t> f = valid_file(24);
  put16(f, kBits, 16);
  put32(f, kCompression, BI_BITFIELDS);
  put32(f, kSizeImage, 0);
  const std::uint32_t masks[3] = {0xF00F, 0x00F0, 0x0000};
  f.insert(f.begin() + 54, reinterpret_cast<const std::uint8_t*>(masks),
           reinterpret_cast<const std::uint8_t*>(masks) + 12);
  put32(f, kOffBits, 0);
  EXPECT_EQ(load(folder, f), nullptr);
  put32(f, 54, 0x7C00);
  Dib ok(load(folder, f));
  EXPECT_TRUE(ok);
  // Rows that start inside the headers are read from there.
  std::vector<std::uint8_t> g = valid_file(24);
  put32(g, kOffBits, 14);
  Dib early(load(folder, g));
  EXPECT_TRUE(early);
}

// DIBs made in memory by a program, whose header claims more than the
// block holds: DIBToBitmap reads nothing beyond the block.
TEST(DibHostile, DibsLargerThanTheirBlockGiveNull) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> header;
    bool readable;
  } cases[] = {
      {"rows beyond the block", {40, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 1, 0, 24, 0}, false},
      {"table beyond the block", {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0}, false},
      {"header size 0", {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, false},
      {"header size 0xFFFFFFFF", {255, 255, 255, 255, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, false},
      {"a fitting 1-bit picture", {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(52, 0);
    std::copy(c.header.begin(), c.header.end(), bytes.begin());
    Dib dib(dib_of_bytes(bytes));
    Bitmap bitmap(DIBToBitmap(dib.handle, nullptr));
    EXPECT_EQ(bitmap.handle != nullptr, c.readable);
  }
}

}  // namespace
}  // namespace dibtest
