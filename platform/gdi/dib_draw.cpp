// DIBs onto the drawing layer: a new bitmap from a DIB (CreateDIBitmap), a
// bitmap's rows set from one (SetDIBits), and a DIB drawn onto a device
// context stretched with a raster operation (StretchDIBits) or copied
// (SetDIBitsToDevice). Each decodes into a 32-bit bitmap and hands the
// drawing to the blits. Depends on dib_internal.h and gdi.h.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/gdi/dib_internal.h"

namespace platform {
namespace {

// A temporary bitmap selected into a memory context, freed on scope exit.
class Scratch {
 public:
  explicit Scratch(HBITMAP bitmap) : bitmap_(bitmap) {
    if (bitmap_ == nullptr) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap_);
  }
  ~Scratch() {
    if (dc_ != nullptr) {
      if (old_ != nullptr) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  HDC dc() const { return old_ != nullptr ? dc_ : nullptr; }

 private:
  HBITMAP bitmap_;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A bitmap of the format's width and height holding the decoded pixels.
HBITMAP decode_to_bitmap(const dib::DibFormat& f, const void* bits) {
  HBITMAP made = CreateBitmap(f.width, f.height, 1, 32, nullptr);
  if (made == nullptr) return nullptr;
  dib::DecodeDib(f, static_cast<const std::uint8_t*>(bits), made->pixels, made->stride / 4);
  return made;
}

// The format of rows [start, start + lines) of an uncompressed DIB whose
// bits hold just those rows (run-length data: the whole picture).
bool band_format(const DibRef& dib, UINT start, UINT lines, dib::DibFormat* f, int* first) {
  if (!dib::ParseDib(dib, f, lines)) return false;
  *first = 0;
  if (f->compression == BI_RLE8 || f->compression == BI_RLE4) return true;
  if (start >= static_cast<UINT>(f->height)) return false;
  const int rows = static_cast<int>(std::min<std::uint64_t>(lines, f->height - start));
  if (rows <= 0) return false;
  *first = static_cast<int>(start);
  f->height = rows;
  f->image_bytes = f->stride * static_cast<std::uint64_t>(rows);
  return true;
}

}  // namespace

bool PackedDibRef(const void* packed, std::size_t size, DibRef* out) {
  DibRef whole;
  dib::DibFormat f;
  if (!SplitPackedDib(packed, size, &whole) || !dib::ParseDib(whole, &f)) {
    *out = DibRef{};
    return false;
  }
  *out = whole;
  return true;
}

HBITMAP CreateDIBitmap(HDC dc, const DibRef& dib) {
  dib::DibFormat f;
  if (!dib::ParseDib(dib, &f)) return nullptr;
  return decode_to_bitmap(f, dib.bits);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (header == nullptr || usage != DIB_RGB_COLORS) return nullptr;
  if ((init & CBM_INIT) != 0) {
    DibRef ref;
    if (!dib::ImpliedDibRef(info != nullptr ? static_cast<const void*>(info) : header, bits, -1,
                            &ref)) {
      return nullptr;
    }
    return CreateDIBitmap(dc, ref);
  }
  // No bits: a blank bitmap of the header's size (CreateBitmap checks it).
  const auto* p = reinterpret_cast<const std::uint8_t*>(header);
  if (header->biSize == 12)
    return CreateBitmap(dib::load16(p + 4), dib::load16(p + 6), 1, 32, nullptr);
  if (header->biSize < 40 || header->biHeight == INT32_MIN) return nullptr;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  return CreateBitmap(header->biWidth, height, 1, 32, nullptr);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const DibRef& dib) {
  if (bitmap == nullptr || bitmap->kind != GdiKind::Bitmap || bitmap->bits_pixel != 32 ||
      bitmap->pixels == nullptr) {
    return 0;
  }
  dib::DibFormat f;
  int first = 0;
  const int full_height = [&] {
    dib::DibFormat whole;
    return dib::ParseDib(dib, &whole, 0) ? whole.height : 0;
  }();
  if (!band_format(dib, start, lines, &f, &first)) return 0;
  HBITMAP band = decode_to_bitmap(f, dib.bits);
  if (band == nullptr) return 0;
  const int w = std::min(f.width, bitmap->width);
  int set = 0;
  for (int t = 0; t < f.height; ++t) {
    // Band row t (top first) is the DIB's row `index` counted as it stores them.
    const int index = f.top_down ? first + t : first + f.height - 1 - t;
    const int y = f.top_down ? index : full_height - 1 - index;
    if (y < 0 || y >= bitmap->height) continue;
    std::memcpy(bitmap->row(y), band->row(t), static_cast<std::size_t>(w) * 4);
    ++set;
  }
  DeleteObject(band);
  return set;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  DibRef ref;
  if (usage != DIB_RGB_COLORS || !dib::ImpliedDibRef(info, bits, lines, &ref)) return 0;
  return SetDIBits(dc, bitmap, start, lines, ref);
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const DibRef& dib, DWORD rop) {
  dib::DibFormat f;
  if (dc == nullptr || !dib::ParseDib(dib, &f)) return 0;
  Scratch source(decode_to_bitmap(f, dib.bits));
  if (source.dc() == nullptr) return 0;
  // Source rows count from the bottom of a bottom-up DIB.
  const long long top = f.top_down ? sy : static_cast<long long>(f.height) - sy - sh;
  if (top < -(1LL << 30) || top > (1LL << 30)) return 0;
  if (!StretchBlt(dc, x, y, w, h, source.dc(), sx, static_cast<int>(top), sw, sh, rop)) return 0;
  return sh < 0 ? -sh : sh;
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DibRef ref;
  if (usage != DIB_RGB_COLORS || !dib::ImpliedDibRef(info, bits, -1, &ref)) return 0;
  return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, ref, rop);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const DibRef& dib) {
  dib::DibFormat f;
  int first = 0;
  if (dc == nullptr || !band_format(dib, start, lines, &f, &first)) return 0;
  Scratch band(decode_to_bitmap(f, dib.bits));
  if (band.dc() == nullptr) return 0;
  const long long width = std::min<DWORD>(w, 1u << 30), height = std::min<DWORD>(h, 1u << 30);
  // Band row t holds the DIB's row first + t from the top (top-down), or
  // first + rows - 1 - t from the bottom (bottom-up).
  const long long top = f.top_down ? static_cast<long long>(sy) - first
                                   : static_cast<long long>(first) + f.height - sy - height;
  if (top < -(1LL << 30) || top > (1LL << 30)) return 0;
  if (!BitBlt(dc, x, y, static_cast<int>(width), static_cast<int>(height), band.dc(), sx,
              static_cast<int>(top), SRCCOPY)) {
    return 0;
  }
  return f.height;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DibRef ref;
  if (usage != DIB_RGB_COLORS || !dib::ImpliedDibRef(info, bits, lines, &ref)) return 0;
  return SetDIBitsToDevice(dc, x, y, w, h, sx, sy, start, lines, ref);
}

}  // namespace platform
