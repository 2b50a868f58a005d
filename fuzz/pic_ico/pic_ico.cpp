// Fuzz target: icons and cursors through the picture loader (directory,
// the entry chosen per size, DIB entries with AND masks, PNG entries).
// Depends on platform/picture.
#include "fuzz/pic_common.h"
#include "platform/picture/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picfuzz::limit();
  using namespace platform::picture;
  if (!LooksLikeIcon(data, size)) return 0;
  if (auto picture = LoadPictureFromBytes(data, size)) picfuzz::draw(*picture);
  return 0;
}
