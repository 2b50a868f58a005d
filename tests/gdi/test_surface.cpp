// The surface core: objects and their selection, context attributes, clip and
// origin, pixels, FillRect, blits and bitmap bits.
// Depends on gdi.h and the test fixture.
#include <climits>
#include <cstring>

#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

// A context made from no reference context starts complete, so later selects always have a
// previous object to hand back.
TEST(Objects, FreshMemoryContextHoldsStockObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  BITMAP bm{};
  // GetObjectA returns the number of bytes it wrote, here the whole 32-byte BITMAP. The bitmap it
  // describes is a 1 by 1 placeholder that stands in until a real one is selected.
  ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), 32);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc)) << "a deleted context is refused, not freed twice";
}

TEST(Objects, SelectReturnsPreviousAndDeleteRefusesWhileSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_bmp = SelectObject(dc, bmp);
  EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(old_brush, GetStockObject(WHITE_BRUSH));
  // The refused deletions must leave the three objects intact, because the steps below go on using
  // the same handles.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(bmp));

  // A bitmap lives in one context at a time.
  HDC other = CreateCompatibleDC(nullptr);
  // The refusal changes neither context: bmp is still current in dc, as its return from the later
  // SelectObject(dc, old_bmp) confirms.
  EXPECT_EQ(SelectObject(other, bmp), nullptr);
  // The same pen may sit in two contexts; it is deletable once both let go.
  SelectObject(other, pen);
  // The return value is the object being displaced, so this line both proves pen was still current
  // in dc and ends that context's hold. The other context still holds it, so the next deletion
  // fails until DeleteDC(other).
  EXPECT_EQ(SelectObject(dc, old_pen), pen);
  EXPECT_FALSE(DeleteObject(pen));
  DeleteDC(other);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen)) << "stale handle";

  EXPECT_EQ(SelectObject(dc, old_bmp), bmp);
  SelectObject(dc, old_brush);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_PEN))) << "stock objects ignore deletion";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  DeleteDC(dc);
}

// Nothing is put back by hand here. That both deletions succeed shows that DeleteDC ends the
// context's hold on the objects without destroying them.
TEST(Objects, DeletingContextReleasesItsObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 2, 2);
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(1, 1, 1));
  SelectObject(dc, bmp);
  SelectObject(dc, brush);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(Objects, BitmapDescriptionIs32BytesInRowFormat) {
  static_assert(sizeof(BITMAP) == 32);
  HBITMAP b = CreateBitmap(51, 51, 1, 32, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(b, 32, &bm), 32);
  EXPECT_EQ(bm.bmType, 0);
  EXPECT_EQ(bm.bmWidth, 51);
  EXPECT_EQ(bm.bmHeight, 51);
  // 51 pixels of 4 bytes each make 204 bytes per row.
  EXPECT_EQ(bm.bmWidthBytes, 204);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(GetObjectA(b, 16, &bm), 0) << "too small a buffer is refused";
  DeleteObject(b);

  // One-bit rows are padded to 16 bits, so 8 pixels take one data byte and one zero byte, and 8
  // rows take 16 bytes. The first row, 0x81, sets only the leftmost and rightmost pixels.
  const std::uint8_t rows[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0,
                                 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  EXPECT_EQ(GetObjectA(mono, 32, &bm), 32);
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  std::uint8_t back[16] = {};
  EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 16);
  EXPECT_EQ(std::memcmp(rows, back, 16), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, mono), nullptr) << "1-bit bitmaps are for pattern brushes only";
  DeleteDC(dc);
  DeleteObject(mono);
}

TEST(Objects, BadSizesAndArgumentsAreRefused) {
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, -3, 5), nullptr);
  // Each side fits an int but the product is 2^40 pixels, so a size computed in 32 bits would
  // wrap.
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(CreateBitmap(8, 8, 1, 24, nullptr), nullptr);
  EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
  DWORD dashes[17] = {};
  // The style array of a user-styled pen holds at most 16 lengths, so 17 is one too many. The next
  // line covers the other end, a user style with no lengths at all.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, 0, 17, dashes), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, 0, 0, nullptr), nullptr);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
}

