// Fuzz target: PNG pictures (every colour type and depth, transparency,
// interlacing, drawing). Depends on platform/picture.
#include "fuzz/pic_common.h"
#include "platform/picture/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picfuzz::limit();
  if (auto image = platform::picture::DecodePng(data, size)) picfuzz::draw(*image);
  return 0;
}
