// Fuzz target: bitmap files through the picture loader, which decodes them
// with the drawing layer's DIB decoder (headers, colour tables, masks,
// alpha, run-length coding). Depends on platform/picture.
#include "fuzz/pic_common.h"
#include "platform/picture/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picfuzz::limit();
  if (auto image = platform::picture::DecodeBmp(data, size)) picfuzz::draw(*image);
  return 0;
}