TEST(Clip, SelectKeepsACopyAndGetReportsIt) {
  Page page(8, 8);
  HRGN r = CreateRectRgn(2, 2, 5, 5);
  EXPECT_EQ(SelectClipRgn(page.dc(), r), SIMPLEREGION);
  DeleteObject(r);  // the context keeps its own copy
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn fills a region that already exists, which is why probe is created empty first. It
  // returns 1 when a clip is set and 0 when there is none.
  EXPECT_EQ(GetClipRgn(page.dc(), probe), 1);
  EXPECT_EQ(probe->rect.left, 2);
  EXPECT_EQ(probe->rect.bottom, 5);
  // The region is half open and covers 2 to 4 on both axes. Pixels 1 and 5 lie inside the 8 by 8
  // page, so only the clip can make them invalid.
  EXPECT_EQ(GetPixel(page.dc(), 1, 3), CLR_INVALID);
  EXPECT_EQ(GetPixel(page.dc(), 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(page.dc(), 5, 4), CLR_INVALID);
  EXPECT_FALSE(SetPixelV(page.dc(), 1, 1, RGB(0, 0, 0)));
  // The clip is in device units: moving the origin does not move it.
  SetViewportOrgEx(page.dc(), 2, 2, nullptr);
  // With the origin at (2, 2), logical (0, 0) is device (2, 2), the clip's first pixel, while
  // logical (3, 0) is device (5, 2), just past its right edge.
  EXPECT_EQ(GetPixel(page.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(page.dc(), 3, 0), CLR_INVALID);
  EXPECT_EQ(SelectClipRgn(page.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(page.dc(), probe), 0);
  EXPECT_EQ(GetPixel(page.dc(), 3, 0), RGB(255, 255, 255));
  DeleteObject(probe);
}

TEST(Coordinates, OriginMapsLogicalToDevice) {
  Page page(8, 8);
  POINT prev{};
  // Device is logical plus origin, so (5, 7) becomes (8, 5) below, and the pixel set at logical
  // (1, 4) lands on device (4, 2).
  SetViewportOrgEx(page.dc(), 3, -2, &prev);
  EXPECT_EQ(prev.x, 0);
  POINT p[2] = {{0, 0}, {5, 7}};
  LPtoDP(page.dc(), p, 2);
  EXPECT_EQ(p[0].x, 3);
  EXPECT_EQ(p[0].y, -2);
  EXPECT_EQ(p[1].y, 5);
  DPtoLP(page.dc(), p, 2);
  EXPECT_EQ(p[1].x, 5);
  SetPixelV(page.dc(), 1, 4, RGB(9, 8, 7));
  EXPECT_EQ(page.ColorAt(4, 2), RGB(9, 8, 7));
  // The current position is only stored, not clipped: (7, 9) is device (10, 7), off the page, and
  // is still reported back unchanged.
  MoveToEx(page.dc(), 7, 9, nullptr);
  MoveToEx(page.dc(), 1, 2, &prev);
  EXPECT_EQ(prev.x, 7);
  EXPECT_EQ(prev.y, 9);
  GetCurrentPositionEx(page.dc(), &prev);
  EXPECT_EQ(prev.x, 1);
}

// Sums beyond 32 bits wrap around both ways, so a conversion and its
// inverse give the point back whatever the origin.
TEST(Coordinates, ExtremeOriginsWrapAndRoundTrip) {
  Page page(8, 8);
  // For x, 0 - INT_MIN is 2^31, which wraps to INT_MIN; adding the origin again gives -2^32, which
  // wraps to 0. For y, 1 - INT_MAX is INT_MIN + 2, and adding INT_MAX gives 1 again.
  SetViewportOrgEx(page.dc(), INT_MIN, INT_MAX, nullptr);
  POINT p{0, 1};
  DPtoLP(page.dc(), &p, 1);
  EXPECT_EQ(p.x, INT_MIN);
  EXPECT_EQ(p.y, INT_MIN + 2);
  LPtoDP(page.dc(), &p, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1);
}

TEST(Pixels, GetPixelOutsideSurfaceIsInvalid) {
  Page page(4, 3, RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(page.dc(), 0, 0), RGB(10, 20, 30));
  // Valid pixels are x 0 to 3 and y 0 to 2, so four pairs are one step outside. In the last pair
  // the row offset, 2^30 times 4, would wrap to 0 in 32 bits, so bounds have to be checked on the
  // coordinates themselves.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}, {1 << 30, 1 << 30}}) {
    EXPECT_EQ(GetPixel(page.dc(), x, y), CLR_INVALID) << x << "," << y;
    EXPECT_FALSE(SetPixelV(page.dc(), x, y, 0));
  }
  // The placeholder bitmap of a fresh context does not count as a surface, so even its one pixel
  // is unreadable.
  HDC fresh = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetPixel(fresh, 0, 0), CLR_INVALID);
  DeleteDC(fresh);
}

TEST(Pixels, SetPixelIgnoresRasterOperation) {
  Page page(2, 2, RGB(255, 0, 0));
  // Exclusive-or of green on red would give RGB(255, 255, 0); plain green shows the value was
  // simply stored.
  SetROP2(page.dc(), R2_XORPEN);
  SetPixelV(page.dc(), 1, 1, RGB(0, 255, 0));
  EXPECT_EQ(page.ColorAt(1, 1), RGB(0, 255, 0));
}

TEST(FillRect, LeavesOutRightColumnAndBottomRow) {
  Page page(32, 32);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  SetROP2(page.dc(), R2_XORPEN);  // does not apply to FillRect
  RECT r{10, 10, 20, 20};
  EXPECT_EQ(FillRect(page.dc(), &r, b), 1);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool in = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      ASSERT_EQ(page.ColorAt(x, y), in ? RGB(0, 0, 255) : RGB(255, 255, 255)) << x << "," << y;
    }
  }
  // A rectangle with its corners swapped is treated as empty and is not put in order first.
  RECT inside_out{20, 20, 10, 10};
  page.Clear(RGB(255, 255, 255));
  FillRect(page.dc(), &inside_out, b);
  EXPECT_EQ(page.Count(RGB(0, 0, 255)), 0);
  // The width is 2^31, one more than an int can hold, so it must be clipped before it is measured.
  // Rows -5 to 0 leave only row 0 on the page, hence 32 pixels.
  RECT huge{-(1 << 30), -5, 1 << 30, 1};
  FillRect(page.dc(), &huge, b);
  EXPECT_EQ(page.Count(RGB(0, 0, 255)), 32);
  DeleteObject(b);
}

