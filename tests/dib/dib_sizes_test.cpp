// Sizes and measures of packed DIBs: CreateDIB's bit counts and block sizes
// (and sizes that cannot be allocated), PaletteSize, DIBNumColors, core
// headers, and BitmapToDIB's header for a 32-bit page copy.
#include "dib_helpers.h"

namespace dibtest {
namespace {

struct CreateCase {
  std::uint32_t w, h;
  std::uint16_t bits_asked;
  int bits;
  std::size_t size;
};

TEST(DibSizes, CreateDibRoundsTheBitCountAndSizesTheBlock) {
  const CreateCase cases[] = {
      {10, 10, 3, 4, 40 + 64 + 80},  // 184
      {10, 10, 32, 4, 184},          // above 24 bits: 4
      {1, 1, 24, 24, 44},           {1, 1, 0, 1, 40 + 8 + 4}, {33, 2, 1, 1, 40 + 8 + 16},
      {3, 3, 5, 8, 40 + 1024 + 12}, {3, 3, 9, 24, 40 + 36},   {0, 0, 8, 8, 40 + 1024},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " bits " << c.bits_asked);
    Dib dib(CreateDIB(c.w, c.h, c.bits_asked));
    ASSERT_TRUE(dib);
    EXPECT_EQ(GlobalSize(dib.handle), c.size);
    const BITMAPINFOHEADER h = dib.header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, static_cast<int>(c.w));
    EXPECT_EQ(h.biHeight, static_cast<int>(c.h));
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib.handle));
    EXPECT_TRUE(std::all_of(bytes + 40, bytes + c.size, [](std::uint8_t b) { return b == 0; }));
    GlobalUnlock(dib.handle);
  }
}

TEST(DibSizes, CreateDibGivesNullForSizesThatCannotBeAllocated) {
  // The sums wrap in 32 bits (and the first in 64): never a short block.
  EXPECT_EQ(CreateDIB(0xFFFFFFFFu, 0xFFFFFFFFu, 24), nullptr);
  EXPECT_EQ(CreateDIB(0x80000000u, 0x80000000u, 24), nullptr);
  EXPECT_EQ(CreateDIB(0x80000000u, 1, 1), nullptr);  // does not fit biWidth
  EXPECT_EQ(CreateDIB(1u << 30, 1u << 30, 24), nullptr);
}

// A 40-byte header (or the 12-byte core header) with the fields the
// measures read.
std::vector<char> info(int bits, std::uint32_t used) {
  std::vector<char> h(40 + 1024, 0);
  BITMAPINFOHEADER b{};
  b.biSize = 40;
  b.biWidth = 7;
  b.biHeight = -5;
  b.biPlanes = 1;
  b.biBitCount = static_cast<std::uint16_t>(bits);
  b.biClrUsed = used;
  std::memcpy(h.data(), &b, sizeof b);
  return h;
}

TEST(DibSizes, ColourTableAndCountFollowTheHeader) {
  struct Case {
    int bits;
    std::uint32_t used;
    std::uint16_t palette_size;
    std::uint32_t colors;
  } cases[] = {
      {24, 0, 0, 0},  {24, 5, 20, 5}, {8, 0, 1024, 256}, {8, 17, 68, 17},
      {4, 0, 64, 16}, {1, 0, 8, 2},   {16, 0, 0, 0},     {32, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, " << c.used << " used");
    std::vector<char> h = info(c.bits, c.used);
    EXPECT_EQ(PaletteSize(h.data()), c.palette_size);
    EXPECT_EQ(DIBNumColors(h.data()), c.colors);
    EXPECT_EQ(FindDIBBits(h.data()), h.data() + 40 + c.palette_size);
    EXPECT_EQ(DIBWidth(h.data()), 7);
    EXPECT_EQ(DIBHeight(h.data()), -5);
  }
}

TEST(DibSizes, CoreHeadersReadTheirSixteenBitFields) {
  std::vector<char> h(12 + 768, 0);
  BITMAPCOREHEADER core{12, 40000, 50000, 1, 8};
  std::memcpy(h.data(), &core, sizeof core);
  EXPECT_EQ(DIBWidth(h.data()), 40000);
  EXPECT_EQ(DIBHeight(h.data()), 50000);
  EXPECT_EQ(DIBNumColors(h.data()), 256u);
  EXPECT_EQ(PaletteSize(h.data()), 768);
  EXPECT_EQ(FindDIBBits(h.data()), h.data() + 12 + 768);
  core.bcBitCount = 24;
  std::memcpy(h.data(), &core, sizeof core);
  EXPECT_EQ(PaletteSize(h.data()), 0);
}

TEST(DibSizes, BitmapToDibOfA51By51PageCopyIs24BitsWithoutTable) {
  Bitmap page(make_bitmap(51, 51, [](int x, int y) { return (x * 5) << 16 | (y * 5) << 8 | 7; }));
  ASSERT_NE(page.handle, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(page.handle, sizeof bm, &bm), 32);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  Dib dib(BitmapToDIB(page.handle, nullptr));
  ASSERT_TRUE(dib);
  const BITMAPINFOHEADER h = dib.header();
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biSizeImage, 7956u);  // 51 rows of 156 bytes
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(GlobalSize(dib.handle), 40u + 7956u);
  char* bytes = static_cast<char*>(GlobalLock(dib.handle));
  EXPECT_EQ(PaletteSize(bytes), 0);
  GlobalUnlock(dib.handle);
  const Pixels px = dib24_pixels(dib.handle);
  EXPECT_EQ(px[0], 7u);
  EXPECT_EQ(px[50 * 51 + 50], (250u << 16) | (250u << 8) | 7u);
}

TEST(DibSizes, PalettesOfTheScreen) {
  // Our screen has 32 bits per pixel: 2 to the 32 colours overflow a
  // palette, so the device counts the 256 of its system palette.
  HPALETTE system = GetSystemPalette();
  ASSERT_NE(system, nullptr);
  std::uint16_t entries = 0;
  EXPECT_EQ(GetObjectA(system, sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 256);
  EXPECT_EQ(DeleteObject(system), 1);
  EXPECT_EQ(PalEntriesOnDevice(nullptr), 0);
}

}  // namespace
}  // namespace dibtest
