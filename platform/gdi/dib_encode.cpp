// GetDIBits: a bitmap's rows written out as a DIB at 1, 4, 8, 16, 24 or 32
// bits, uncompressed or run-length coded (4 and 8 bits), with the colour
// table of the palette selected into the device context. Depends on
// dib_internal.h.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/gdi/dib_internal.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

using dib::store16;
using dib::store32;

// Where coded bytes go: counted always, stored while they fit.
struct Sink {
  std::uint8_t* out = nullptr;  // null: count only
  std::uint64_t capacity = 0;
  std::uint64_t size = 0;
  void put(std::uint8_t b) {
    if (out != nullptr && size < capacity) out[size] = b;
    ++size;
  }
  bool overflowed() const { return out != nullptr && size > capacity; }
};

// One row of colour indexes, run-length coded: runs of one index, literal
// stretches of 3 or more pixels with no pair in them, single pixels as runs
// of one. At 4 bits a run repeats one index (both nibbles the same).
void encode_rle_row(const std::uint8_t* p, int w, bool four, Sink& sink) {
  int i = 0;
  while (i < w) {
    int run = 1;
    while (i + run < w && run < 255 && p[i + run] == p[i]) ++run;
    if (run >= 2) {
      sink.put(static_cast<std::uint8_t>(run));
      sink.put(four ? static_cast<std::uint8_t>((p[i] << 4) | p[i]) : p[i]);
      i += run;
      continue;
    }
    int j = i + 1;
    while (j < w && j - i < 255 && !(j + 1 < w && p[j] == p[j + 1])) ++j;
    const int len = j - i;
    if (len < 3) {
      for (int k = i; k < j; ++k) {
        sink.put(1);
        sink.put(four ? static_cast<std::uint8_t>((p[k] << 4) | p[k]) : p[k]);
      }
    } else {
      sink.put(0);
      sink.put(static_cast<std::uint8_t>(len));
      int bytes = 0;
      if (four) {
        for (int k = 0; k < len; k += 2) {
          const int hi = p[i + k], lo = k + 1 < len ? p[i + k + 1] : 0;
          sink.put(static_cast<std::uint8_t>((hi << 4) | lo));
          ++bytes;
        }
      } else {
        for (int k = 0; k < len; ++k) sink.put(p[i + k]);
        bytes = len;
      }
      if (bytes & 1) sink.put(0);
    }
    i = j;
  }
}

