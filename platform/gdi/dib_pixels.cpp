// A DIB decoded into the pixels that are drawn: where its parts lie (a
// packed DIB, a bitmap file in memory), the picture's size, and its rows
// decoded once into the caller's buffer, with an icon's AND mask and the
// alpha a bitmap carries. Depends on dib_internal.h.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/dib_internal.h"

namespace platform {
namespace {

constexpr std::uint64_t kMinCodedPixels = std::uint64_t{1} << 20;
constexpr std::uint64_t kPixelsPerCodedByte = 256;

// The format of the picture itself: for an icon, the colour rows only.
bool picture_format(const DibRef& dib, const DibPixelOptions& options, dib::DibFormat* f) {
  if (!options.icon) {
    if (!dib::ParseDib(dib, f)) return false;
  } else {
    // Half of the height the header gives; the AND mask follows the rows.
    if (!dib::ParseDib(dib, f, 0)) return false;
    const bool coded = f->compression == BI_RLE8 || f->compression == BI_RLE4;
    if (coded || f->top_down || f->height < 2) return false;
    const int rows = f->height / 2;
    if (!dib::ParseDib(dib, f, rows)) return false;
    f->height = rows;
  }
  if (f->compression == BI_RLE8 || f->compression == BI_RLE4) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(f->width) * f->height;
    if (pixels > std::max(kMinCodedPixels, kPixelsPerCodedByte * dib.bits_size)) return false;
  }
  // An icon's 32-bit colours without masks keep alpha in their top byte.
  if (options.icon && f->bits == 32 && f->alpha.width == 0) dib::make_mask(0xFF000000u, &f->alpha);
  return true;
}

bool any_alpha(const std::uint32_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    if ((row[x] >> 24) != 0) return true;
  }
  return false;
}

bool any_translucent(const std::uint32_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    if ((row[x] >> 24) != 0xFF) return true;
  }
  return false;
}

// Where an icon's AND mask is set the pixel is transparent; rows of the
// mask that the bytes do not hold leave their pixels opaque. The mask's
// rows run bottom-up, as the colour rows of an icon always do.
void apply_and_mask(const dib::DibFormat& f, const DibRef& dib, int y, std::uint32_t* row) {
  const std::uint64_t stride = dib::row_bytes(static_cast<std::uint64_t>(f.width), 1);
  const std::uint64_t from =
      f.stride * static_cast<std::uint64_t>(f.height) + (f.height - 1 - y) * stride;
  if (from + stride > dib.bits_size) return;
  const std::uint8_t* m = static_cast<const std::uint8_t*>(dib.bits) + from;
  for (int x = 0; x < f.width; ++x) {
    if ((m[x >> 3] >> (7 - (x & 7))) & 1) row[x] = 0;
  }
}

}  // namespace

bool SplitPackedDib(const void* packed, std::size_t size, DibRef* out) {
  *out = DibRef{};
  if (packed == nullptr || size < 4) return false;
  const auto* p = static_cast<const std::uint8_t*>(packed);
  dib::DibFormat f;
  // With no pixel data yet, only the header, masks and table are checked.
  if (!dib::ParseDib(DibRef{packed, size, p, 0}, &f, 0) || f.table_end > size) return false;
  const auto table_end = static_cast<std::size_t>(f.table_end);
  *out = DibRef{packed, table_end, p + table_end, size - table_end};
  return true;
}

bool BitmapFileDibRef(const std::uint8_t* data, std::size_t size, DibRef* out) {
  *out = DibRef{};
  constexpr std::size_t kFileHeader = 14;
  if (data == nullptr || size < kFileHeader + 4 || dib::load16(data) != 0x4D42) return false;
  if (!SplitPackedDib(data + kFileHeader, size - kFileHeader, out)) return false;
  const std::uint32_t off_bits = dib::load32(data + 10);
  if (off_bits != 0) {
    if (off_bits > size) return false;
    out->bits = data + off_bits;
    out->bits_size = size - off_bits;
  }
  return true;
}

bool MeasureDib(const DibRef& dib, const DibPixelOptions& options, DibPictureSize* out) {
  dib::DibFormat f;
  if (!picture_format(dib, options, &f)) return false;
  *out = DibPictureSize{f.width, f.height, f.top_down};
  return true;
}

DibRowReader::DibRowReader() = default;
DibRowReader::~DibRowReader() = default;

int DibRowReader::width() const {
  return format_ ? format_->width : 0;
}
int DibRowReader::height() const {
  return format_ ? format_->height : 0;
}

bool DibRowReader::Open(const DibRef& dib, const DibPixelOptions& options) {
  format_.reset();
  has_alpha_ = translucent_ = false;
  auto f = std::make_unique<dib::DibFormat>();
  if (!picture_format(dib, options, f.get())) return false;
  if (f->compression == BI_RLE8 || f->compression == BI_RLE4) return false;
  if (options.alpha && f->bits <= 8) dib::WithOpaqueTable(f.get());
  format_ = std::move(f);
  dib_ = dib;
  options_ = options;
  if (!options.alpha) return true;
  const dib::DibFormat& fmt = *format_;
  const auto* bits = static_cast<const std::uint8_t*>(dib.bits);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(fmt.width));
  // Alpha all 0 means the picture has none: it is opaque.
  for (int y = 0; y < fmt.height && fmt.alpha.width != 0 && !has_alpha_; ++y) {
    dib::DecodeDibRow(fmt, bits, y, row.data(), true);
    has_alpha_ = any_alpha(row.data(), fmt.width);
  }
  for (int y = 0; y < fmt.height && (has_alpha_ || options.icon) && !translucent_; ++y) {
    ReadRow(y, row.data());
    translucent_ = any_translucent(row.data(), fmt.width);
  }
  return true;
}

void DibRowReader::ReadRow(int y, std::uint32_t* out) const {
  const dib::DibFormat& f = *format_;
  dib::DecodeDibRow(f, static_cast<const std::uint8_t*>(dib_.bits), y, out, options_.alpha);
  if (!options_.alpha || has_alpha_) return;
  if (f.alpha.width != 0) {
    for (int x = 0; x < f.width; ++x) out[x] |= 0xFF000000u;
  }
  if (options_.icon) apply_and_mask(f, dib_, y, out);
}

bool DecodeDibPixels(const DibRef& dib, const DibPixelOptions& options, const PixelView& view,
                     bool* translucent) {
  if (translucent != nullptr) *translucent = false;
  dib::DibFormat f;
  if (!picture_format(dib, options, &f)) return false;
  if (view.empty() || view.width < f.width || view.height < f.height || view.stride % 4 != 0) {
    return false;
  }
  PixelView out = view;
  out.format = options.alpha ? PixelFormat::kArgb : PixelFormat::kXrgb;
  if (f.compression != BI_RLE8 && f.compression != BI_RLE4) {
    DibRowReader rows;
    if (!rows.Open(dib, options)) return false;
    for (int y = 0; y < f.height; ++y) rows.ReadRow(y, out.row(y));
    if (translucent != nullptr) *translucent = rows.translucent();
    return true;
  }
  dib::DecodeDib(f, static_cast<const std::uint8_t*>(dib.bits), out.pixels, out.stride / 4,
                 options.alpha);
  // Run-length codes may skip pixels, which stay transparent.
  if (options.alpha && translucent != nullptr) {
    for (int y = 0; y < f.height && !*translucent; ++y) {
      *translucent = any_translucent(out.row(y), f.width);
    }
  }
  return true;
}

}  // namespace platform
