// Reading a DIB: its header, masks and colour table checked against the
// bytes it has, and its pixels decoded into 32-bit rows (uncompressed at
// every depth, run-length coded at 4 and 8 bits, with colour masks at 16 and
// 32 bits). Depends on dib_internal.h.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/dib_internal.h"

namespace platform::dib {

// ParseDib turns a header into a DibFormat, through parse_core for the 12-byte header and
// parse_info for the longer ones, and sets the stride and byte count. DecodeDib and DecodeDibRow
// then index the pixel bytes from that format with no bounds check on uncompressed rows, so
// ParseDib must first have accepted the same bytes. ImpliedDibRef comes before it when a caller
// has no sizes to give. Uncompressed pixels pass through decode_row one row at a time, while
// run-length data goes through decode_rle as a whole.
bool known_header_size(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::uint32_t mask_bytes(std::uint32_t header, std::uint32_t compression) {
  if (header != 40) return 0;  // longer headers hold their masks
  return compression == BI_BITFIELDS ? 12 : compression == kAlphaBitFields ? 16 : 0;
}

// Expects a mask filled by make_mask, so the shifted value has at most `width` bits.
std::uint32_t Mask::take(std::uint32_t v) const {
  if (width == 0) return 0;
  std::uint32_t x = (v & mask) >> shift;
  // Wide channels keep their top 8 bits: a 10-bit 0x3FF becomes 0xFF.
  if (width >= 8) return x >> (width - 8);
  // Repeat the bits downwards: 5 bits abcde become abcdeabc.
  std::uint32_t out = 0;
  int have = 0;
  // Five bits take two rounds, giving 10 bits of which the last 2 are dropped: 10000 becomes
  // 1000010000, then 10000100 (132). Full scale thus reaches 255 and zero stays 0, which a plain
  // left shift would not give.
  while (have < 8) {
    out = (out << width) | x;
    have += width;
  }
  return out >> (have - 8);
}

bool make_mask(std::uint32_t bits, Mask* out) {
  *out = Mask{};
  // A zero mask is valid and means an absent channel. It has to leave here because __builtin_ctz
  // is undefined for 0.
  if (bits == 0) return true;
  const int shift = __builtin_ctz(bits);
  const std::uint32_t run = bits >> shift;
  // Adding 1 to a solid run carries past all its bits: 0x7C00 shifts down to 0x1F, and 0x1F & 0x20
  // is 0. A gap leaves a bit standing, as 5 & 6 = 4 does. All 32 bits set wraps to 0 and passes.
  if ((run & (run + 1)) != 0) return false;  // not one run of ones
  out->mask = bits;
  out->shift = shift;
  out->width = __builtin_popcount(bits);
  return true;
}

namespace {

// Callers pass values that fit in 32 bits plus a sign, so the 64-bit product cannot overflow.
bool in_limits(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxDibSide && height <= kMaxDibSide &&
         width * height <= kMaxDibPixels;
}

// The sizes here are unsigned 16-bit, so rows are always bottom-up, and compression keeps its
// default BI_RGB. The table has 3-byte entries and is always full length: at 8 bits the header and
// table need 12 + 768 = 780 bytes.
bool parse_core(const std::uint8_t* p, std::size_t size, DibFormat* f) {
  if (size < 12) return false;
  f->width = load16(p + 4);
  f->height = load16(p + 6);
  f->bits = load16(p + 10);
  if (!in_limits(f->width, f->height)) return false;
  if (f->bits != 1 && f->bits != 4 && f->bits != 8 && f->bits != 24) return false;
  const int n = f->bits <= 8 ? 1 << f->bits : 0;
  if (12 + 3 * static_cast<std::uint64_t>(n) > size) return false;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t* e = p + 12 + 3 * i;
    f->table[i] = (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
  }
  f->table_count = n;
  f->table_end = 12 + 3 * static_cast<std::uint64_t>(n);
  return true;
}

bool parse_info(const std::uint8_t* p, std::size_t size, DibFormat* f) {
  const std::uint32_t header = load32(p);
  // The smallest accepted header is 40 bytes, so this check also covers the fixed fields read
  // below, up to offset 36.
  if (!known_header_size(header) || header > size) return false;
  const std::int64_t width = static_cast<std::int32_t>(load32(p + 4));
  // Held in 64 bits so that negating the lowest 32-bit value does not overflow.
  std::int64_t height = static_cast<std::int32_t>(load32(p + 8));
  f->top_down = height < 0;
  height = height < 0 ? -height : height;
  if (!in_limits(width, height)) return false;
  f->width = static_cast<int>(width);
  f->height = static_cast<int>(height);
  f->bits = load16(p + 14);
  f->compression = load32(p + 16);
  const std::uint32_t used = load32(p + 32);
  switch (f->bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  switch (f->compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
    case BI_RLE4:
      // Each run-length code goes with one depth only, and top-down is refused because decode_rle
      // places rows from the bottom up.
      if (f->bits != (f->compression == BI_RLE8 ? 8 : 4) || f->top_down) return false;
      break;
    case BI_BITFIELDS:
    case kAlphaBitFields:
      if (f->bits != 16 && f->bits != 32) return false;
      break;
    default:
      return false;
  }
  std::uint64_t table_at = header + mask_bytes(header, f->compression);
  // Passing this also puts the masks in bounds: those after a 40-byte header are counted in
  // table_at, and longer headers contain theirs.
  if (table_at > size) return false;
  // Without explicit masks, 16 bits means 5-5-5 and 32 bits means 8-8-8.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (f->bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  std::uint32_t alpha = 0;
  if (f->compression == BI_BITFIELDS || f->compression == kAlphaBitFields) {
    // The masks follow a 40-byte header; longer headers hold them at byte 40.
    for (int i = 0; i < 3; ++i) masks[i] = load32(p + 40 + 4 * i);
    if (f->compression == kAlphaBitFields && header == 40) alpha = load32(p + 52);
  }
  // Headers of 56 bytes and more give an alpha mask whatever the compression.
  if (header >= 56 && (f->bits == 16 || f->bits == 32)) alpha = load32(p + 52);
  for (int i = 0; i < 3; ++i) {
    if (!make_mask(masks[i], &f->masks[i])) return false;
  }
  // An alpha mask that is not one run of bits is taken as none: files that
  // leave the field to chance still draw, opaque.
  if ((f->bits == 16 || f->bits == 32) && !make_mask(alpha, &f->alpha)) f->alpha = Mask{};
  // Masks mean something at 16 and 32 bits only.
  if (f->bits == 16) {
    f->standard_masks = masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
  } else if (f->bits == 32) {
    f->standard_masks = masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
  }
  // Colour table: biClrUsed entries, or as many as the bit count allows.
  const std::uint64_t allowed = f->bits <= 8 ? 1u << f->bits : 256;
  // A zero count means a full table up to 8 bits and no table above. A 4-bit picture with a
  // 40-byte header then has 16 entries, and its table ends at 40 + 64 = 104.
  const std::uint64_t n = used != 0 ? used : (f->bits <= 8 ? allowed : 0);
  // Keeps the loop below within the 256 entries of f->table.
  if (n > allowed) return false;
  if (table_at + 4 * n > size) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    // The fourth byte is cleared so that entries start with alpha 0. DecodeDib relies on this for
    // skipped pixels.
    f->table[i] = load32(p + table_at + 4 * i) & 0xFFFFFF;
  }
  f->table_count = static_cast<int>(n);
  f->table_end = table_at + 4 * n;
  return true;
}

}  // namespace

// On failure `out` may be partly filled, so use it only after true.
bool ParseDib(const DibRef& dib, DibFormat* out, std::int64_t band_rows) {
  *out = DibFormat{};
  if (dib.info == nullptr || dib.info_size < 4) return false;
  const auto* p = static_cast<const std::uint8_t*>(dib.info);
  const std::uint32_t header = load32(p);
  const bool ok = header == 12 ? parse_core(p, dib.info_size, out)
                               : header >= 40 && parse_info(p, dib.info_size, out);
  if (!ok) return false;
  // Five pixels at 24 bits take 15 bytes, padded to a stride of 16.
  out->stride = row_bytes(static_cast<std::uint64_t>(out->width), static_cast<unsigned>(out->bits));
  if (out->compression == BI_RLE8 || out->compression == BI_RLE4) {
    // The coded length cannot be worked out from the picture's size, so all the bytes given count,
    // and decode_rle stops at their end.
    out->image_bytes = dib.bits_size;
  } else {
    // A band larger than the picture is cut to its height. A band of 0 needs no pixel bytes, which
    // lets a caller check the header alone, even with null bits.
    const std::int64_t rows =
        band_rows >= 0 ? std::min<std::int64_t>(band_rows, out->height) : out->height;
    out->image_bytes = out->stride * static_cast<std::uint64_t>(rows);
    if (out->image_bytes > dib.bits_size) return false;
  }
  return dib.bits != nullptr || out->image_bytes == 0;
}

// Reads the header with no length to check against, so the caller must guarantee that it is
// readable. Sizes are only derived here; limits and most format rules are left to ParseDib. A
// negative `rows` means the whole height.
bool ImpliedDibRef(const void* info, const void* bits, std::int64_t rows, DibRef* out) {
  *out = DibRef{};
  if (info == nullptr) return false;
  const auto* p = static_cast<const std::uint8_t*>(info);
  const std::uint32_t header = load32(p);
  std::uint64_t info_size = 0, bits_size = 0;
  if (header == 12) {
    const unsigned bits_pixel = load16(p + 10);
    info_size = 12 + (bits_pixel <= 8 ? 3u << bits_pixel : 0);
    const std::uint64_t height = rows >= 0 ? static_cast<std::uint64_t>(rows) : load16(p + 6);
    bits_size = row_bytes(load16(p + 4), bits_pixel) * height;
  } else {
    if (!known_header_size(header)) return false;
    const std::int64_t width = static_cast<std::int32_t>(load32(p + 4));
    const std::int64_t height = static_cast<std::int32_t>(load32(p + 8));
    const unsigned bits_pixel = load16(p + 14);
    const std::uint32_t compression = load32(p + 16);
    const std::uint32_t used = load32(p + 32);
    if (width <= 0 || bits_pixel > 32 || used > 256) return false;
    const std::uint64_t n = used != 0 ? used : bits_pixel <= 8 ? 1u << bits_pixel : 0;
    info_size = header + 4 * n + (compression == BI_BITFIELDS && header == 40 ? 12 : 0);
    if (compression == BI_RLE8 || compression == BI_RLE4) {
      bits_size = load32(p + 20);
      // Dimensions say nothing about the length of coded data, so a zero size field leaves nothing
      // to go by.
      if (bits_size == 0) return false;
    } else {
      const std::uint64_t all = static_cast<std::uint64_t>(height < 0 ? -height : height);
      const std::uint64_t taken = rows >= 0 ? static_cast<std::uint64_t>(rows) : all;
      bits_size = row_bytes(static_cast<std::uint64_t>(width), bits_pixel) * taken;
    }
  }
  out->info = info;
  out->info_size = static_cast<std::size_t>(info_size);
  out->bits = bits;
  out->bits_size = static_cast<std::size_t>(bits_size);
  return true;
}

// ===== Decoding ==============================================================

namespace {

// With `alpha`, the table (in `f`) already carries opaque alpha.
void decode_row(const DibFormat& f, const std::uint8_t* s, std::uint32_t* d, bool alpha) {
  const int w = f.width;
  switch (f.bits) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < w; ++x) d[x] = f.table[(s[x >> 3] >> (7 - (x & 7))) & 1];
      break;
    case 4:
      // The even pixel of each pair is in the high half of the byte.
      for (int x = 0; x < w; ++x) d[x] = f.table[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
      break;
    case 8:
      // Any byte value is a valid index, since the table always has 256 slots; those the header
      // did not fill hold 0.
      for (int x = 0; x < w; ++x) d[x] = f.table[s[x]];
      break;
    case 16: {
      // Without an alpha mask the pixel is made opaque; with one, the mask's own value is used.
      // The two are never both set.
      const std::uint32_t opaque = alpha && f.alpha.width == 0 ? 0xFF000000u : 0;
      const bool masked = alpha && f.alpha.width != 0;
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = load16(s + 2 * x);
        d[x] = (f.masks[0].take(v) << 16) | (f.masks[1].take(v) << 8) | f.masks[2].take(v) |
               opaque | (masked ? f.alpha.take(v) << 24 : 0);
      }
      break;
    }
    case 24: {
      const std::uint32_t opaque = alpha ? 0xFF000000u : 0;
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* q = s + 3 * x;
        d[x] = (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0] | opaque;
      }
      break;
    }
    case 32:
      // Copying whole rows works only when colours, and alpha if wanted, already sit where the
      // output needs them. Other layouts go through the masks below.
      if (f.standard_masks && (!alpha || f.alpha.width == 0 || f.alpha.mask == 0xFF000000u)) {
        // Bytes blue, green, red, unused (or alpha): our own pixel layout.
        std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
        if (!alpha) {
          // The fourth byte may hold anything in the data, but callers without alpha are promised
          // 0x00RRGGBB.
          for (int x = 0; x < w; ++x) d[x] &= 0x00FFFFFF;
        } else if (f.alpha.width == 0) {
          for (int x = 0; x < w; ++x) d[x] |= 0xFF000000u;
        }
      } else {
        const std::uint32_t opaque = alpha && f.alpha.width == 0 ? 0xFF000000u : 0;
        const bool masked = alpha && f.alpha.width != 0;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = load32(s + 4 * x);
          d[x] = (f.masks[0].take(v) << 16) | (f.masks[1].take(v) << 8) | f.masks[2].take(v) |
                 opaque | (masked ? f.alpha.take(v) << 24 : 0);
        }
      }
      break;
  }
}

