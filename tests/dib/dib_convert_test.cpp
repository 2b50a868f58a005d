// Conversions: the formats ChangeDIBFormat and ChangeBitmapFormat accept,
// and round trips page copy -> DIB (1, 4, 8, 24 bits, run-length coded 4
// and 8 bits) -> bitmap, exact at 24 bits and the nearest palette colour
// below; DIB palettes.
#include <random>

#include "dib_helpers.h"

namespace dibtest {
namespace {

std::uint32_t noise(int x, int y) {
  std::uint32_t v =
      static_cast<std::uint32_t>(x * 73856093) ^ static_cast<std::uint32_t>(y * 19349663);
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  // Folding the high bits down mixes them into the low ones, and the mask clears the top byte, so
  // the value is a plain 0x00RRGGBB that can be compared with a pixel read back.
  return (v ^ (v >> 15)) & 0xFFFFFF;
}

// Blocks of flat colour with noise between them: runs and literals both.
std::uint32_t page(int x, int y) {
  // Blocks are 9 wide and 5 high, and those whose column and row numbers add up to a multiple of 3
  // are noise. Pixel (0, 0) is noise, (9, 0) is flat 0x280030 and (9, 5) is flat 0x283C30.
  if ((x / 9 + y / 5) % 3 == 0) return noise(x, y);
  return ((x / 9) * 40 % 256) << 16 | ((y / 5) * 60 % 256) << 8 | 0x30;
}

// A DIB of `bits` (1, 4, 8) whose table holds `colors` (0x00RRGGBB).
HANDLE indexed_dib(int w, int h, int bits, const std::vector<std::uint32_t>& colors) {
  // The pixel indexes stay as CreateDIB left them, and so do table entries past the end of
  // `colors`. `colors` must not hold more entries than the depth allows, or the copy below runs
  // into the pixels.
  HANDLE dib = CreateDIB(w, h, bits);
  char* bytes = static_cast<char*>(GlobalLock(dib));
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::uint32_t c = colors[i];
    // A table entry is stored blue, green, red, zero: 0x102030 becomes the bytes 30 20 10 00. The
    // table starts right after the 40-byte header.
    std::uint8_t q[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c >> 16), 0};
    std::memcpy(bytes + 40 + 4 * i, q, 4);
  }
  GlobalUnlock(dib);
  return dib;
}

// Compares squared distances over the three channels. For 0x000080 and a table of 0x000000 and
// 0x0000FF they are 16384 and 16129, so the second entry wins. On a tie the earlier entry stays,
// and an empty table gives 0.
std::uint32_t nearest(const std::vector<std::uint32_t>& table, std::uint32_t p) {
  // -1 marks that no entry has been compared yet, as a real distance is at least 0.
  long best = -1;
  std::uint32_t out = 0;
  for (std::uint32_t c : table) {
    const long dr = static_cast<long>((p >> 16) & 255) - ((c >> 16) & 255);
    const long dg = static_cast<long>((p >> 8) & 255) - ((c >> 8) & 255);
    const long db = static_cast<long>(p & 255) - (c & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < best) {
      best = d;
      out = c;
    }
  }
  return out;
}

// The standard fixes the sequence mt19937 gives for a seed, so a failure repeats with the same
// colours. Nothing here rules out duplicate colours.
std::vector<std::uint32_t> random_table(int n, unsigned seed) {
  std::mt19937 pick(seed);
  std::vector<std::uint32_t> out(n);
  for (auto& c : out) c = pick() & 0xFFFFFF;
  return out;
}

