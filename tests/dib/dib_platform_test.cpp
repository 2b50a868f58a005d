// The drawing layer's DIB services beneath the public routines: the
// nearest-colour lookup against a plain search, GetDIBits' header-only and
// banded calls, 24-bit rows of every width, its bound on coded data, 16 and
// 32-bit formats, drawing DIBs with raster operations and bands, palettes,
// device capabilities and the bytes reader, and the one decoder of DIB
// pixels with its options.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/dib_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

std::uint32_t plain_nearest(const std::vector<std::uint32_t>& table, std::uint32_t p) {
  int best = -1;
  long best_d = 0;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    const long dr = static_cast<long>((p >> 16) & 255) - ((table[i] >> 16) & 255);
    const long dg = static_cast<long>((p >> 8) & 255) - ((table[i] >> 8) & 255);
    const long db = static_cast<long>(p & 255) - (table[i] & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return static_cast<std::uint32_t>(best);
}

TEST(DibPlatform, NearestColourLookupAgreesWithAPlainSearch) {
  std::mt19937 pick(5);
  for (int n : {1, 2, 3, 16, 17, 200, 256}) {
    SCOPED_TRACE(n);
    std::vector<std::uint32_t> table(n);
    for (auto& c : table) c = pick() & 0xFFFFFF;
    // Close neighbours and duplicates: ties go to the lowest index.
    if (n > 3) {
      table[1] = table[0];
      table[2] = table[0] ^ 0x010000;
    }
    dib::NearestColor nearest(table.data(), n);
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t p = i < n ? table[i] : pick() & 0xFFFFFF;
      ASSERT_EQ(nearest.index(p), plain_nearest(table, p)) << std::hex << p;
    }
  }
}

// A bitmap of w x h holding f(x, y) (top row first).
template <typename F>
HBITMAP bitmap_of(int w, int h, F f) {
  HBITMAP b = CreateBitmap(w, h, 1, 32, nullptr);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b->row(y)[x] = f(x, y) & 0xFFFFFF;
  }
  return b;
}

struct Info {
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};
};

Info request(int w, int h, int bits, DWORD compression) {
  Info info;
  info.header.biSize = 40;
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  info.header.biCompression = compression;
  return info;
}

BITMAPINFO* as_info(Info& i) {
  return reinterpret_cast<BITMAPINFO*>(&i);
}

TEST(DibPlatform, GetDibitsCompletesHeadersAndReadsBands) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = bitmap_of(7, 5, [](int x, int y) { return x * 30 << 16 | y * 40 << 8 | 9; });
  Info own = request(0, 0, 0, BI_RGB);
  EXPECT_EQ(GetDIBits(dc, b, 0, 5, nullptr, as_info(own), DIB_RGB_COLORS), 5);
  EXPECT_EQ(own.header.biWidth, 7);
  EXPECT_EQ(own.header.biHeight, 5);
  EXPECT_EQ(own.header.biBitCount, 32);
  EXPECT_EQ(own.header.biSizeImage, 7u * 4 * 5);

  Info rgb = request(7, 5, 24, BI_RGB);
  EXPECT_NE(GetDIBits(dc, b, 0, 5, nullptr, as_info(rgb), DIB_RGB_COLORS), 0);
  EXPECT_EQ(rgb.header.biSizeImage, 24u * 5);
  // Rows 1 and 2 from the bottom, bottom-up; then the same from the top.
  std::vector<std::uint8_t> rows(48, 0xEE);
  EXPECT_EQ(GetDIBits(dc, b, 1, 2, rows.data(), as_info(rgb), DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[2], 0);       // pixel (0, 3): red 0
  EXPECT_EQ(rows[1], 3 * 40);  // green of row 3
  EXPECT_EQ(rows[24 + 1], 2 * 40);
  Info top = request(7, -5, 24, BI_RGB);
  EXPECT_EQ(GetDIBits(dc, b, 1, 2, rows.data(), as_info(top), DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[1], 1 * 40);
  EXPECT_EQ(rows[24 + 1], 2 * 40);
  // A header of another size than the bitmap's is refused.
  Info other = request(8, 5, 24, BI_RGB);
  EXPECT_EQ(GetDIBits(dc, b, 0, 5, rows.data(), as_info(other), DIB_RGB_COLORS), 0);
  DeleteObject(b);
  DeleteDC(dc);
}

// 24-bit rows are packed sixteen pixels at a time, the rest one by one, and
// read ahead into the next row: every width around those steps, both row
// orders, each pixel's three bytes in place and the row's padding zero.
TEST(DibPlatform, TwentyFourBitRowsOfEveryWidthAroundThePackingSteps) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::mt19937 random(24);
  for (int w : {1, 3, 4, 15, 16, 17, 31, 32, 33, 47, 529, 1030}) {
    const int h = 3;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& p : pixels) p = random() & 0xFFFFFF;
    HBITMAP b = bitmap_of(w, h, [&](int x, int y) { return pixels[y * w + x]; });
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    for (int sign : {1, -1}) {
      SCOPED_TRACE(::testing::Message() << "width " << w << (sign < 0 ? ", top-down" : ""));
      Info info = request(w, sign * h, 24, BI_RGB);
      std::vector<std::uint8_t> rows(stride * h, 0xEE);
      ASSERT_EQ(GetDIBits(dc, b, 0, h, rows.data(), as_info(info), DIB_RGB_COLORS), h);
      for (int k = 0; k < h; ++k) {
        const int y = sign < 0 ? k : h - 1 - k;
        const std::uint8_t* row = rows.data() + k * stride;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t p = pixels[y * w + x];
          const std::uint32_t got = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
          ASSERT_EQ(got, p) << "pixel " << x << ", row " << y;
        }
        for (std::size_t i = 3 * static_cast<std::size_t>(w); i < stride; ++i) {
          ASSERT_EQ(row[i], 0) << "padding of row " << y;
        }
      }
    }
    DeleteObject(b);
  }
  DeleteDC(dc);
}