// Destination and source pixels as 24-bit values; the five put operations.
TEST(Blit, FiveOperationsOnColourBitsClippedToDestination) {
  // The values are chosen so that the five results differ from each other and from the
  // destination: exclusive-or gives A55555, or gives E7F55F, and gives 42A00A and the inverted
  // source gives 3C5AA5.
  const std::uint32_t src_px = 0x00C3A55A, dst_px = 0x0066F00F;
  struct Case {
    DWORD rop;
    std::uint32_t want;
  } cases[] = {
      {SRCCOPY, src_px},         {SRCINVERT, src_px ^ dst_px},     {SRCPAINT, src_px | dst_px},
      {SRCAND, src_px & dst_px}, {NOTSRCCOPY, ~src_px & 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Page src(6, 6, PixelToColor(src_px));
    Page dst(10, 10, PixelToColor(dst_px));
    HRGN clip = CreateRectRgn(0, 0, 8, 8);
    SelectClipRgn(dst.dc(), clip);
    DeleteObject(clip);
    // The 6 by 6 block would reach 11, the page ends at 10 and the clip at 8, so just the 3 by 3
    // pixels from 5 to 7 change.
    ASSERT_TRUE(BitBlt(dst.dc(), 5, 5, 6, 6, src.dc(), 0, 0, c.rop));
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool hit = x >= 5 && x < 8 && y >= 5 && y < 8;
        ASSERT_EQ(dst.At(x, y), hit ? c.want : dst_px) << std::hex << c.rop << " " << x << "," << y;
      }
    }
  }
}

TEST(Blit, OverlappingCopyWithinOnePage) {
  Page page(8, 1);
  // Each pixel holds its own x, so the result shows where it was copied from. Copying left to
  // right in place would spread the 0 over pixels 1 to 6.
  for (int x = 0; x < 8; ++x) page.bitmap()->row(0)[x] = static_cast<std::uint32_t>(x);
  BitBlt(page.dc(), 1, 0, 6, 1, page.dc(), 0, 0, SRCCOPY);
  const std::uint32_t want[8] = {0, 0, 1, 2, 3, 4, 5, 7};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(page.At(x, 0), want[x]);
}

