// Fuzz target: JPEG pictures (headers, EXIF orientation, full and
// reduced-scale decoding, drawing). Depends on platform/picture.
#include "fuzz/pic_common.h"
#include "platform/picture/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picfuzz::limit();
  using namespace platform::picture;
  if (!ReadJpegInfo(data, size)) return 0;
  if (auto image = DecodeJpeg(data, size)) picfuzz::draw(*image);
  // A target an eighth of the size or less: the smallest scale.
  if (auto image = DecodeJpeg(data, size, 1, 1)) picfuzz::draw(*image);
  return 0;
}