TEST(DibPlatform, CodedDataStaysWithinTheSizeGiven) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::mt19937 pick(3);
  HBITMAP b = bitmap_of(50, 20, [&](int, int) { return pick(); });
  Info info = request(50, 20, 8, BI_RLE8);
  ASSERT_NE(GetDIBits(dc, b, 0, 20, nullptr, as_info(info), DIB_RGB_COLORS), 0);
  const DWORD size = info.header.biSizeImage;
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> data(size + 16, 0xEE);
  EXPECT_EQ(GetDIBits(dc, b, 0, 20, data.data(), as_info(info), DIB_RGB_COLORS), 20);
  EXPECT_EQ(info.header.biSizeImage, size);
  EXPECT_EQ(data[size], 0xEE);
  // One byte too few: nothing beyond it, and a failure.
  std::fill(data.begin(), data.end(), 0xEE);
  info.header.biSizeImage = size - 1;
  EXPECT_EQ(GetDIBits(dc, b, 0, 20, data.data(), as_info(info), DIB_RGB_COLORS), 0);
  EXPECT_EQ(data[size - 1], 0xEE);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST(DibPlatform, SixteenAndThirtyTwoBitsWithAndWithoutMasks) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = bitmap_of(3, 1, [](int x, int) {
    return x == 0 ? 0xFF8040 : x == 1 ? 0x123456 : 0xFFFFFF;
  });
  struct Case {
    int bits;
    DWORD compression;
    DWORD masks[3];
    std::uint32_t want[3];
  } cases[] = {
      // 5 bits per channel, the bits repeated downwards when read back.
      {16, BI_RGB, {}, {0xFF8442, 0x103152, 0xFFFFFF}},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xFF8242, 0x103452, 0xFFFFFF}},
      {32, BI_RGB, {}, {0xFF8040, 0x123456, 0xFFFFFF}},
      {32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0xFF8040, 0x123456, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, compression " << c.compression);
    Info info = request(3, 1, c.bits, c.compression);
    std::memcpy(info.colors, c.masks, sizeof c.masks);
    std::uint8_t row[12] = {};
    ASSERT_EQ(GetDIBits(dc, b, 0, 1, row, as_info(info), DIB_RGB_COLORS), 1);
    DibRef ref{&info, sizeof info, row, sizeof row};
    HBITMAP back = CreateDIBitmap(dc, ref);
    ASSERT_NE(back, nullptr);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back->row(0)[x], c.want[x]) << x;
    DeleteObject(back);
  }
  DeleteObject(b);
  DeleteDC(dc);
}

// A 4 x 3 top-down 24-bit DIB of distinct colours.
struct SmallDib {
  Info info = request(4, -3, 24, BI_RGB);
  std::uint8_t bits[36] = {};
  SmallDib() {
    for (int i = 0; i < 12; ++i) {
      bits[3 * i] = static_cast<std::uint8_t>(i * 20);
      bits[3 * i + 1] = 0x11;
    }
  }
  DibRef ref() { return DibRef{&info, 40, bits, sizeof bits}; }
};

