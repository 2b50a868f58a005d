// What the DIB services share inside platform/gdi: a DIB's format read and
// checked once (DibFormat), its decoding into 32-bit rows, the colour tables
// that conversions to 8 bits or fewer write, and the nearest-colour lookup.
// Private to platform/gdi. Depends on dib.h and the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"

namespace platform::dib {

// Little-endian reads from bytes already known to be in bounds.
inline std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Row length in bytes of `width` pixels of `bits` bits, padded to 4 bytes.
inline std::uint64_t row_bytes(std::uint64_t width, unsigned bits) {
  return (width * bits + 31) / 32 * 4;
}

// Information-header sizes we read: 40, and the longer 52, 56, 108 and 124
// (which add masks, colour space and profile fields after the 40 bytes).
bool known_header_size(std::uint32_t size);

// Colour masks with an alpha mask, 16 and 32 bits: after a 40-byte header,
// four masks instead of three.
constexpr std::uint32_t kAlphaBitFields = 6;
// Bytes of masks between a header of `header` bytes and its colour table.
std::uint32_t mask_bytes(std::uint32_t header, std::uint32_t compression);

// One colour mask of a 16 or 32-bit DIB: a contiguous run of bits.
struct Mask {
  std::uint32_t mask = 0;
  int shift = 0;  // lowest bit of the run
  int width = 0;  // bits in the run (0: the channel is 0)
  // The channel's value scaled to 8 bits, the bits repeated downwards.
  std::uint32_t take(std::uint32_t v) const;
};
bool make_mask(std::uint32_t bits, Mask* out);  // false for a broken run

// A DIB's format, read from its header and checked against its bytes.
struct DibFormat {
  int width = 0;   // > 0
  int height = 0;  // > 0: the number of rows
  bool top_down = false;
  int bits = 0;  // 1, 4, 8, 16, 24, 32
  std::uint32_t compression = BI_RGB;
  Mask masks[3];                  // red, green, blue (16 and 32 bits)
  Mask alpha;                     // 16 and 32 bits: from the masks or a header of 56+ bytes
  bool standard_masks = true;     // 5-5-5 at 16 bits, 8-8-8 at 32 bits; other depths: true
  std::uint32_t table[256] = {};  // colour table as pixels 0x00RRGGBB; unused: 0
  int table_count = 0;            // entries the header brings (at most 256)
  std::uint64_t table_end = 0;    // where the table (or masks) ends, from the header's start
  std::uint64_t stride = 0;       // bytes per row, uncompressed
  std::uint64_t image_bytes = 0;  // pixel-data bytes: stride x height, or the coded data's
};

// Reads and checks the header, masks and table in [info, info + info_size)
// and, for uncompressed data, that bits_size holds every row (or, when
// band_rows >= 0, that many rows). For run-length data the coded bytes are
// bits_size (decoding stops at their end).
bool ParseDib(const DibRef& dib, DibFormat* out, std::int64_t band_rows = -1);

// The DibRef of a header, table and bits given without sizes (the classic
// calls): the sizes that the header implies, `rows` rows of bits (or all)
// for uncompressed data and biSizeImage bytes for run-length data. False
// when the header is unreadable or implies no size.
bool ImpliedDibRef(const void* info, const void* bits, std::int64_t rows, DibRef* out);

// Decodes every row into 32-bit pixels 0x00RRGGBB, top row first: `out`
// has f.height rows of `pitch` pixels, at least f.width each. Run-length
// data stops at the end of its bytes. (A band of rows of an uncompressed
// DIB is a DIB of that many rows: decode it with a format whose height is
// the band's.) With `alpha`, pixels are 0xAARRGGBB: the alpha mask's value
// where the format has one, else opaque.
//
// Skipped pixels. Pixels that run-length codes jump over or never reach
// hold colour 0 of the table with alpha 0: where alpha is read (pictures)
// they are transparent and show what lies beneath; where it is not (the
// drawing layer's bitmaps) they are colour 0.
void DecodeDib(const DibFormat& f, const std::uint8_t* bits, std::uint32_t* out,
               std::ptrdiff_t pitch, bool alpha = false);
// Row y (0 = the top row) of uncompressed data alone, as DecodeDib gives
// it; with `alpha`, a table of 8 bits or fewer must first be made opaque.
void DecodeDibRow(const DibFormat& f, const std::uint8_t* bits, int y, std::uint32_t* out,
                  bool alpha);
void WithOpaqueTable(DibFormat* f);

// The colours a conversion to `bits` (1, 4 or 8) picks from, with `palette`
// selected: the default palette gives black and white at 1 bit, the 16
// standard colours at 4 bits and the system palette at 8 bits; any other
// palette gives its first 2^bits entries. `size` is the table's full length
// (2^bits, the rest zero), `count` how many of them are real colours.
struct ColorTable {
  std::uint32_t rgb[256] = {};  // 0x00RRGGBB
  int count = 0;
  int size = 0;
};
void TableFor(HPALETTE palette, int bits, ColorTable* out);
// A palette's entries: the default palette's 20 colours for the stock
// object; empty for a null or deleted palette.
std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette);

// Nearest colour of a table (least squared distance, lowest index on a tie)
// through a lookup of 32768 cells (5 bits per channel), each filled on first
// use with its answer when one entry is nearest for all its colours, or
// with the short list of entries that can be.
class NearestColor {
 public:
  NearestColor(const std::uint32_t* colors, int count);
  // The calling thread's lookup for these colours: kept from the last call
  // with the same colours (cells already filled), made anew otherwise.
  static NearestColor& For(const std::uint32_t* colors, int count);
  std::uint8_t index(std::uint32_t pixel) {
    const std::uint32_t key =
        ((pixel >> 9) & 0x7C00) | ((pixel >> 6) & 0x03E0) | ((pixel >> 3) & 0x001F);
    const std::uint16_t cell = cells_[key];
    if (cell < 256) return static_cast<std::uint8_t>(cell);
    return slow(pixel, key);
  }

 private:
  static constexpr std::uint16_t kUnbuilt = 0xFFFF;
  std::uint8_t slow(std::uint32_t pixel, std::uint32_t key);
  std::uint8_t search(std::uint32_t pixel, const std::uint8_t* list, int n) const;
  void build(std::uint32_t key);

  std::vector<std::uint32_t> colors_;
  std::vector<std::uint16_t> cells_;  // index, kUnbuilt, or 256 + list number
  std::vector<std::uint32_t> list_at_;
  std::vector<std::uint8_t> lists_;  // per list: count, then the entries
};

}  // namespace platform::dib