// A bitmap row as 32-bit pixels (a 1-bit bitmap: clear bits black, set white).
const std::uint32_t* source_row(Bitmap* b, int y, std::uint32_t* scratch) {
  if (b->bits_pixel == 32) return b->row(y);
  const std::uint8_t* m = b->mono.data() + static_cast<std::size_t>(y) * b->stride;
  for (int x = 0; x < b->width; ++x) {
    scratch[x] = ((m[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
  }
  return scratch;
}

struct Request {
  int bits = 0;
  std::uint32_t compression = BI_RGB;
  bool top_down = false;
  dib::Mask masks[3];
  bool indexed() const { return bits <= 8; }
  bool coded() const { return compression == BI_RLE8 || compression == BI_RLE4; }
};

bool read_request(const BITMAPINFOHEADER& h, const BITMAPINFO* info, Request* r) {
  r->bits = h.biBitCount;
  r->compression = h.biCompression;
  r->top_down = h.biHeight < 0;
  switch (r->bits) {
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
  switch (r->compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
    case BI_RLE4:
      return r->bits == (r->compression == BI_RLE8 ? 8 : 4) && !r->top_down;
    case BI_BITFIELDS: {
      if (r->bits != 16 && r->bits != 32) return false;
      std::uint32_t m[3];
      std::memcpy(m, info->bmiColors, sizeof m);
      for (int i = 0; i < 3; ++i) {
        if (!dib::make_mask(m[i], &r->masks[i])) return false;
      }
      return true;
    }
    default:
      return false;
  }
  const std::uint32_t standard[2][3] = {{0x7C00, 0x03E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF}};
  if (r->bits == 16 || r->bits == 32) {
    for (int i = 0; i < 3; ++i) dib::make_mask(standard[r->bits == 32][i], &r->masks[i]);
  }
  return true;
}

std::uint32_t pack_masked(const dib::Mask* m, std::uint32_t p) {
  std::uint32_t v = 0;
  const std::uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
  for (int i = 0; i < 3; ++i) {
    if (m[i].width == 0) continue;
    const std::uint32_t x = m[i].width >= 8 ? c[i] << (m[i].width - 8) : c[i] >> (8 - m[i].width);
    v |= (x << m[i].shift) & m[i].mask;
  }
  return v;
}

#if defined(__x86_64__)
// Sixteen pixels at a time, 48 bytes out as three 16-byte stores (the plain
// loop's many small stores are what limits a large picture). Each group of
// four pixels loses its unused bytes in one shuffle that also puts the
// twelve left where they fall in the 16-byte words out, so that each word
// out is a blend of two shuffled groups: four shuffles and three blends for
// sixteen pixels, where shifting packed groups into place took nine
// shuffles on the same units. SSE4.1 is checked for at run time.
//
// The loop waits on its loads, not on its work: the source is fetched
// kAhead pixels ahead, and near the end of the row, the start of `next`
// (the row read after this one: for a bottom-up DIB the bitmap row above,
// which lies before this one in memory, where the hardware's own fetching
// ahead does not go). The output goes out with ordinary stores: stores
// that bypass the cache were slower here even for a large DIB, and leave
// nothing in the cache for the caller who reads the DIB next.
constexpr int kAhead = 512;

// Asks for the pixel kAhead after pixel x, if the rows have it.
inline void fetch_ahead(const std::uint32_t* s, int w, const std::uint32_t* next, int x) {
  const std::int64_t at = std::int64_t{x} + kAhead;
  const std::uint32_t* p = at < w                          ? s + at
                           : next != nullptr && at - w < w ? next + (at - w)
                                                           : nullptr;
  if (p != nullptr) _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

// From pixel x of the row; the pixels done.
__attribute__((target("ssse3,sse4.1"))) int pack24_sse41(const std::uint32_t* s, int w,
                                                         const std::uint32_t* next, int x,
                                                         std::uint8_t* row) {
  // Bytes 0-11 of the 48: pixels 0-3.
  const __m128i first = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // Bytes 16-23 (in 0-7) and 12-15 (in 12-15): pixels 4-7.
  const __m128i second = _mm_setr_epi8(5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4);
  // Bytes 32-35 (in 0-3) and 24-31 (in 8-15): pixels 8-11.
  const __m128i third = _mm_setr_epi8(10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9);
  // Bytes 36-47 (in 4-15): pixels 12-15.
  const __m128i fourth = _mm_setr_epi8(-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14);
  std::uint8_t* d = row + 3 * static_cast<std::size_t>(x);
  for (; x + 16 <= w; x += 16, d += 48) {
    fetch_ahead(s, w, next, x);
    const __m128i* in = reinterpret_cast<const __m128i*>(s + x);
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), first);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), second);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), third);
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), fourth);
    __m128i* out = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(out, _mm_blend_epi16(a, b, 0xC0));      // 16-bit lanes 6-7 from b
    _mm_storeu_si128(out + 1, _mm_blend_epi16(b, c, 0xF0));  // lanes 4-7 from c
    _mm_storeu_si128(out + 2, _mm_blend_epi16(c, e, 0xFC));  // lanes 2-7 from e
  }
  return x;
}