// Run-length codes, rows bottom-up: (n, v) paints n pixels; (0, 0) ends the
// row, (0, 1) the picture, (0, 2, dx, dy) moves right and up, (0, n >= 3)
// is followed by n literal pixels padded to an even byte count. Pixels
// beyond the row are dropped; the codes stop at the end of the data or
// above the top row.
void decode_rle(const DibFormat& f, const std::uint8_t* s, std::uint32_t* out,
                std::ptrdiff_t pitch) {
  const std::uint64_t n = f.image_bytes;
  const bool four = f.compression == BI_RLE4;
  const int w = f.width, h = f.height;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom
  std::uint64_t i = 0;
  // Counts x even for a dropped pixel, so the position stays true to the codes. The loop below
  // keeps y under h, so only x needs a test.
  auto put = [&](std::uint32_t index) {
    if (x < w) out[(h - 1 - y) * pitch + x] = f.table[index];
    ++x;
  };
  while (i + 2 <= n && y < h) {
    const std::uint32_t count = s[i], value = s[i + 1];
    i += 2;
    if (count > 0) {
      // Only the visible part of a run is painted, then x moves by the full count: with w = 10, x
      // = 8 and a count of 5, two pixels are drawn and x ends at 13.
      const std::uint32_t shown = std::min<std::int64_t>(count, std::max<std::int64_t>(w - x, 0));
      for (std::uint32_t k = 0; k < shown; ++k) {
        // At 4 bits a run alternates two colours: value 0x3A paints 3, A, 3, A.
        put(four ? ((k & 1) ? value & 0xF : value >> 4) : value);
      }
      x += count - shown;
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (i + 2 > n) return;
      // A jump may take y past the top row; the loop condition then ends decoding before anything
      // is written.
      x = std::min<std::int64_t>(x + s[i], w);
      y += s[i + 1];
      i += 2;
    } else {
      // Five literal pixels at 4 bits take 3 bytes, and the padding makes it 4.
      const std::uint64_t bytes = four ? (value + 1) / 2 : value;
      // Truncated data gives only the pixels whose bytes exist. The full padded length is still
      // added to i, which ends the loop.
      const std::uint64_t have = std::min<std::uint64_t>(bytes, n - i);
      for (std::uint32_t k = 0; k < value; ++k) {
        const std::uint64_t at = four ? k / 2 : k;
        if (at >= have) break;
        put(four ? ((k & 1) ? s[i + at] & 0xF : s[i + at] >> 4) : s[i + at]);
      }
      i += (bytes + 1) & ~std::uint64_t{1};
    }
  }
}

}  // namespace

