// PNG and JPEG files of the browser build, encoded into memory with
// stb_image_write (Debian's libstb-dev, compiled in) where the desktop build
// uses libpng and libjpeg-turbo; the bytes differ, the pixels do not (JPEG
// at the same quality, 92). GIF files are not written in the browser.
// Depends on stb_image_write and the kernel layer.
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace platform::encode {
namespace {

constexpr int kJpegQuality = 92;

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// Rows of red, green, blue bytes, top row first.
bool ToRgb(const PixelView& picture, std::vector<unsigned char>* rgb) {
  try {
    rgb->resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  unsigned char* out = rgb->data();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* row = picture.row(y);
    for (int x = 0; x < picture.width; ++x) {
      *out++ = static_cast<unsigned char>(row[x] >> 16);
      *out++ = static_cast<unsigned char>(row[x] >> 8);
      *out++ = static_cast<unsigned char>(row[x]);
    }
  }
  return true;
}

}  // namespace

bool EncodePng(const PixelView& picture, std::string* out) {
  std::vector<unsigned char> rgb;
  if (!ToRgb(picture, &rgb)) return false;
  if (!stbi_write_png_to_func(Append, out, picture.width, picture.height, 3, rgb.data(),
                              picture.width * 3)) {
    SetLastErrorReason(ERROR_WRITE_FAULT, "the PNG encoder refused the picture");
    return false;
  }
  return true;
}

bool EncodeJpeg(const PixelView& picture, std::string* out) {
  std::vector<unsigned char> rgb;
  if (!ToRgb(picture, &rgb)) return false;
  if (!stbi_write_jpg_to_func(Append, out, picture.width, picture.height, 3, rgb.data(),
                              kJpegQuality)) {
    SetLastErrorReason(ERROR_WRITE_FAULT, "the JPEG encoder refused the picture");
    return false;
  }
  return true;
}

bool EncodeGif(const PixelView&, std::string*) {
  SetLastErrorReason(ERROR_NOT_SUPPORTED, "GIF files are not written in the browser build");
  return false;
}

}  // namespace platform::encode