// Sixty-four pixels at a time where AVX-512 has byte permutes across two
// registers: each 64-byte word out takes its bytes from two of the four
// words in, by one permute. The pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int pack24_vbmi(const std::uint32_t* s,
                                                                       int w,
                                                                       const std::uint32_t* next,
                                                                       std::uint8_t* d) {
  // Byte j of word k out is byte 4p + c of the 256 in, p = (64k + j) / 3
  // and c = (64k + j) % 3: byte (4p + c) % 64 of word k or (bit 6) k + 1.
  alignas(64) std::uint8_t pick[3][64];
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 64; ++j) {
      const int q = 64 * k + j, from = 4 * (q / 3) + q % 3;
      pick[k][j] = static_cast<std::uint8_t>((from % 64) | (from / 64 - k) << 6);
    }
  }
  const __m512i pick0 = _mm512_load_si512(pick[0]);
  const __m512i pick1 = _mm512_load_si512(pick[1]);
  const __m512i pick2 = _mm512_load_si512(pick[2]);
  int x = 0;
  for (; x + 64 <= w; x += 64, d += 192) {
    for (int line = 0; line < 4; ++line) fetch_ahead(s, w, next, x + 16 * line);
    const __m512i a = _mm512_loadu_si512(s + x);
    const __m512i b = _mm512_loadu_si512(s + x + 16);
    const __m512i c = _mm512_loadu_si512(s + x + 32);
    const __m512i e = _mm512_loadu_si512(s + x + 48);
    _mm512_storeu_si512(d, _mm512_permutex2var_epi8(a, pick0, b));
    _mm512_storeu_si512(d + 64, _mm512_permutex2var_epi8(b, pick1, c));
    _mm512_storeu_si512(d + 128, _mm512_permutex2var_epi8(c, pick2, e));
  }
  return x;
}
#endif

// 32-bit pixels (blue, green, red, 0 in memory) to 24-bit ones, four at a
// time as three little-endian words. `next` is the source row packed after
// this one, or null.
void pack24(const std::uint32_t* s, int w, const std::uint32_t* next, std::uint8_t* d) {
  int x = 0;
#if defined(__x86_64__)
  static const bool vbmi =
      __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  if (vbmi) x = pack24_vbmi(s, w, next, d);
  if (sse41) x = pack24_sse41(s, w, next, x, d);
  d += 3 * static_cast<std::size_t>(x);
#endif
  for (; x + 4 <= w; x += 4, d += 12) {
    const std::uint32_t p0 = s[x], p1 = s[x + 1], p2 = s[x + 2], p3 = s[x + 3];
    const std::uint32_t words[3] = {(p0 & 0xFFFFFF) | (p1 << 24), ((p1 >> 8) & 0xFFFF) | (p2 << 16),
                                    ((p2 >> 16) & 0xFF) | (p3 << 8)};
    std::memcpy(d, words, sizeof words);  // little-endian, as the format
  }
  for (; x < w; ++x, d += 3) {
    d[0] = static_cast<std::uint8_t>(s[x]);
    d[1] = static_cast<std::uint8_t>(s[x] >> 8);
    d[2] = static_cast<std::uint8_t>(s[x] >> 16);
  }
}

