// bitmap_file_save.cpp: a page block written as a 24-bit bitmap file with
// the bytes the bitmap-file routines give (file header, information header,
// rows). Depends on the platform layer.
#include "graphics/bitmap_file_save.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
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

// Bands of about 256 KiB: few writes, and a buffer that stays in the cache.
constexpr std::size_t kBandBytes = 256 * 1024;

}  // namespace

std::string WriteBitmapFile(HBITMAP bitmap, const std::string& name) {
  if (bitmap == nullptr || bitmap->bits_pixel != 32 || bitmap->width <= 0 || bitmap->height <= 0) {
    return "There is no picture to save.";
  }
  const std::uint64_t width = static_cast<std::uint64_t>(bitmap->width);
  const std::uint64_t height = static_cast<std::uint64_t>(bitmap->height);
  const std::uint64_t row = (24 * width + 31) / 32 * 4;
  const std::uint64_t image = row * height;
  if (14 + 40 + image > 0xFFFFFFFFu) return "The picture is too large for a bitmap file.";

  std::uint8_t header[54] = {'B', 'M'};
  Put32(header + 2, static_cast<std::uint32_t>(54 + image));  // bfSize
  Put32(header + 10, 54);                                     // bfOffBits
  Put32(header + 14, 40);                                     // biSize
  Put32(header + 18, static_cast<std::uint32_t>(width));
  Put32(header + 22, static_cast<std::uint32_t>(height));
  Put16(header + 26, 1);   // planes
  Put16(header + 28, 24);  // bits per pixel
  Put32(header + 34, static_cast<std::uint32_t>(image));

  print::AtomicFile file;
  std::string error;
  if (!file.Open(name, &error) || !file.Write(header, sizeof header, &error)) return error;
  const std::uint64_t rows_per_band = std::max<std::uint64_t>(1, kBandBytes / row);
  std::vector<std::uint8_t> band(rows_per_band * row, 0);  // padding stays 0
  for (std::uint64_t done = 0; done < height;) {
    const std::uint64_t n = std::min(rows_per_band, height - done);
    for (std::uint64_t r = 0; r < n; ++r) {
      // File rows run from the bottom of the picture up.
      const std::uint32_t* in = bitmap->row(static_cast<int>(height - 1 - (done + r)));
      std::uint8_t* out = &band[r * row];
      for (std::uint64_t x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        out[3 * x] = static_cast<std::uint8_t>(p);
        out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
      }
    }
    if (!file.Write(band.data(), n * row, &error)) return error;
    done += n;
  }
  return file.Commit(&error) ? std::string() : error;
}

}  // namespace vek