TEST(DibPlatform, DrawingDibsWithRasterOperationsAndBands) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP page = bitmap_of(10, 10, [](int x, int y) { return x * 7 + y * 1000; });
  HGDIOBJ old = SelectObject(dc, page);
  std::vector<std::uint32_t> before(page->pixels, page->pixels + 100);
  SmallDib dib;
  // Stretched twice as large with exclusive-or, twice: back as it was.
  EXPECT_EQ(StretchDIBits(dc, 1, 1, 8, 6, 0, 0, 4, 3, dib.ref(), SRCINVERT), 3);
  EXPECT_EQ(page->row(1)[1], before[11] ^ 0x001100);
  EXPECT_EQ(page->row(2)[2], before[22] ^ 0x001100);  // source (0, 0) doubled
  EXPECT_EQ(page->row(1)[3], before[13] ^ (20 | 0x1100));
  EXPECT_EQ(StretchDIBits(dc, 1, 1, 8, 6, 0, 0, 4, 3, dib.ref(), SRCINVERT), 3);
  EXPECT_EQ(std::vector<std::uint32_t>(page->pixels, page->pixels + 100), before);

  // Copied unscaled: source row 1 of the top-down DIB, a band of rows 1-2.
  SmallDib band_source;
  DibRef band{&band_source.info, 40, band_source.bits + 12, 24};
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 1, 0, 1, 1, 2, band), 2);
  EXPECT_EQ(page->row(0)[0], (4u * 20) | 0x1100);

  // A bottom-up DIB's source rows count from the bottom.
  Info up = request(1, 2, 24, BI_RGB);
  std::uint8_t up_bits[8] = {1, 0, 0, 0, 2, 0, 0, 0};  // bottom row blue 1, top row blue 2
  EXPECT_EQ(StretchDIBits(dc, 0, 5, 1, 1, 0, 0, 1, 1, DibRef{&up, 40, up_bits, 8}, SRCCOPY), 1);
  EXPECT_EQ(page->row(5)[0], 1u);
  SelectObject(dc, old);
  DeleteObject(page);
  DeleteDC(dc);
}

TEST(DibPlatform, PalettesAndDeviceCapabilities) {
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<std::uint8_t> record(8 + 4 * 3);
  auto* lp = reinterpret_cast<LOGPALETTE*>(record.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {255, 0, 0, 0};
  lp->palPalEntry[1] = {0, 0, 255, 0};
  lp->palPalEntry[2] = {250, 10, 10, 0};
  HPALETTE palette = CreatePalette(lp);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(240, 20, 20)), 2u);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(10, 10, 200)), 1u);
  HPALETTE previous = SelectPalette(dc, palette, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_FALSE(DeleteObject(palette));  // still selected
  EXPECT_EQ(SelectPalette(dc, previous, TRUE), palette);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);  // gone
  EXPECT_EQ(CreatePalette(nullptr), nullptr);
  EXPECT_EQ(
      GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr),
      20u);
  PALETTEENTRY system[256];
  EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
  EXPECT_EQ(system[255].peRed, 255);
  EXPECT_EQ(system[249].peRed, 255);  // the static red
  EXPECT_EQ(system[249].peGreen, 0);

  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_DI_BITMAP, 0);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  DeleteDC(dc);
}

TEST(DibPlatform, BytesReaderGivesThePackedDib) {
  std::ifstream in(std::string(VEK_DIB_DATA) + "/p24v5.bmp", std::ios::binary);
  const std::vector<std::uint8_t> file(std::istreambuf_iterator<char>(in), {});
  HGLOBAL dib = ReadDIBFromBytes(file.data(), file.size());
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(GlobalSize(dib), 40u + 2576u);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib));
  DibRef ref;
  ASSERT_TRUE(PackedDibRef(bytes, GlobalSize(dib), &ref));
  EXPECT_EQ(ref.info_size, 40u);
  EXPECT_EQ(std::memcmp(ref.bits, file.data() + 138, 2576), 0);
  GlobalUnlock(dib);
  GlobalFree(dib);
  EXPECT_EQ(ReadDIBFromBytes(file.data(), 100), nullptr);
  EXPECT_EQ(ReadDIBFromBytes(nullptr, 0), nullptr);
}

