// Fuzz target: DIBToBitmap of a packed DIB made by a program, that is any
// bytes in a movable block (information or core header, colour table,
// masks, rows, run-length codes). The block's size bounds every read: the
// result is a bitmap or null, never a read outside the block.
// Builds from graphics/dibutil.cpp, platform/gdi, platform/kernel and
// platform/user/screen_dc.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/winvek.h"
#include "platform/kernel/kernel.h"

namespace {

// Pixels the header claims (information or core header); 0 when unreadable.
std::int64_t claimed_pixels(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  std::uint32_t header;
  std::memcpy(&header, data, 4);
  if (header == 12) {
    std::uint16_t wh[2];
    std::memcpy(wh, data + 4, 4);
    return std::int64_t{wh[0]} * wh[1];
  }
  std::int32_t wh[2];
  std::memcpy(wh, data + 4, 8);
  return std::int64_t{wh[0]} * wh[1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pictures of millions of pixels (run-length codes make them from a few
  // bytes) are within the limits but only slow the search down.
  const std::int64_t pixels = claimed_pixels(data, size);
  if (pixels > (1 << 20) || pixels < -(1 << 20)) return 0;
  // An exact-size block, so that the sanitizer sees any read past its end.
  HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
  if (block == nullptr) return 0;
  if (size != 0) std::memcpy(platform::GlobalLock(block), data, size);
  platform::GlobalUnlock(block);
  HBITMAP bitmap = DIBToBitmap(block, nullptr);
  if (bitmap != nullptr) {
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    // Small pictures go on to a palette-coded DIB and back.
    if (static_cast<std::int64_t>(bm.bmWidth) * bm.bmHeight <= 1 << 12) {
      HPALETTE palette = CreateDIBPalette(block);
      HANDLE coded = ChangeBitmapFormat(bitmap, 4, BI_RLE4, palette);
      if (coded != nullptr) {
        HBITMAP again = DIBToBitmap(coded, palette);
        if (again != nullptr) DeleteObject(again);
        platform::GlobalFree(coded);  // as DestroyDIB
      }
      if (palette != nullptr) DeleteObject(palette);
    }
    DeleteObject(bitmap);
  }
  platform::GlobalFree(block);  // as DestroyDIB
  return 0;
}
