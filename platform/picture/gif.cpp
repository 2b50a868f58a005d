// GIF pictures through giflib: the first frame on the logical screen,
// interlaced or not, with its transparent colour; the screen outside the
// frame is transparent.
// Depends on decoders.h and giflib.
#include <gif_lib.h>

#include <algorithm>

#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

int read_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* bytes = static_cast<ByteReader*>(gif->UserData);
  const std::size_t len = std::min<std::size_t>(n < 0 ? 0 : n, bytes->remaining());
  if (len > 0) std::memcpy(out, bytes->take(len), len);
  return static_cast<int>(len);
}

struct GifFile {
  GifFileType* gif = nullptr;
  ~GifFile() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

// The colours of a frame as opaque surface pixels; indices beyond the map
// are black, as the map's unused entries would be.
void palette(const ColorMapObject* map, int transparent, std::uint32_t (&out)[256]) {
  for (int i = 0; i < 256; ++i) out[i] = 0xFF000000u;
  if (map != nullptr && map->Colors != nullptr) {
    const int n = std::min(map->ColorCount, 256);
    for (int i = 0; i < n; ++i) {
      const GifColorType& c = map->Colors[i];
      out[i] = 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  }
  if (transparent >= 0 && transparent < 256) out[transparent] = 0;
}

}  // namespace

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

std::optional<Image> DecodeGif(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeGif(data, size)) return std::nullopt;
  ByteReader bytes(data, size);
  GifFile file;
  int error = 0;
  file.gif = DGifOpen(&bytes, read_bytes, &error);
  if (file.gif == nullptr) return std::nullopt;
  GifFileType* gif = file.gif;

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return std::nullopt;
    if (type == TERMINATE_RECORD_TYPE) return std::nullopt;  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return std::nullopt;
      // Graphic control: flags, delay (2 bytes), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
        transparent = (ext[1] & 1) ? ext[4] : -1;
      }
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return std::nullopt;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    break;
  }

  const GifImageDesc& frame = gif->Image;
  const std::int64_t left = frame.Left, top = frame.Top;
  const std::int64_t fw = frame.Width, fh = frame.Height;
  if (!SizeAllowed(fw, fh)) return std::nullopt;
  // A frame reaching past the logical screen enlarges it.
  const std::int64_t width = std::max<std::int64_t>(gif->SWidth, left + fw);
  const std::int64_t height = std::max<std::int64_t>(gif->SHeight, top + fh);
  // Only a plain frame covering the whole screen writes every pixel in order.
  const bool covers = !frame.Interlace && width == fw && height == fh;
  std::optional<Image> image =
      MakeImage(width, height, covers ? Fill::kUninitialized : Fill::kClear);
  if (!image) return std::nullopt;
  image->alpha = true;
  std::uint32_t colors[256];
  palette(frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap, transparent, colors);

  std::vector<GifPixelType> line(static_cast<std::size_t>(fw));
  auto put_row = [&](std::int64_t y) {
    std::uint32_t* out = image->row(static_cast<int>(top + y)) + left;
    for (std::int64_t x = 0; x < fw; ++x) out[x] = colors[line[x]];
  };
  // A frame broken part way keeps the rows decoded so far.
  if (frame.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (std::int64_t y = kStart[pass]; y < fh; y += kStep[pass]) {
        if (DGifGetLine(gif, line.data(), static_cast<int>(fw)) == GIF_ERROR) return image;
        put_row(y);
      }
    }
  } else {
    for (std::int64_t y = 0; y < fh; ++y) {
      if (DGifGetLine(gif, line.data(), static_cast<int>(fw)) == GIF_ERROR) {
        if (covers) image->clear_rows_from(static_cast<int>(y));
        return image;
      }
      put_row(y);
    }
  }
  if (transparent < 0 && width == fw && height == fh) image->alpha = false;
  return image;
}

}  // namespace platform::picture
