// bitmap_file_save.cpp: a page block packed into a 24-bit DIB and written as
// a bitmap file, with the bytes the bitmap-file routines give (file header,
// information header, rows). Depends on the platform layer.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/bitmap_file_save.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/print/atomic_file.h"

using namespace platform;

namespace vek {
namespace {
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const std::uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (std::uint32_t{at[3]} << 24);
}
}  // namespace

HGLOBAL PackBitmapDIB(HBITMAP bitmap) {
  if (bitmap == nullptr || bitmap->bits_pixel != 32) return nullptr;
  const std::size_t row = (static_cast<std::size_t>(bitmap->width) * 24 + 31) / 32 * 4;
  const std::size_t image = row * bitmap->height;
  HGLOBAL dib = GlobalAlloc(GHND, 40 + image);
  if (dib == nullptr) return nullptr;
  auto* p = static_cast<std::uint8_t*>(GlobalLock(dib));
  Put32(p, 40);
  Put32(p + 4, static_cast<std::uint32_t>(bitmap->width));
  Put32(p + 8, static_cast<std::uint32_t>(bitmap->height));
  Put16(p + 12, 1);
  Put16(p + 14, 24);
  Put32(p + 20, static_cast<std::uint32_t>(image));
  for (int y = 0; y < bitmap->height; ++y) {
    const std::uint32_t* in = bitmap->row(bitmap->height - 1 - y);
    std::uint8_t* out = p + 40 + row * y;
    for (int x = 0; x < bitmap->width; ++x) {
      out[3 * x] = static_cast<std::uint8_t>(in[x]);
      out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
      out[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
    }
  }
  GlobalUnlock(dib);
  return dib;
}

// As SaveDIB writes an uncompressed 24-bit DIB: biSizeImage brought up to
// date, bfSize and bfOffBits from it, then the header and the DIB's bytes.
std::string WriteBitmapFile(HGLOBAL dib, const std::string& name) {
  auto* p = static_cast<std::uint8_t*>(GlobalLock(dib));
  if (p == nullptr) return "The picture's memory cannot be reached.";
  const std::uint64_t width = Get32(p + 4), height = Get32(p + 8);
  const std::uint64_t image = (24 * width + 31) / 32 * 4 * height;
  Put32(p + 20, static_cast<std::uint32_t>(image));
  std::uint8_t header[14] = {'B', 'M'};
  Put32(header + 2, static_cast<std::uint32_t>(14 + 40 + image));
  Put32(header + 10, 54);
  print::AtomicFile file;
  std::string error;
  const bool ok = file.Open(name, &error) && file.Write(header, 14, &error) &&
                  file.Write(p, 40 + image, &error) && file.Commit(&error);
  GlobalUnlock(dib);
  return ok ? std::string() : error;
}

}  // namespace vek