void write_row(const Request& r, const std::uint32_t* s, const std::uint32_t* next, int w,
               const std::uint8_t* indexes, std::uint8_t* d, std::size_t stride) {
  if (r.bits == 24) {
    pack24(s, w, next, d);
    std::memset(d + 3 * static_cast<std::size_t>(w), 0, stride - 3 * static_cast<std::size_t>(w));
    return;
  }
  std::memset(d, 0, stride);
  switch (r.bits) {
    case 1:
      for (int x = 0; x < w; ++x)
        d[x >> 3] |= static_cast<std::uint8_t>(indexes[x] << (7 - (x & 7)));
      break;
    case 4:
      for (int x = 0; x < w; ++x)
        d[x >> 1] |= static_cast<std::uint8_t>(indexes[x] << ((x & 1) ? 0 : 4));
      break;
    case 8:
      std::memcpy(d, indexes, static_cast<std::size_t>(w));
      break;
    case 16:
      for (int x = 0; x < w; ++x) store16(d + 2 * x, pack_masked(r.masks, s[x]));
      break;
    case 32:
      if (r.compression == BI_RGB) {
        std::memcpy(d, s, static_cast<std::size_t>(w) * 4);  // blue, green, red, 0
      } else {
        for (int x = 0; x < w; ++x) store32(d + 4 * x, pack_masked(r.masks, s[x]));
      }
      break;
  }
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  if (bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  if (bitmap->kind != GdiKind::Bitmap) return 0;
  if (bitmap->bits_pixel == 32 ? bitmap->pixels == nullptr : bitmap->bits_pixel != 1) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, &info->bmiHeader, sizeof h);
  if (h.biSize < sizeof h) return 0;
  const int w = bitmap->width, bh = bitmap->height;
  if (bits == nullptr && h.biBitCount == 0) {
    // Asked for the bitmap's own format.
    h.biWidth = w;
    h.biHeight = bh;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(dib::row_bytes(w, 32) * bh);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    std::memcpy(&info->bmiHeader, &h, sizeof h);
    return bh;
  }
  Request r;
  if (!read_request(h, info, &r)) return 0;
  const std::int64_t hh = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biWidth != w || hh != bh) return 0;

  // Rows [first, last) counted as the DIB stores them.
  const std::uint64_t first = std::min<std::uint64_t>(start, bh);
  const std::uint64_t last = std::min<std::uint64_t>(first + lines, bh);
  const int rows = static_cast<int>(last - first);

  // The colour table: never more entries than the header leaves room for.
  dib::ColorTable table;
  std::uint32_t table_entries = 0;
  if (r.indexed()) {
    dib::TableFor(dc != nullptr ? dc->palette : nullptr, r.bits, &table);
    table_entries = static_cast<std::uint32_t>(table.size);
    if (h.biClrUsed != 0 && h.biClrUsed < table_entries) {
      table_entries = h.biClrUsed;
      table.count = std::min<int>(table.count, static_cast<int>(table_entries));
    }
    for (std::uint32_t i = 0; i < table_entries; ++i) {
      std::memcpy(&info->bmiColors[i], &table.rgb[i], 4);  // blue, green, red, 0
    }
  } else if (r.compression == BI_BITFIELDS) {
    // The masks stay where the caller put them.
  }

  const std::uint64_t stride = dib::row_bytes(static_cast<std::uint64_t>(w), r.bits);
  std::vector<std::uint32_t> scratch;
  std::vector<std::uint8_t> indexes;
  try {
    if (bitmap->bits_pixel != 32) scratch.resize(w);
    if (r.indexed()) indexes.resize(w);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  dib::NearestColor* nearest = nullptr;
  try {
    if (r.indexed()) nearest = &dib::NearestColor::For(table.rgb, std::max(table.count, 1));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto row_of = [&](std::uint64_t k) {  // the DIB's row k as bitmap row
    return static_cast<int>(r.top_down ? k : bh - 1 - k);
  };
  auto quantise = [&](const std::uint32_t* s) {
    for (int x = 0; x < w; ++x) indexes[x] = nearest->index(s[x]);
  };

  if (r.coded()) {
    Sink sink;
    sink.out = static_cast<std::uint8_t*>(bits);
    sink.capacity = h.biSizeImage;
    for (std::uint64_t k = first; k < last; ++k) {
      quantise(source_row(bitmap, row_of(k), scratch.data()));
      encode_rle_row(indexes.data(), w, r.compression == BI_RLE4, sink);
      sink.put(0);
      sink.put(k + 1 == last ? 1 : 0);  // end of row, end of picture after the last
    }
    if (rows == 0) {
      sink.put(0);
      sink.put(1);
    }
    if (sink.overflowed() || sink.size > 0xFFFFFFFFu) return 0;
    h.biSizeImage = static_cast<DWORD>(sink.size);
  } else {
    const std::uint64_t size = stride * static_cast<std::uint64_t>(bh);
    if (size > 0xFFFFFFFFu) return 0;
    h.biSizeImage = static_cast<DWORD>(size);
    if (bits != nullptr) {
      auto* out = static_cast<std::uint8_t*>(bits);
      for (std::uint64_t k = first; k < last; ++k) {
        const std::uint32_t* s = source_row(bitmap, row_of(k), scratch.data());
        const std::uint32_t* next =
            bitmap->bits_pixel == 32 && k + 1 < last ? bitmap->row(row_of(k + 1)) : nullptr;
        if (r.indexed()) quantise(s);
        write_row(r, s, next, w, indexes.data(), out + (k - first) * stride, stride);
      }
    }
  }
  h.biClrUsed =
      r.indexed() && table_entries < static_cast<std::uint32_t>(table.size) ? table_entries : 0;
  h.biClrImportant = 0;
  std::memcpy(&info->bmiHeader, &h, sizeof h);
  return bits == nullptr ? std::max(rows, 1) : rows;
}

}  // namespace platform