TEST(DibPlatform, ThirtyTwoBitMasksAreAppliedOnReading) {
  // 10 bits per channel, masks after a 40-byte header, 2 x 1 pixels.
  std::vector<std::uint8_t> file(14 + 40 + 12 + 8, 0);
  const BITMAPFILEHEADER fh{0x4D42, static_cast<std::uint32_t>(file.size()), 0, 0, 66};
  const BITMAPINFOHEADER h{40, 2, 1, 1, 32, BI_BITFIELDS, 8, 0, 0, 0, 0};
  const std::uint32_t masks[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};
  const std::uint32_t pixels[2] = {(0x3FFu << 20) | (0x200u << 10) | 0x004u, 0xC0000000u | 0x3FFu};
  std::memcpy(file.data(), &fh, 14);
  std::memcpy(file.data() + 14, &h, 40);
  std::memcpy(file.data() + 54, masks, 12);
  std::memcpy(file.data() + 66, pixels, 8);
  HGLOBAL dib = ReadDIBFromBytes(file.data(), file.size());
  ASSERT_NE(dib, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER got;
  std::memcpy(&got, bytes, 40);
  EXPECT_EQ(got.biCompression, BI_RGB);
  EXPECT_EQ(got.biBitCount, 32);
  std::uint32_t out[2];
  std::memcpy(out, bytes + 40, 8);
  EXPECT_EQ(out[0], 0xFF8001u);
  EXPECT_EQ(out[1], 0x0000FFu);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

// ---- The one decoder of DIB pixels --------------------------------------------

// A packed DIB: a 40-byte header, `table` entries and then `rest`.
std::vector<std::uint8_t> packed(int w, int h, int bits, std::uint32_t compression,
                                 const std::vector<std::uint32_t>& table,
                                 const std::vector<std::uint8_t>& rest) {
  BITMAPINFOHEADER hd{40,
                      w,
                      h,
                      1,
                      static_cast<WORD>(bits),
                      compression,
                      static_cast<DWORD>(compression == BI_RLE8 ? rest.size() : 0),
                      0,
                      0,
                      static_cast<DWORD>(table.size()),
                      0};
  std::vector<std::uint8_t> b(sizeof hd + 4 * table.size());
  std::memcpy(b.data(), &hd, sizeof hd);
  if (!table.empty()) std::memcpy(b.data() + sizeof hd, table.data(), 4 * table.size());
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// Decodes as a picture (alpha kept) or as the drawing layer does (no alpha).
std::vector<std::uint32_t> decoded(const std::vector<std::uint8_t>& dib, DibPixelOptions options,
                                   bool* translucent = nullptr) {
  DibRef ref;
  DibPictureSize size;
  if (!SplitPackedDib(dib.data(), dib.size(), &ref) || !MeasureDib(ref, options, &size)) return {};
  std::vector<std::uint32_t> px(static_cast<std::size_t>(size.width) * size.height, 0xDEADBEEF);
  const PixelView view{px.data(), size.width, size.height, size.width * 4, PixelFormat::kArgb};
  if (!DecodeDibPixels(ref, options, view, translucent)) return {};
  return px;
}

// Run-length codes that jump over pixels: colour 0 with alpha 0, which a
// picture shows as transparent and a bitmap as colour 0.
TEST(DibPixels, SkippedPixelsAreColourZeroWithNoAlpha) {
  // 3 x 1: one pixel of colour 1, a jump of one to the right, end.
  const auto dib = packed(3, 1, 8, BI_RLE8, {0x112233, 0x445566}, {1, 1, 0, 2, 1, 0, 0, 1});
  bool translucent = false;
  EXPECT_EQ(decoded(dib, {.alpha = true}, &translucent),
            (std::vector<std::uint32_t>{0xFF445566, 0x00112233, 0x00112233}));
  EXPECT_TRUE(translucent);
  EXPECT_EQ(decoded(dib, {}), (std::vector<std::uint32_t>{0x445566, 0x112233, 0x112233}));
}

TEST(DibPixels, IconMaskAndAlpha) {
  const std::vector<std::uint8_t> and_mask = {0x80, 0, 0, 0};  // the first pixel clear
  struct Case {
    const char* what;
    int bits;
    std::vector<std::uint8_t> colours;
    std::vector<std::uint32_t> want;
  } cases[] = {
      // 24 bits: the AND mask shapes the icon.
      {"mask", 24, {1, 2, 3, 4, 5, 6, 0, 0}, {0, 0xFF060504}},
      // 32 bits with alpha of their own: the mask is not read.
      {"alpha", 32, {1, 2, 3, 0x40, 4, 5, 6, 0}, {0x40030201, 0x00060504}},
      // 32 bits whose alpha is 0 throughout have none: opaque, then masked.
      {"no alpha", 32, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 0xFF060504}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rest = c.colours;
    rest.insert(rest.end(), and_mask.begin(), and_mask.end());
    EXPECT_EQ(decoded(packed(2, 2, c.bits, BI_RGB, {}, rest), {.icon = true, .alpha = true}),
              c.want)
        << c.what;
  }
}

// A few bytes of codes cannot claim a picture of hundreds of megabytes.
TEST(DibPixels, RunLengthPicturesNoLargerThanTheirCodesCouldPaint) {
  const std::vector<std::uint8_t> codes = {0, 1};
  DibRef ref;
  DibPictureSize size;
  const auto small = packed(1024, 1024, 8, BI_RLE8, {0}, codes);
  ASSERT_TRUE(SplitPackedDib(small.data(), small.size(), &ref));
  EXPECT_TRUE(MeasureDib(ref, {}, &size));
  const auto large = packed(16384, 16384, 8, BI_RLE8, {0}, codes);
  ASSERT_TRUE(SplitPackedDib(large.data(), large.size(), &ref));
  EXPECT_FALSE(MeasureDib(ref, {}, &size));
}

}  // namespace
}  // namespace platform