TEST(Blit, SourceOutsideItsBitmapIsNotTransferred) {
  Page src(4, 4, RGB(1, 1, 1));
  Page dst(8, 8, RGB(9, 9, 9));
  SetViewportOrgEx(src.dc(), 2, 0, nullptr);  // logical (-2, 0) is device (0, 0)
  // Source x -4 is device -2, so the 4 by 4 source meets destination columns 2 to 5 and rows 0 to
  // 3. Those 16 pixels are copied and the rest keep their colour.
  BitBlt(dst.dc(), 0, 0, 8, 8, src.dc(), -4, 0, SRCCOPY);
  EXPECT_EQ(dst.Count(RGB(1, 1, 1)), 16);
  EXPECT_EQ(dst.ColorAt(2, 0), RGB(1, 1, 1));
  EXPECT_EQ(dst.ColorAt(1, 0), RGB(9, 9, 9));
  EXPECT_EQ(dst.ColorAt(2, 4), RGB(9, 9, 9));
}

TEST(Blit, StretchEnlargesNearestAndShrinksWithAnd) {
  Page src(2, 2);
  src.bitmap()->row(0)[0] = 0x0F0F0F;
  src.bitmap()->row(0)[1] = 0xF0F0F0;
  src.bitmap()->row(1)[0] = 0x00FF00;
  src.bitmap()->row(1)[1] = 0xFFFFFF;
  Page big(4, 4, 0);
  // Each source pixel becomes a 2 by 2 block, so (1, 1) comes from (0, 0), (2, 1) from (1, 0) and
  // (0, 3) from (0, 1).
  StretchBlt(big.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(big.At(1, 1), 0x0F0F0Fu);
  EXPECT_EQ(big.At(2, 1), 0xF0F0F0u);
  EXPECT_EQ(big.At(0, 3), 0x00FF00u);
  Page small(1, 1, 0);
  StretchBlt(small.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(small.At(0, 0), 0x0F0F0Fu & 0xF0F0F0u & 0x00FF00u);
  Page mirror(2, 1, 0);
  // A width of -2 starting at x 1 runs leftwards over pixels 1 and 0, so source pixel 0 lands on
  // the right.
  StretchBlt(mirror.dc(), 1, 0, -2, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(mirror.At(0, 0), 0xF0F0F0u);
  EXPECT_EQ(mirror.At(1, 0), 0x0F0F0Fu);
}

TEST(Bits, RoundTripInRowFormatAndTopByteCleared) {
  Page page(3, 2);
  const std::uint32_t in[6] = {0xFF000001, 2, 3, 4, 5, 0xAB000006};
  // Both calls count in bytes: 6 pixels of 4 bytes are 24. The first and last values carry a top
  // byte that must be gone when read back.
  EXPECT_EQ(SetBitmapBits(page.bitmap(), sizeof in, in), 24);
  std::uint32_t out[6] = {};
  EXPECT_EQ(GetBitmapBits(page.bitmap(), sizeof out, out), 24);
  EXPECT_EQ(out[0], 1u);
  EXPECT_EQ(out[5], 6u);
  EXPECT_EQ(GetPixel(page.dc(), 2, 0), PixelToColor(3));
  // Short buffers are filled up to their size and no further.
  std::uint32_t part[6] = {};
  EXPECT_EQ(GetBitmapBits(page.bitmap(), 8, part), 8);
  EXPECT_EQ(part[2], 0u);
}

TEST(Bits, BitmapOverForeignMemoryUsesItsStride) {
  std::uint32_t mem[2 * 5] = {};
  // Each row has 3 visible pixels and 2 of padding, a stride of 20 bytes. The bitmap draws
  // straight into mem, so pixel (2, 1) is element 5 + 2.
  HBITMAP b = CreateBitmapOver(mem, 3, 2, 5 * 4);
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, b);
  SetPixelV(dc, 2, 1, RGB(0, 0, 255));
  EXPECT_EQ(mem[5 + 2], 0x0000FFu);
  std::uint32_t out[6] = {};
  // Reading back drops the padding: 2 rows of 3 pixels make 24 bytes, and pixel (2, 1) moves from
  // element 7 to element 5.
  EXPECT_EQ(GetBitmapBits(b, sizeof out, out), 24);
  EXPECT_EQ(out[5], 0x0000FFu);
  // The context goes first, since a bitmap that is still selected cannot be deleted.
  DeleteDC(dc);
  DeleteObject(b);
  // Three pixels need 12 bytes, so a stride of 6 would make the rows overlap and is refused.
  EXPECT_EQ(CreateBitmapOver(mem, 3, 2, 6), nullptr);
}

}  // namespace
}  // namespace gditest
