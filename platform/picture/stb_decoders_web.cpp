// PNG, JPEG and GIF pictures in the browser build, decoded with stb_image
// (Debian's libstb-dev, compiled in) where the desktop build uses libpng,
// libjpeg-turbo and giflib. What differs: a JPEG is always decoded at full
// size and drawn as stored (its EXIF orientation is not applied), and a GIF
// gives its first frame as stb_image composes it.
// Depends on decoders.h and stb_image.
#include <cstring>

#include "platform/picture/decoders.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb_image.h>

namespace platform::picture {
namespace {

// The whole picture through stb_image, as 0xAARRGGBB pixels.
std::optional<Image> Decode(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const int bytes = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, bytes, &width, &height, &channels)) return std::nullopt;
  if (!SizeAllowed(width, height)) return std::nullopt;
  stbi_uc* rgba = stbi_load_from_memory(data, bytes, &width, &height, &channels, 4);
  if (rgba == nullptr) return std::nullopt;
  std::optional<Image> image = MakeImage(width, height, Fill::kUninitialized);
  if (image) {
    const stbi_uc* p = rgba;
    bool alpha = false;
    for (std::uint32_t& pixel : image->pixels) {
      pixel = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
              static_cast<std::uint32_t>(p[1]) << 8 | p[2];
      alpha = alpha || p[3] != 0xFF;
      p += 4;
    }
    image->alpha = alpha;
  }
  stbi_image_free(rgba);
  return image;
}

}  // namespace

bool LooksLikeJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<JpegInfo> ReadJpegInfo(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeJpeg(data, size) || size > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels))
    return std::nullopt;
  if (!SizeAllowed(width, height)) return std::nullopt;
  return JpegInfo{width, height, 1};
}

std::optional<Image> DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int64_t,
                                std::int64_t) {
  if (!LooksLikeJpeg(data, size)) return std::nullopt;
  return Decode(data, size);
}

bool LooksLikePng(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

std::optional<Image> DecodePng(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikePng(data, size)) return std::nullopt;
  return Decode(data, size);
}

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

std::optional<Image> DecodeGif(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeGif(data, size)) return std::nullopt;
  return Decode(data, size);
}

// stb_image gives whole pictures only: their rows are handed on from there.
std::unique_ptr<PictureRows> ReadPngRows(const std::uint8_t* data, std::size_t size) {
  std::optional<Image> image = DecodePng(data, size);
  if (!image) return nullptr;
  return std::make_unique<ImageRows>(std::move(*image));
}

std::unique_ptr<PictureRows> ReadGifRows(const std::uint8_t* data, std::size_t size) {
  std::optional<Image> image = DecodeGif(data, size);
  if (!image) return nullptr;
  return std::make_unique<ImageRows>(std::move(*image));
}

}  // namespace platform::picture
