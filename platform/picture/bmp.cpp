// Bitmap files and the DIBs inside icons, decoded by the drawing layer's one
// DIB decoder straight into the picture that is drawn: every header (core
// headers too), depth, compression and mask, with the alpha a bitmap
// carries and an icon's AND mask. Depends on decoders.h and
// platform/gdi/dib.h.
#include "platform/gdi/dib.h"
#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

// The picture of `dib`, allocated once at its size and decoded into.
std::optional<Image> decode(const DibRef& dib, bool icon) {
  const DibPixelOptions options{.icon = icon, .alpha = true};
  DibPictureSize size;
  if (!MeasureDib(dib, options, &size)) return std::nullopt;
  std::optional<Image> image = MakeImage(size.width, size.height, Fill::kUninitialized);
  if (!image) return std::nullopt;
  bool translucent = false;
  if (!DecodeDibPixels(dib, options, image->view(), &translucent)) return std::nullopt;
  image->alpha = translucent;
  return image;
}

}  // namespace

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size) {
  return size >= 18 && data[0] == 'B' && data[1] == 'M';
}

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  DibRef dib;
  if (!LooksLikeBmp(data, size) || !BitmapFileDibRef(data, size, &dib)) return std::nullopt;
  return decode(dib, false);
}

std::optional<Image> DecodeIconDib(const std::uint8_t* data, std::size_t size) {
  DibRef dib;
  if (!SplitPackedDib(data, size, &dib)) return std::nullopt;
  return decode(dib, true);
}

}  // namespace platform::picture
