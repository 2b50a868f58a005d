// Bitmap files, through the drawing layer's reader of them, and the packed
// DIBs inside icons: a bounded reader of the information header, colour
// table, rows and AND mask, in checked 64-bit arithmetic.
// Depends on decoders.h and the drawing layer's DIB services (platform/gdi/dib.h).
#include <algorithm>
#include <array>
#include <span>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/picture/decoders.h"

namespace platform::picture {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// A colour mask: where its bits are and how wide, so that a sample scales
// to 0..255 whatever its width.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint32_t get(std::uint32_t v) const {
    if (bits == 0) return 0;
    const std::uint32_t s = (v & mask) >> shift;
    if (bits >= 8) return s >> (bits - 8);
    // Replicate the sample's bits to fill eight: 5-bit 31 becomes 255.
    std::uint32_t out = 0;
    for (int have = 0; have < 8; have += bits) out = (out << bits) | s;
    return (out >> (((8 + bits - 1) / bits) * bits - 8)) & 0xFF;
  }
};

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // positive: bottom-up rows
  bool top_down = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colors_used = 0;
  std::uint32_t masks[4] = {};  // red, green, blue, alpha
  std::size_t table_at = 0;
  int table_entry = 4;  // bytes per colour-table entry (3 in core headers)
};

bool read_header(ByteReader& r, Header* h) {
  std::uint32_t size = 0;
  if (!r.u32le(&size)) return false;
  if (size == 12) {
    std::uint16_t w = 0, ht = 0, planes = 0, bits = 0;
    if (!r.u16le(&w) || !r.u16le(&ht) || !r.u16le(&planes) || !r.u16le(&bits)) return false;
    h->width = w, h->height = ht, h->bits = bits, h->table_entry = 3;
    h->table_at = 12;
    return true;
  }
  if (size < 40 || size > r.size()) return false;
  std::int32_t w = 0, ht = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t image_size = 0, xppm = 0, yppm = 0, important = 0;
  if (!r.i32le(&w) || !r.i32le(&ht) || !r.u16le(&planes) || !r.u16le(&bits) ||
      !r.u32le(&h->compression) || !r.u32le(&image_size) || !r.u32le(&xppm) || !r.u32le(&yppm) ||
      !r.u32le(&h->colors_used) || !r.u32le(&important)) {
    return false;
  }
  h->width = w;
  h->top_down = ht < 0;
  h->height = ht < 0 ? -std::int64_t{ht} : ht;
  h->bits = bits;
  // Masks: inside a header of 52 bytes or more, else right after the
  // 40-byte header when the compression says they are there.
  const int in_file = h->compression == kBitFields ? 3 : h->compression == kAlphaBitFields ? 4 : 0;
  std::size_t table_at = size;
  if (size >= 52 || in_file > 0) {
    const int n = size >= 56 ? 4 : size >= 52 ? 3 : in_file;
    for (int i = 0; i < n; ++i) {
      if (!r.u32le(&h->masks[i])) return false;
    }
    if (size == 40) table_at += 4u * in_file;
  }
  h->table_at = table_at;
  return true;
}

// Run-length coded rows (8 or 4 bits, bottom-up): runs of one index (two
// alternating ones at 4 bits), literal stretches padded to 16 bits, end of
// row, end of picture and jumps. Pixels no code reaches stay transparent;
// runs that go past the row or the picture are cut there.
void decode_rle(ByteReader& r, int bits, const std::array<std::uint32_t, 256>& table,
                Image* image) {
  const std::int64_t w = image->width, h = image->height;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](unsigned index) {
    if (x < w && y < h) image->row(static_cast<int>(h - 1 - y))[x] = table[index & 0xFF];
    ++x;
  };
  std::uint8_t count = 0, value = 0;
  while (y < h && r.u8(&count) && r.u8(&value)) {
    if (count > 0) {
      for (unsigned i = 0; i < count && x < w; ++i) {
        put(bits == 8 ? value : (i & 1) ? value & 15 : value >> 4);
      }
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!r.u8(&dx) || !r.u8(&dy)) return;
      x += dx, y += dy;
    } else {
      const std::uint64_t bytes = bits == 8 ? value : (value + 1u) / 2;
      const std::uint8_t* lit = r.take(bytes);
      if (lit == nullptr || !r.skip(bytes & 1)) return;
      for (unsigned i = 0; i < value && x < w; ++i) {
        put(bits == 8 ? lit[i] : (i & 1) ? lit[i / 2] & 15 : lit[i / 2] >> 4);
      }
    }
  }
}

// Default masks of uncompressed 16 and 32-bit rows (no alpha).
void default_masks(Header* h) {
  if (h->compression != kRgb) return;
  if (h->bits == 16) {
    h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F, h->masks[3] = 0;
  } else if (h->bits == 32) {
    h->masks[0] = 0xFF0000, h->masks[1] = 0x00FF00, h->masks[2] = 0x0000FF, h->masks[3] = 0;
  }
}

}  // namespace

bool LooksLikeBmp(const std::uint8_t* data, std::size_t size) {
  return size >= 18 && data[0] == 'B' && data[1] == 'M';
}