TEST(DibConvert, FormatRequestsAreCheckedAsTheTableSays) {
  // (source bits, bits asked, compression) -> result bits and compression,
  // or refused (0).
  struct Case {
    int source;
    // 0 keeps the source's depth, and the compression must then fit it: BI_RLE4 is accepted for a
    // 4-bit source and refused for an 8-bit one.
    std::uint16_t bits;
    std::uint32_t compression;
    int result;
  } cases[] = {
      {8, 0, BI_RGB, 8},  {4, 0, BI_RGB, 4},  {4, 0, BI_RLE4, 4},  {8, 0, BI_RLE4, 0},
      {8, 0, BI_RLE8, 8}, {4, 0, BI_RLE8, 0}, {8, 1, BI_RGB, 1},   {8, 1, BI_RLE8, 0},
      {8, 4, BI_RGB, 4},  {8, 4, BI_RLE4, 4}, {8, 4, BI_RLE8, 0},  {4, 8, BI_RGB, 8},
      {4, 8, BI_RLE8, 8}, {4, 8, BI_RLE4, 0}, {8, 24, BI_RGB, 24}, {8, 24, BI_RLE8, 0},
      {8, 16, BI_RGB, 0}, {8, 32, BI_RGB, 0}, {8, 2, BI_RGB, 0},   {8, 8, BI_BITFIELDS, 0},
      {24, 0, BI_RGB, 0}, {24, 8, BI_RGB, 0},  // no table: no palette to convert with
  };
  // 16 colours fill the table of a 4-bit source exactly and only the start of an 8-bit one.
  const std::vector<std::uint32_t> colors = random_table(16, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.bits << "/" << c.compression);
    Dib source(c.source == 24 ? make_dib24(9, 4, page) : indexed_dib(9, 4, c.source, colors));
    Dib made(ChangeDIBFormat(source.handle, c.bits, c.compression));
    ASSERT_EQ(made.handle != nullptr, c.result != 0);
    // The assertion above has already matched this null handle with an expected refusal, and there
    // is no header to read.
    if (!made) continue;
    const BITMAPINFOHEADER h = made.header();
    EXPECT_EQ(h.biBitCount, c.result);
    EXPECT_EQ(h.biCompression, c.compression);
    EXPECT_EQ(h.biWidth, 9);
    EXPECT_EQ(h.biHeight, 4);
  }
  EXPECT_EQ(ChangeDIBFormat(nullptr, 8, BI_RGB), nullptr);

  Bitmap bitmap(make_bitmap(9, 4, page));
  struct BitmapCase {
    // A bitmap has no DIB depth to keep, so with 0 the compression chooses it: BI_RLE4 gives 4
    // bits, BI_RLE8 gives 8, and BI_RGB is refused because it names no depth.
    std::uint16_t bits;
    std::uint32_t compression;
    int result;
  } bitmap_cases[] = {
      {0, BI_RGB, 0},   {0, BI_RLE4, 4},  {0, BI_RLE8, 8}, {1, BI_RGB, 1},  {1, BI_RLE4, 0},
      {4, BI_RGB, 4},   {4, BI_RLE4, 4},  {8, BI_RGB, 8},  {8, BI_RLE8, 8}, {8, BI_RLE4, 0},
      {24, BI_RGB, 24}, {24, BI_RLE8, 0}, {16, BI_RGB, 0}, {32, BI_RGB, 0}, {0, 7, 0},
  };
  for (const BitmapCase& c : bitmap_cases) {
    SCOPED_TRACE(::testing::Message() << "bitmap -> " << c.bits << "/" << c.compression);
    Dib made(ChangeBitmapFormat(bitmap.handle, c.bits, c.compression, nullptr));
    ASSERT_EQ(made.handle != nullptr, c.result != 0);
    if (made) {
      EXPECT_EQ(made.header().biBitCount, c.result);
    }
  }
  EXPECT_EQ(ChangeBitmapFormat(nullptr, 8, BI_RGB, nullptr), nullptr);
}

TEST(DibConvert, ChangeDibFormatKeepsAnEightBitDibAsItIs) {
  const std::vector<std::uint32_t> colors = random_table(256, 2);
  Dib source(indexed_dib(13, 6, 8, colors));
  char* bytes = static_cast<char*>(GlobalLock(source.handle));
  for (int y = 0; y < 6; ++y) {
    // 13 one-byte pixels are padded to a row of 16 bytes, hence y * 16. The largest index is 12 *
    // 7 + 5 * 31 = 239, so none wraps past 255.
    for (int x = 0; x < 13; ++x) FindDIBBits(bytes)[y * 16 + x] = static_cast<char>(x * 7 + y * 31);
  }
  GlobalUnlock(source.handle);
  Dib copy(ChangeDIBFormat(source.handle, 0, BI_RGB));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.header().biBitCount, 8);
  EXPECT_EQ(copy.header().biCompression, BI_RGB);
  EXPECT_EQ(copy.header().biSizeImage, 16u * 6u);
  // Same table, same indexes (the table's colours are distinct).
  const auto* a = static_cast<const std::uint8_t*>(GlobalLock(source.handle));
  const auto* b = static_cast<const std::uint8_t*>(GlobalLock(copy.handle));
  // The 1024 bytes are 256 table entries of 4 bytes, followed by 6 rows of 16. Padding bytes are
  // compared too, while the header is left to the field checks above.
  EXPECT_EQ(0, std::memcmp(a + 40, b + 40, 1024 + 16 * 6));
  GlobalUnlock(source.handle);
  GlobalUnlock(copy.handle);
}