void WithOpaqueTable(DibFormat* f) {
  // Unused entries are included, so an index past the header's table decodes to opaque black.
  for (std::uint32_t& c : f->table) c |= 0xFF000000u;
}

void DecodeDibRow(const DibFormat& f, const std::uint8_t* bits, int y, std::uint32_t* out,
                  bool alpha) {
  // In a bottom-up picture of 4 rows, the top row (y = 0) is stored row 3.
  const int source = f.top_down ? y : f.height - 1 - y;
  decode_row(f, bits + static_cast<std::uint64_t>(source) * f.stride, out, alpha);
}

void DecodeDib(const DibFormat& f, const std::uint8_t* bits, std::uint32_t* out,
               std::ptrdiff_t pitch, bool alpha) {
  const DibFormat* use = &f;
  std::unique_ptr<DibFormat> opaque_table;
  if (alpha && f.bits <= 8) {
    // The caller's format is const, so the opaque table goes into a copy, placed on the heap
    // because the table alone takes 1 KB.
    opaque_table = std::make_unique<DibFormat>(f);
    WithOpaqueTable(opaque_table.get());
    use = opaque_table.get();
  }
  if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
    // Colour 0 with alpha 0: the rule for skipped pixels (dib_internal.h).
    for (int y = 0; y < f.height; ++y) std::fill_n(out + y * pitch, f.width, f.table[0]);
    decode_rle(*use, bits, out, pitch);
    return;
  }
  for (int y = 0; y < f.height; ++y) DecodeDibRow(*use, bits, y, out + y * pitch, alpha);
}

}  // namespace platform::dib
