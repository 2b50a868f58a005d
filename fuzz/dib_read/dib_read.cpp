// Fuzz target: reading a bitmap file from bytes (the reader behind
// ReadDIBFile and LoadDIB), then turning what it gives into a bitmap and
// back into a DIB. Whatever the bytes, nothing is read or written outside a
// block and a DIB that comes out is consistent with its block.
// Builds from graphics/dibutil.cpp, platform/gdi, platform/kernel and
// platform/user/screen_dc.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/winvek.h"
#include "platform/gdi/dib.h"
#include "platform/kernel/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL dib = platform::ReadDIBFromBytes(data, size);
  if (dib == nullptr) return 0;
  char* bytes = static_cast<char*>(platform::GlobalLock(dib));
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes, sizeof h);
  platform::DibRef ref;
  // What the reader gives is a DIB its own block holds: 40-byte header,
  // bottom-up rows, every byte inside.
  if (h.biSize != 40 || h.biHeight <= 0 ||
      !platform::PackedDibRef(bytes, platform::GlobalSize(dib), &ref) ||
      static_cast<std::size_t>(FindDIBBits(bytes) - bytes) + h.biSizeImage !=
          platform::GlobalSize(dib)) {
    std::abort();
  }
  platform::GlobalUnlock(dib);
  // Small pictures go on through the conversions (large ones would only
  // slow the fuzzer down).
  if (static_cast<std::int64_t>(h.biWidth) * h.biHeight <= 1 << 12) {
    HBITMAP bitmap = DIBToBitmap(dib, nullptr);
    if (bitmap == nullptr) std::abort();
    HANDLE back = ChangeBitmapFormat(bitmap, 4, BI_RLE4, nullptr);
    if (back != nullptr) platform::GlobalFree(back);  // as DestroyDIB
    DeleteObject(bitmap);
  }
  platform::GlobalFree(dib);  // as DestroyDIB
  return 0;
}