// Page copy -> DIB in each format with a palette -> bitmap: at 24 bits the
// very pixels, below that the palette colour nearest to each pixel.
TEST(DibConvert, RoundTripsGiveThePixelsOrTheirNearestPaletteColour) {
  // At 1, 4, 8 and 24 bits a row needs 9, 34, 67 and 201 bytes and is padded to 12, 36, 68 and
  // 204.
  const int w = 67, h = 29;  // odd width: padded rows at every depth
  Bitmap bitmap(make_bitmap(w, h, page));
  const Pixels original = bitmap_pixels(bitmap.handle);
  ASSERT_EQ(original.size(), static_cast<std::size_t>(w * h));
  // Makes sure the bitmap holds the page before anything is converted, so that a wrong pixel
  // further down comes from the conversions.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) ASSERT_EQ(original[y * w + x], page(x, y));
  }
  struct Case {
    std::uint16_t bits;
    std::uint32_t compression;
    // 0 means no palette, and the pixels must then come back unchanged. Otherwise it is the number
    // of colours in the palette, which may be fewer than the depth can index, as with 40 at 8
    // bits.
    int colors;
  } cases[] = {{24, BI_RGB, 0}, {8, BI_RGB, 256},  {8, BI_RLE8, 256},
               {8, BI_RGB, 40}, {4, BI_RGB, 16},   {4, BI_RLE4, 16},
               {1, BI_RGB, 2},  {0, BI_RLE8, 100}, {0, BI_RLE4, 9}};
  unsigned seed = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, compression " << c.compression << ", "
                                      << c.colors << " colours");
    // The seed goes up before use, so the cases draw their tables from seeds 11 to 19.
    std::vector<std::uint32_t> table = random_table(c.colors, ++seed);
    HPALETTE palette = nullptr;
    if (c.colors > 0) {
      // The palette is that of a DIB holding the table.
      Dib holder(indexed_dib(1, 1, 8, table));
      // The handle is locked a second time in the next statement. Locks are counted, so two
      // unlocks follow.
      GlobalLock(holder.handle);
      // A count of 0 would stand for the full 256 entries at 8 bits. The entries beyond the table
      // would then join the palette, and a pixel could match a colour that nearest() does not
      // know.
      std::memcpy(static_cast<char*>(GlobalLock(holder.handle)) + 32, &c.colors, 4);  // biClrUsed
      GlobalUnlock(holder.handle);
      GlobalUnlock(holder.handle);
      palette = CreateDIBPalette(holder.handle);
      ASSERT_NE(palette, nullptr);
    }
    // The same palette goes into both conversions, so the indexes written here are turned back
    // into the colours they were chosen from.
    Dib dib(ChangeBitmapFormat(bitmap.handle, c.bits, c.compression, palette));
    ASSERT_TRUE(dib);
    Bitmap back(DIBToBitmap(dib.handle, palette));
    ASSERT_NE(back.handle, nullptr);
    const Pixels got = bitmap_pixels(back.handle);
    ASSERT_EQ(got.size(), original.size());
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::uint32_t want = c.colors == 0 ? original[i] : nearest(table, original[i]);
      // The counter moves only on a mismatch, because && stops before it otherwise. The first
      // three wrong pixels are printed and the rest are just counted.
      if (got[i] != want && wrong++ < 3) {
        ADD_FAILURE() << "pixel " << i % w << "," << i / w << ": " << std::hex << got[i]
                      << " instead of " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    if (palette != nullptr) {
      // The palette still belongs to the test after both conversions, and a result of 1 shows that
      // they left the handle valid.
      EXPECT_EQ(DeleteObject(palette), 1);
    }
  }
}

TEST(DibConvert, WithoutAPaletteTheDefaultColoursAreUsed) {
  // Pure black, white and the primaries survive every depth with the
  // default palette (they are among its colours at 1 bit only as black and
  // white).
  const std::uint32_t colors[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
  Bitmap bitmap(make_bitmap(5, 1, [&](int x, int) { return colors[x]; }));
  for (std::uint16_t bits : {4, 8}) {
    Dib dib(ChangeBitmapFormat(bitmap.handle, bits, BI_RGB, nullptr));
    ASSERT_TRUE(dib);
    Bitmap back(DIBToBitmap(dib.handle, nullptr));
    EXPECT_EQ(bitmap_pixels(back.handle), Pixels(colors, colors + 5)) << bits << " bits";
  }
  Dib mono(ChangeBitmapFormat(bitmap.handle, 1, BI_RGB, nullptr));
  Bitmap back(DIBToBitmap(mono.handle, nullptr));
  // Only the black and the white pixel are checked, since the primaries are not among the two
  // colours at this depth.
  const Pixels got = bitmap_pixels(back.handle);
  EXPECT_EQ(got[0], 0u);
  EXPECT_EQ(got[1], 0xFFFFFFu);
}

TEST(DibConvert, DibPalettesTakeTheTableAsRedGreenBlue) {
  const std::vector<std::uint32_t> table = {0x102030, 0xA0B0C0, 0x0000FF};
  Dib dib(indexed_dib(2, 2, 4, table));
  HPALETTE palette = CreateDIBPalette(dib.handle);
  ASSERT_NE(palette, nullptr);
  std::uint16_t entries = 0;
  // For a palette GetObjectA writes a 16-bit entry count and returns the 2 bytes written.
  EXPECT_EQ(GetObjectA(palette, 2, &entries), 2);
  EXPECT_EQ(entries, 16);  // biClrUsed 0 at 4 bits: 16 entries
  EXPECT_EQ(DeleteObject(palette), 1);
  // A 24-bit DIB has no colour table, so there is nothing to build a palette from and the result
  // is null, as it is for a null handle.
  Dib none(make_dib24(2, 2, page));
  EXPECT_EQ(CreateDIBPalette(none.handle), nullptr);
  EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);
  EXPECT_EQ(DIBToBitmap(nullptr, nullptr), nullptr);
  EXPECT_EQ(BitmapToDIB(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace dibtest
