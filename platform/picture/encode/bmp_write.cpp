// Bitmap files: the one routine that writes them (file header, then a
// packed DIB's header and colour table, then its pixels), and a block of
// pixels as a 24-bit file converted a band at a time. Depends on the kernel
// layer.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"

namespace platform::encode {
namespace {

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr std::uint64_t kFileHeader = 14;
constexpr std::uint64_t kInfoHeader = 40;
// Bands of about 256 KiB: few writes, and a buffer that stays in the cache.
constexpr std::size_t kBandBytes = 256 * 1024;

bool TooLarge() {
  SetLastErrorReason(ERROR_INVALID_PARAMETER, "The picture is too large for a bitmap file");
  return false;
}

}  // namespace

bool WriteBitmapFile(const std::string& path, std::string_view dib_head, std::uint64_t image_bytes,
                     const std::function<bool(AtomicFile& file)>& write_image) {
  const std::uint64_t size = kFileHeader + dib_head.size() + image_bytes;
  if (size > 0xFFFFFFFFu) return TooLarge();
  std::uint8_t header[kFileHeader] = {'B', 'M'};
  Put32(header + 2, static_cast<std::uint32_t>(size));                            // bfSize
  Put32(header + 10, static_cast<std::uint32_t>(kFileHeader + dib_head.size()));  // bfOffBits
  AtomicFile file;
  return file.Open(path) && file.Write(header, sizeof header) &&
         file.Write(dib_head.data(), dib_head.size()) && write_image(file) && file.Commit();
}

bool WriteBmp(const std::string& path, const PixelView& picture) {
  if (picture.empty()) {
    SetLastErrorReason(ERROR_INVALID_PARAMETER, "There is no picture to save");
    return false;
  }
  const auto width = static_cast<std::uint64_t>(picture.width);
  const auto height = static_cast<std::uint64_t>(picture.height);
  const std::uint64_t row = (24 * width + 31) / 32 * 4;
  const std::uint64_t image = row * height;
  if (image > 0xFFFFFFFFu) return TooLarge();

  std::uint8_t info[kInfoHeader] = {};
  Put32(info, kInfoHeader);  // biSize
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(height));
  Put16(info + 12, 1);   // planes
  Put16(info + 14, 24);  // bits per pixel
  Put32(info + 20, static_cast<std::uint32_t>(image));

  const std::uint64_t rows_per_band = std::max<std::uint64_t>(1, kBandBytes / row);
  std::vector<std::uint8_t> band;
  try {
    band.assign(rows_per_band * row, 0);  // padding stays 0
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const auto write_rows = [&](AtomicFile& file) {
    for (std::uint64_t done = 0; done < height;) {
      const std::uint64_t n = std::min(rows_per_band, height - done);
      for (std::uint64_t r = 0; r < n; ++r) {
        // File rows run from the bottom of the picture up.
        const std::uint32_t* in = picture.row(static_cast<int>(height - 1 - (done + r)));
        std::uint8_t* out = &band[r * row];
        for (std::uint64_t x = 0; x < width; ++x) {
          const std::uint32_t p = in[x];
          out[3 * x] = static_cast<std::uint8_t>(p);
          out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
          out[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
        }
      }
      if (!file.Write(band.data(), n * row)) return false;
      done += n;
    }
    return true;
  };
  return WriteBitmapFile(path, std::string_view(reinterpret_cast<const char*>(info), sizeof info),
                         image, write_rows);
}

}  // namespace platform::encode
