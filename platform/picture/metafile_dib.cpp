// Device-independent bitmaps of metafile records: header, colour table and
// pixel rows, each size checked against the bytes present before anything is
// allocated. Depends on metafile_dib.h.
#include "platform/picture/metafile_dib.h"

#include <algorithm>
#include <new>

namespace platform::picture::detail {
namespace {

// Turns one bitmap record into top-down 32-bit pixels of the form 0x00RRGGBB. DecodeDib drives the
// work: ReadHeader fills a Header and rejects odd sizes and formats, then the amount of pixel data
// is checked, the image is allocated, and either DecodeRows or DecodeRle fills it. Both decoders
// rely on ReadHeader having matched the depth to the compression and having built a full colour
// table. The caller's image is written only once decoding has succeeded.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Height keeps its sign: positive means the bottom row is stored first. The wide type lets the
// most negative 32-bit height be negated without overflow.
struct Header {
  long long width = 0, height = 0;
  unsigned bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[3] = {0, 0, 0};
  std::vector<std::uint32_t> table;  // 0x00RRGGBB
};

// Shift and width of a bit field, for scaling it to 8 bits.
struct Field {
  int shift = 0;
  int width = 0;
};
// The shift is the lowest set bit and the width is the run of ones above it: 0x07E0 gives shift 5
// and width 6. A zero mask returns early because the first loop would find no bit to stop at.
Field FieldOf(std::uint32_t mask) {
  Field f;
  if (mask == 0) return f;
  while (((mask >> f.shift) & 1) == 0) ++f.shift;
  while (f.shift + f.width < 32 && ((mask >> (f.shift + f.width)) & 1) != 0) ++f.width;
  return f;
}
// Scales a field to 0..255 with rounding: 16 in a 5-bit field gives (16 * 255 + 15) / 31 = 132,
// and 31 gives 255. A missing field yields 0, which also avoids dividing by zero, and a 32-bit
// field needs its own maximum because shifting by 32 is undefined.
std::uint32_t Expand(std::uint32_t v, std::uint32_t mask, Field f) {
  if (f.width == 0) return 0;
  const std::uint32_t x = (v & mask) >> f.shift;
  const std::uint32_t max = f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) * 255 + max / 2) / max);
}

// The first four bytes give the header's own size, which selects the layout and tells where the
// colour table starts.
bool ReadHeader(const ByteView& in, Header* h) {
  const std::uint32_t size = in.U32(0);
  if (in.failed()) return false;
  std::uint64_t table_at = size;
  unsigned entry = 4;
  std::uint32_t used = 0;
  // This form has 16-bit dimensions and three-byte table entries; the larger headers use four-byte
  // entries.
  if (size == 12) {  // core header
    h->width = in.U16(4);
    h->height = in.I16(6);
    h->bits = in.U16(10);
    entry = 3;
  } else if (size >= 40 && size <= 124) {
    h->width = in.I32(4);
    h->height = in.I32(8);
    h->bits = in.U16(14);
    h->compression = in.U32(16);
    used = in.U32(32);
    // The masks sit at offset 40 either way. After a 40-byte header they are extra data that
    // pushes the table back 12 bytes; in a longer header they are part of it.
    if (h->compression == kBitFields) {
      if (size == 40) {
        for (int i = 0; i < 3; ++i) h->masks[i] = in.U32(40 + 4 * i);
        table_at += 12;
      } else {
        for (int i = 0; i < 3; ++i) h->masks[i] = in.U32(40 + 4 * i);
      }
    }
  } else {
    return false;
  }
  if (in.failed() || h->width <= 0 || h->height == 0) return false;
  const long long rows = h->height < 0 ? -h->height : h->height;
  // Each side is limited before the product is formed, so the product stays at or below 2^40 and
  // cannot overflow.
  if (h->width > (1 << 20) || rows > (1 << 20) || h->width * rows > kMaxDibPixels) return false;
  if (h->bits <= 8) {
    if (h->bits != 1 && h->bits != 4 && h->bits != 8) return false;
    // A count of 0 means a full table, and a larger count is cut to what the depth can index: 1000
    // entries at 4 bits become 16.
    std::uint32_t n = used != 0 ? std::min<std::uint32_t>(used, 1u << h->bits) : 1u << h->bits;
    // A table cut short by the record keeps what is there; the rest is black.
    h->table.assign(1u << h->bits, 0);
    // Entries are stored blue, green, red. The bounds check comes before each entry is read.
    for (std::uint32_t i = 0; i < n && in.Has(table_at + std::uint64_t{i} * entry, entry); ++i) {
      const std::uint64_t at = table_at + std::uint64_t{i} * entry;
      h->table[i] =
          (std::uint32_t{in.U8(at + 2)} << 16) | (std::uint32_t{in.U8(at + 1)} << 8) | in.U8(at);
    }
  }
  // Each compression is accepted only with the depths its decoder handles; this is also where odd
  // depths above 8 are turned away.
  switch (h->compression) {
    case kRgb:
      return h->bits == 1 || h->bits == 4 || h->bits == 8 || h->bits == 16 || h->bits == 24 ||
             h->bits == 32;
    case kBitFields:
      return h->bits == 16 || h->bits == 32;
    case kRle8:
      return h->bits == 8;
    case kRle4:
      return h->bits == 4;
    default:
      return false;
  }
}

