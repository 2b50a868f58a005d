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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    if (static_cast<std::int64_t>(bm.bmWidth) * bm.bmHeight <= 1 << 16) {
      HPALETTE palette = CreateDIBPalette(block);
      HANDLE coded = ChangeBitmapFormat(bitmap, 4, BI_RLE4, palette);
      if (coded != nullptr) {
        HBITMAP again = DIBToBitmap(coded, palette);
        if (again != nullptr) DeleteObject(again);
        DestroyDIB(coded);
      }
      if (palette != nullptr) DeleteObject(palette);
    }
    DeleteObject(bitmap);
  }
  DestroyDIB(block);
  return 0;
}
