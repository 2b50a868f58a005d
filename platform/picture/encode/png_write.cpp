// PNG files from a block of pixels, encoded into memory with libpng. libpng
// reports errors by longjmp: the function that sets the jump point holds
// nothing that needs a destructor after it. Depends on libpng and the
// kernel layer.
#include <png.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/picture/encode/encode.h"

namespace platform::encode {
namespace {

// Pages are mostly flat areas and repeated rows, which zlib's fastest level
// already finds without row filters (a page row is well inside its 32 KiB
// window); filtering bought 15 % smaller files at 30 % more time
// (bench/save has the figures).
constexpr int kPngLevel = 1;
constexpr int kPngFilters = PNG_FILTER_NONE;

struct PngSink {
  std::string* out;
  std::string error;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->out->append(reinterpret_cast<const char*>(data), length);
}
void PngFlush(png_structp) {}
void PngError(png_structp png, png_const_charp message) {
  static_cast<PngSink*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodePng(const PixelView& picture, std::string* out) {
  PngSink sink{out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  if (png == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (sink.error.empty()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
      SetLastErrorReason(ERROR_WRITE_FAULT, sink.error);
    }
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, kPngLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Pixels are blue, green, red, unused in memory: drop the fourth byte and
  // swap the order on the way out, with no copy of the rows.
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_bgr(png);
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, reinterpret_cast<png_bytep>(picture.row(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace platform::encode
