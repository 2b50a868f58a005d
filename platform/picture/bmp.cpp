// Bitmap files and the DIBs inside icons, decoded by the drawing layer's one
// DIB decoder: every header (core headers too), depth, compression and
// mask, with the alpha a bitmap carries and an icon's AND mask.
// Uncompressed rows are decoded one at a time as they are drawn, straight
// from the file's bytes; run-length coded ones once, into the picture.
// Depends on decoders.h and platform/gdi/dib.h.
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

// Uncompressed rows, any row at any time; the last one is kept, as an
// enlarged picture asks for it again and again.
class DibRows : public PictureRows {
 public:
  bool open(const DibRef& dib, bool icon) {
    if (!reader_.Open(dib, DibPixelOptions{.icon = icon, .alpha = true})) return false;
    if (!SizeAllowed(reader_.width(), reader_.height())) return false;
    line_.resize(static_cast<std::size_t>(reader_.width()));
    width = reader_.width(), height = reader_.height(), alpha = reader_.translucent();
    return true;
  }
  const std::uint32_t* row(int y) override {
    if (y != last_) reader_.ReadRow(y, line_.data());
    last_ = y;
    return line_.data();
  }

 private:
  DibRowReader reader_;
  PixelBuffer line_;
  int last_ = -1;
};

std::unique_ptr<PictureRows> read_rows(const DibRef& dib, bool icon) {
  auto rows = std::make_unique<DibRows>();
  if (rows->open(dib, icon)) return rows;
  // Run-length codes (or no DIB we read).
  std::optional<Image> image = decode(dib, icon);
  if (!image) return nullptr;
  return std::make_unique<ImageRows>(std::move(*image));
}

}  // namespace

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size) {
  return size >= 18 && data[0] == 'B' && data[1] == 'M';
}

std::unique_ptr<PictureRows> ReadBmpRows(const std::uint8_t* data, std::size_t size) {
  DibRef dib;
  if (!LooksLikeBmp(data, size) || !BitmapFileDibRef(data, size, &dib)) return nullptr;
  return read_rows(dib, false);
}

std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  DibRef dib;
  if (!LooksLikeBmp(data, size) || !BitmapFileDibRef(data, size, &dib)) return std::nullopt;
  return decode(dib, false);
}

std::unique_ptr<PictureRows> ReadIconDibRows(const std::uint8_t* data, std::size_t size) {
  DibRef dib;
  if (!SplitPackedDib(data, size, &dib)) return nullptr;
  return read_rows(dib, true);
}

}  // namespace platform::picture