bool DecodeRows(const Header& h, const ByteView& bits, DibImage* img) {
  // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, so (240 + 31) / 32 * 4 = 32
  // bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32) * 4;
  const long long rows = img->height;
  if (!bits.Has(0, stride, static_cast<std::uint64_t>(rows))) return false;
  std::uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
  // Plain 16-bit pixels carry no masks in the header, so the 5-5-5 layout is filled in here.
  if (h.compression == kRgb && h.bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  const Field f[3] = {FieldOf(masks[0]), FieldOf(masks[1]), FieldOf(masks[2])};
  const std::uint8_t* base = bits.data();
  for (long long r = 0; r < rows; ++r) {
    const std::uint8_t* row = base + stride * static_cast<std::uint64_t>(r);
    // Bottom-up rows are reversed so that row 0 of the output is the top one.
    const long long out_row = img->bottom_up ? rows - 1 - r : r;
    std::uint32_t* out = img->pixels.data() + out_row * img->width;
    for (long long x = 0; x < img->width; ++x) {
      std::uint32_t p = 0;
      switch (h.bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
          p = h.table[(row[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          // The left pixel of each pair is the high half of the byte.
          p = h.table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
          break;
        case 8:
          p = h.table[row[x]];
          break;
        case 16: {
          const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          p = (Expand(v, masks[0], f[0]) << 16) | (Expand(v, masks[1], f[1]) << 8) |
              Expand(v, masks[2], f[2]);
          break;
        }
        case 24:
          p = (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
              row[3 * x];
          break;
        // Only 32 bits per pixel reaches this case, since ReadHeader admits no other depth.
        // Without bit fields the fourth byte is dropped.
        default: {
          const std::uint8_t* q = row + 4 * x;
          if (h.compression == kBitFields) {
            const std::uint32_t v =
                q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<std::uint32_t>(q[3]) << 24);
            p = (Expand(v, masks[0], f[0]) << 16) | (Expand(v, masks[1], f[1]) << 8) |
                Expand(v, masks[2], f[2]);
          } else {
            p = (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
          }
        }
      }
      out[x] = p;
    }
  }
  return true;
}

// Run-length coded rows (bottom-up only): runs, escapes for end of line,
// end of bitmap, a jump, and literal runs padded to 16 bits. Pixels the
// codes leave out keep colour 0 of the table.
bool DecodeRle(const Header& h, const ByteView& bits, DibImage* img) {
  const bool four = h.compression == kRle4;
  std::fill(img->pixels.begin(), img->pixels.end(), h.table[0]);
  long long x = 0, y = 0;
  std::uint64_t at = 0;
  // Pixels beyond the right edge are dropped, but x still advances. Here y counts up from the
  // bottom row, hence the flip.
  auto put = [&](unsigned index) {
    if (x < img->width && y < img->height) {
      img->pixels[static_cast<std::size_t>((img->height - 1 - y) * img->width + x)] =
          h.table[index & (four ? 0xF : 0xFF)];
    }
    ++x;
  };
  while (bits.Has(at, 2) && y < img->height) {
    const unsigned n = bits.U8(at), v = bits.U8(at + 1);
    at += 2;
    if (n > 0) {
      // At 4 bits a run alternates the two halves of the byte: n = 5 with 0x12 gives 1, 2, 1, 2,
      // 1.
      for (unsigned i = 0; i < n; ++i) put(four ? ((i & 1) ? v & 0xF : v >> 4) : v);
      continue;
    }
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      if (!bits.Has(at, 2)) break;
      // The jump goes right and up from the current pixel; it may leave the image, which put and
      // the loop condition both allow for.
      x += bits.U8(at);
      y += bits.U8(at + 1);
      at += 2;
    } else {
      // Five 4-bit pixels take 3 bytes and advance by 4. The padding byte is not demanded, so a
      // final literal run may end without it.
      const std::uint64_t bytes = four ? (v + 1) / 2 : v;
      if (!bits.Has(at, bytes)) break;
      for (unsigned i = 0; i < v; ++i) {
        const unsigned b = bits.U8(at + (four ? i / 2 : i));
        put(four ? ((i & 1) ? b & 0xF : b >> 4) : b);
      }
      at += (bytes + 1) & ~std::uint64_t{1};
    }
  }
  // Data that stops early still counts as success, with the rest in the fill colour.
  return true;
}

}  // namespace

// `info` and `bits` are separate views, so the header and the pixels need not be adjacent in the
// record.
bool DecodeDib(ByteView info, ByteView bits, DibImage* out) {
  Header h;
  if (!ReadHeader(info, &h)) return false;
  DibImage img;
  img.width = static_cast<int>(h.width);
  img.height = static_cast<int>(h.height < 0 ? -h.height : h.height);
  img.bottom_up = h.height > 0;
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  // DecodeRle places its rows from the bottom only, so a top-down coded bitmap is refused.
  if (!img.bottom_up && rle) return false;
  // Nothing is allocated that the bytes present cannot fill: whole rows for
  // plain bitmaps; for coded ones, as much as runs of 255 could cover.
  const std::uint64_t pixels = static_cast<std::uint64_t>(img.width) * img.height;
  if (rle) {
    // The floor of 1 << 20 pixels admits small records that are mostly background; 10,000 bytes
    // allow 2,560,000 pixels.
    if (pixels > std::max<std::uint64_t>(1 << 20, 256 * std::uint64_t{bits.size()})) return false;
  } else {
    const std::uint64_t stride = ((static_cast<std::uint64_t>(img.width) * h.bits + 31) / 32) * 4;
    if (!bits.Has(0, stride, static_cast<std::uint64_t>(img.height))) return false;
  }
  try {
    img.pixels.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height),
                      0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool ok = rle ? DecodeRle(h, bits, &img) : DecodeRows(h, bits, &img);
  if (!ok) return false;
  *out = std::move(img);
  return true;
}

}  // namespace platform::picture::detail
