// libFuzzer target of the metafile player: any bytes are recognised, parsed,
// measured and played onto a small memory page, into a target that fits it
// and into one far larger. Seeds are the test samples.
// Depends on platform/picture/metafile.h and platform/gdi.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/picture/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform;
  picture::LooksLikeMetafile(data, size);
  auto mf = picture::ParseMetafile(data, size);
  if (!mf) return 0;
  picture::MetafileSize(*mf);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 48, 32);
  HGDIOBJ old = SelectObject(dc, bmp);
  picture::PlayMetafile(*mf, dc, RECT{0, 0, 48, 32});
  picture::PlayMetafile(*mf, dc, RECT{-3000, 30, 90000, -500});
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return 0;
}