std::optional<Image> DecodeDib(const std::uint8_t* dib, std::size_t size, std::size_t rows_at,
                               bool icon) {
  ByteReader r(dib, size);
  Header h;
  if (!read_header(r, &h)) return std::nullopt;
  const int b = h.bits;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return std::nullopt;
  const bool masked = h.compression == kBitFields || h.compression == kAlphaBitFields;
  const bool rle = (h.compression == kRle8 && b == 8) || (h.compression == kRle4 && b == 4);
  if (h.compression != kRgb && !rle && !(masked && (b == 16 || b == 32))) return std::nullopt;
  if ((icon || rle) && h.top_down) return std::nullopt;
  const std::int64_t height = icon ? h.height / 2 : h.height;
  if (!SizeAllowed(h.width, height)) return std::nullopt;
  default_masks(&h);

  // Colour table: what biClrUsed says, at most what the bit count can index.
  std::array<std::uint32_t, 256> table{};
  std::uint64_t entries = 0;
  if (b <= 8) {
    const std::uint64_t most = std::uint64_t{1} << b;
    entries = h.colors_used == 0 ? most : std::min<std::uint64_t>(h.colors_used, most);
  } else if (rows_at == 0) {
    entries = h.colors_used;  // present but unused: skipped to reach the rows
  }
  if (!r.seek(h.table_at)) return std::nullopt;
  const std::uint8_t* t = r.take(entries * h.table_entry);
  if (t == nullptr) return std::nullopt;
  if (b <= 8) {
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = t + i * h.table_entry;
      table[i] = 0xFF000000u | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
    for (std::uint64_t i = entries; i < 256; ++i) table[i] = 0xFF000000u;
  }
  if (rows_at != 0 && !r.seek(rows_at)) return std::nullopt;

  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * b + 31) / 32 * 4;
  const std::uint64_t mask_stride = (static_cast<std::uint64_t>(h.width) + 31) / 32 * 4;
  std::optional<Image> image = MakeImage(h.width, height);
  if (!image) return std::nullopt;
  if (rle) {
    image->alpha = true;
    decode_rle(r, b, table, &*image);
    return image;
  }
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
  const int w = image->width;
  const std::size_t colors_at = r.offset();
  // Rows present in the bytes; a short file gives the rows it has.
  const std::uint64_t have = std::min<std::uint64_t>(r.remaining() / stride, height);
  bool any_alpha = false;
  for (std::uint64_t i = 0; i < have; ++i) {
    const std::uint8_t* src = dib + colors_at + i * stride;
    const int y = h.top_down ? static_cast<int>(i) : static_cast<int>(height - 1 - i);
    std::uint32_t* out = image->row(y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      switch (b) {
        case 1:
          p = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          p = table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
          break;
        case 8:
          p = table[src[x]];
          break;
        case 24:
          p = 0xFF000000u | (std::uint32_t{src[3 * x + 2]} << 16) |
              (std::uint32_t{src[3 * x + 1]} << 8) | src[3 * x];
          break;
        default: {
          const std::uint32_t v = b == 16 ? std::uint32_t{src[2 * x]} | (src[2 * x + 1] << 8)
                                          : std::uint32_t{src[4 * x]} | (src[4 * x + 1] << 8) |
                                                (src[4 * x + 2] << 16) |
                                                (std::uint32_t{src[4 * x + 3]} << 24);
          // Icons keep their alpha byte in 32-bit rows without masks.
          const std::uint32_t a = alpha.bits ? alpha.get(v) : (icon && b == 32) ? v >> 24 : 255;
          any_alpha |= a != 0 && (alpha.bits || icon);
          p = (a << 24) | (red.get(v) << 16) | (green.get(v) << 8) | blue.get(v);
        }
      }
      out[x] = p;
    }
  }
  // A 32-bit picture whose alpha is zero throughout has none: opaque, or
  // shaped by an icon's AND mask.
  if ((b == 32 || b == 16) && !any_alpha) {
    for (std::uint64_t i = 0; i < have; ++i) {
      const int y = h.top_down ? static_cast<int>(i) : static_cast<int>(height - 1 - i);
      for (std::uint32_t& p : std::span(image->row(y), w)) p |= 0xFF000000u;
    }
  }
  image->alpha = any_alpha || have < static_cast<std::uint64_t>(height);
  if (icon && !any_alpha) {
    const std::uint64_t mask_at = colors_at + static_cast<std::uint64_t>(height) * stride;
    for (std::int64_t i = 0; i < height; ++i) {
      const std::uint64_t at = mask_at + static_cast<std::uint64_t>(i) * mask_stride;
      if (at + mask_stride > size) break;  // no mask: opaque
      const std::uint8_t* m = dib + at;
      std::uint32_t* out = image->row(static_cast<int>(height - 1 - i));
      for (int x = 0; x < w; ++x) {
        if ((m[x >> 3] >> (7 - (x & 7))) & 1) {
          out[x] = 0;
          image->alpha = true;
        }
      }
    }
  }
  return image;
}

// Bitmap files go through the drawing layer's bounded reader of bitmap
// files (every header version, masks, run-length coding, top-down rows)
// and become a bitmap of the drawing layer, whose pixels are the picture's.
// The alpha of 32-bit files is not read: bitmaps draw opaque.
std::optional<Image> DecodeBmp(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeBmp(data, size)) return std::nullopt;
  HGLOBAL dib = ReadDIBFromBytes(data, size);
  if (dib == nullptr) return std::nullopt;
  std::optional<Image> image;
  const void* packed = GlobalLock(dib);
  DibRef ref;
  if (packed != nullptr && PackedDibRef(packed, GlobalSize(dib), &ref)) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBitmap(dc, ref);
    if (bitmap != nullptr && bitmap->pixels != nullptr) {
      image = MakeImage(bitmap->width, bitmap->height, Fill::kUninitialized);
      for (int y = 0; image && y < image->height; ++y) {
        const std::uint32_t* from = bitmap->row(y);
        std::uint32_t* to = image->row(y);
        for (int x = 0; x < image->width; ++x) to[x] = 0xFF000000u | from[x];
      }
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
  }
  GlobalUnlock(dib);
  GlobalFree(dib);
  return image;
}

}  // namespace platform::picture
