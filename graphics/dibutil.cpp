// Device-independent bitmaps: making packed DIBs, finding and measuring
// their parts, their palettes, and conversions between them and the drawing
// layer's bitmaps on the screen's device context. Also the public
// DeleteObject and GetObjectA for bitmaps and palettes.
// Depends on winvek.h and the platform layer (gdi, dib, kernel, user).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/winvek.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

namespace {

namespace p = platform;

constexpr p::UINT kZeroed = p::GHND;  // movable and zero-filled (0x42)

p::WORD read16(const char* at) {
  p::WORD v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
p::DWORD read32(const char* at) {
  p::DWORD v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
bool is_info_header(const char* dib) {
  return read32(dib) == sizeof(BITMAPINFOHEADER);
}

// Colour count by bit count: 1, 4 and 8 bits have a table, others none.
p::DWORD colors_for_bits(unsigned bits) {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

std::uint64_t row_length(std::uint64_t width, unsigned bits) {
  return (width * bits + 31) / 32 * 4;
}

// Locks a movable block for the scope.
class Locked {
 public:
  explicit Locked(HANDLE block) : block_(block), bytes_(static_cast<char*>(p::GlobalLock(block))) {}
  ~Locked() {
    if (bytes_ != nullptr) p::GlobalUnlock(block_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  char* get() const { return bytes_; }
  std::size_t size() const { return p::GlobalSize(block_); }

 private:
  HANDLE block_;
  char* bytes_;
};

// The screen's device context, released on scope exit.
class ScreenDC {
 public:
  ScreenDC() : dc_(p::GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_ != nullptr) p::ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A palette selected into a context for the scope; the previous one goes
// back in at the end (and is realised again).
class PaletteSelection {
 public:
  PaletteSelection(HDC dc, HPALETTE palette) : dc_(dc) {
    if (palette != nullptr) {
      previous_ = p::SelectPalette(dc, palette, p::FALSE);
      p::RealizePalette(dc);
    }
  }
  ~PaletteSelection() {
    if (previous_ != nullptr) {
      p::SelectPalette(dc_, previous_, p::TRUE);
      p::RealizePalette(dc_);
    }
  }
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  HDC dc_;
  HPALETTE previous_ = nullptr;
};

// A bitmap's description; false for a null or unreadable bitmap.
bool describe(HBITMAP bitmap, BITMAP* out) {
  return bitmap != nullptr && p::GetObjectA(bitmap, sizeof *out, out) == sizeof *out;
}

// The format table shared by ChangeDIBFormat and ChangeBitmapFormat: the
// result's bit count, or 0 when the request is refused. `own` is the source's
// bit count (0 when it has none to keep).
unsigned result_bits(unsigned bits, p::DWORD compression, unsigned own) {
  switch (bits) {
    case 0:
      if (compression == BI_RGB && own != 0) return own;
      if (compression == BI_RLE4 && (own == 4 || own == 0)) return 4;
      if (compression == BI_RLE8 && (own == 8 || own == 0)) return 8;
      return 0;
    case 1:
    case 24:
      return compression == BI_RGB ? bits : 0;
    case 4:
      return compression == BI_RGB || compression == BI_RLE4 ? 4 : 0;
    case 8:
      return compression == BI_RGB || compression == BI_RLE8 ? 8 : 0;
    default:
      return 0;
  }
}

BITMAPINFOHEADER header_for(const BITMAP& bm, unsigned bits, p::DWORD compression) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = bm.bmWidth;
  h.biHeight = bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = static_cast<p::WORD>(bits);
  h.biCompression = compression;
  return h;
}

// With the palette selected, run-length data may code to another size than
// AllocRoomForDIB found without it: the block is resized to fit first.
bool fit_coded_size(HANDLE* block, HDC screen, HBITMAP bitmap) {
  BITMAPINFOHEADER h;
  {
    Locked dib(*block);
    if (dib.get() == nullptr) return false;
    std::memcpy(&h, dib.get(), sizeof h);
  }
  if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) return true;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } probe{};
  probe.header = h;
  if (p::GetDIBits(screen, bitmap, 0, static_cast<p::UINT>(std::max(h.biHeight, 0)), nullptr,
                   reinterpret_cast<BITMAPINFO*>(&probe), DIB_RGB_COLORS) == 0) {
    return false;
  }
  const std::uint64_t table = [&] {
    Locked dib(*block);
    return std::uint64_t{PaletteSize(dib.get())};
  }();
  HANDLE grown = p::GlobalReAlloc(
      *block, static_cast<std::size_t>(h.biSize + table + probe.header.biSizeImage), 0);
  if (grown == nullptr) return false;
  *block = grown;
  Locked dib(*block);
  h.biSizeImage = probe.header.biSizeImage;
  std::memcpy(dib.get(), &h, sizeof h);
  return true;
}

// Fetches the bitmap's rows into a block that AllocRoomForDIB made; frees it
// and gives null on failure.
HANDLE fetch_rows(HANDLE block, HBITMAP bitmap, HPALETTE palette) {
  ScreenDC screen;
  bool fetched = false;
  if (screen.get() != nullptr) {
    PaletteSelection selection(screen.get(), palette);
    if (fit_coded_size(&block, screen.get(), bitmap)) {
      Locked dib(block);
      auto* info = reinterpret_cast<BITMAPINFO*>(dib.get());
      fetched = dib.get() != nullptr &&
                p::GetDIBits(screen.get(), bitmap, 0, static_cast<p::UINT>(DIBHeight(dib.get())),
                             FindDIBBits(dib.get()), info, DIB_RGB_COLORS) != 0;
    }
  }
  if (!fetched) {
    p::GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

HANDLE CreateDIB(std::uint32_t width, std::uint32_t height, std::uint16_t bits) {
  if (bits <= 1) {
    bits = 1;
  } else if (bits <= 4) {
    bits = 4;
  } else if (bits <= 8) {
    bits = 8;
  } else if (bits <= 24) {
    bits = 24;
  } else {
    bits = 4;
  }
  // Checked 64-bit size: a size that cannot be allocated gives null, never
  // a short block.
  // The header's fields are signed.
  if (width > INT32_MAX || height > INT32_MAX) return nullptr;
  std::uint64_t pixels = 0;
  if (__builtin_mul_overflow(row_length(width, bits), std::uint64_t{height}, &pixels)) {
    return nullptr;
  }
  const std::uint64_t size = sizeof(BITMAPINFOHEADER) + 4ull * colors_for_bits(bits) + pixels;
  if (size < pixels || size > std::uint64_t{SIZE_MAX} / 2) return nullptr;
  HANDLE dib = p::GlobalAlloc(kZeroed, static_cast<std::size_t>(size));
  if (dib == nullptr) return nullptr;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = static_cast<std::int32_t>(width);
  h.biHeight = static_cast<std::int32_t>(height);
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  {
    Locked bytes(dib);
    std::memcpy(bytes.get(), &h, sizeof h);
  }
  return dib;
}

char* FindDIBBits(char* dib) {
  return dib + read32(dib) + PaletteSize(dib);
}

int DIBWidth(char* dib) {
  return is_info_header(dib) ? static_cast<std::int32_t>(read32(dib + 4)) : read16(dib + 4);
}

int DIBHeight(char* dib) {
  return is_info_header(dib) ? static_cast<std::int32_t>(read32(dib + 8)) : read16(dib + 6);
}

std::uint16_t PaletteSize(char* dib) {
  if (!is_info_header(dib)) return static_cast<std::uint16_t>(DIBNumColors(dib) * 3);
  const p::DWORD used = read32(dib + 32);
  return static_cast<std::uint16_t>((used != 0 ? used : colors_for_bits(read16(dib + 14))) * 4);
}

std::uint32_t DIBNumColors(char* dib) {
  if (is_info_header(dib)) {
    const p::DWORD used = read32(dib + 32);
    if (used != 0) return used;
    return colors_for_bits(read16(dib + 14));
  }
  return colors_for_bits(read16(dib + 10));
}

HPALETTE CreateDIBPalette(HANDLE dib) {
  if (dib == nullptr) return nullptr;
  Locked bytes(dib);
  char* d = bytes.get();
  if (d == nullptr) return nullptr;
  const bool info = is_info_header(d);
  const std::uint64_t entry = info ? 4 : 3;
  const std::uint64_t first = info ? 40 : 12;
  // Never more entries than a palette record counts, nor than the block holds.
  const std::uint64_t n = std::min<std::uint64_t>(DIBNumColors(d), 0xFFFF);
  if (n == 0 || first + n * entry > bytes.size()) return nullptr;
  std::unique_ptr<char[]> record;
  try {
    record = std::make_unique<char[]>(8 + 4 * n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* palette = reinterpret_cast<p::LOGPALETTE*>(record.get());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<p::WORD>(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const char* e = d + first + i * entry;
    palette->palPalEntry[i] = p::PALETTEENTRY{
        static_cast<p::BYTE>(e[2]), static_cast<p::BYTE>(e[1]), static_cast<p::BYTE>(e[0]), 0};
  }
  return p::CreatePalette(palette);
}

HBITMAP DIBToBitmap(HANDLE dib, HPALETTE palette) {
  if (dib == nullptr) return nullptr;
  Locked bytes(dib);
  if (bytes.get() == nullptr) return nullptr;
  // The block is the DIB's whole extent: nothing beyond it is read.
  p::DibRef ref;
  if (!p::PackedDibRef(bytes.get(), bytes.size(), &ref)) return nullptr;
  ScreenDC screen;
  if (screen.get() == nullptr) return nullptr;
  HPALETTE previous = nullptr;
  if (palette != nullptr) {
    previous = p::SelectPalette(screen.get(), palette, p::FALSE);
    p::RealizePalette(screen.get());
  } else {
    p::RealizePalette(screen.get());
  }
  HBITMAP bitmap = p::CreateDIBitmap(screen.get(), ref);
  if (previous != nullptr) p::SelectPalette(screen.get(), previous, p::FALSE);
  return bitmap;
}

HANDLE BitmapToDIB(HBITMAP bitmap, HPALETTE palette) {
  BITMAP bm;
  if (!describe(bitmap, &bm)) return nullptr;
  if (palette == nullptr) palette = static_cast<HPALETTE>(p::GetStockObject(p::DEFAULT_PALETTE));
  const unsigned depth = static_cast<p::WORD>(bm.bmPlanes * bm.bmBitsPixel);
  const unsigned bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
  BITMAPINFOHEADER h = header_for(bm, bits, BI_RGB);

  ScreenDC screen;
  if (screen.get() == nullptr) return nullptr;
  PaletteSelection selection(screen.get(), palette);
  const std::uint64_t table = 4ull * colors_for_bits(bits);
  HANDLE dib = p::GlobalAlloc(kZeroed, static_cast<std::size_t>(sizeof h + table));
  if (dib == nullptr) return nullptr;
  {
    Locked bytes(dib);
    std::memcpy(bytes.get(), &h, sizeof h);
    p::GetDIBits(screen.get(), bitmap, 0, static_cast<p::UINT>(bm.bmHeight), nullptr,
                 reinterpret_cast<BITMAPINFO*>(bytes.get()), DIB_RGB_COLORS);
    std::memcpy(&h, bytes.get(), sizeof h);
  }
  std::uint64_t image = h.biSizeImage;
  if (image == 0) image = row_length(static_cast<std::uint32_t>(bm.bmWidth), bits) * bm.bmHeight;
  HANDLE grown = p::GlobalReAlloc(dib, static_cast<std::size_t>(h.biSize + image + table), 0);
  if (grown == nullptr) {
    p::GlobalFree(dib);
    return nullptr;
  }
  dib = grown;
  bool fetched;
  {
    Locked bytes(dib);
    fetched = p::GetDIBits(screen.get(), bitmap, 0, static_cast<p::UINT>(bm.bmHeight),
                           FindDIBBits(bytes.get()), reinterpret_cast<BITMAPINFO*>(bytes.get()),
                           DIB_RGB_COLORS) != 0;
  }
  if (!fetched) {
    p::GlobalFree(dib);
    return nullptr;
  }
  return dib;
}

// 2 to the power of the device's bits per pixel up to 8 bits; a deeper
// device, whose power would overflow a palette record's 16-bit count, has
// the 256 colours of its system palette.
int PalEntriesOnDevice(HDC hdc) {
  if (hdc == nullptr) return 0;
  const int bits = p::GetDeviceCaps(hdc, p::BITSPIXEL) * p::GetDeviceCaps(hdc, p::PLANES);
  if (bits <= 0) return 0;
  return bits <= 8 ? 1 << bits : 256;
}

HPALETTE GetSystemPalette() {
  static HPALETTE hPal = nullptr;  // the last palette made, as before; the caller owns it
  ScreenDC screen;
  if (screen.get() == nullptr) return nullptr;
  const int n = PalEntriesOnDevice(screen.get());
  if (n <= 0) return nullptr;
  std::unique_ptr<char[]> record;
  try {
    record = std::make_unique<char[]>(8 + 4 * static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* palette = reinterpret_cast<p::LOGPALETTE*>(record.get());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<p::WORD>(n);
  p::GetSystemPaletteEntries(screen.get(), 0, static_cast<p::UINT>(n), palette->palPalEntry);
  hPal = p::CreatePalette(palette);
  return hPal;
}

HANDLE AllocRoomForDIB(BITMAPINFOHEADER header, HBITMAP bitmap) {
  // Only a 40-byte header fits the block's first 40 bytes, and masks have
  // no room in it.
  if (header.biSize != sizeof header || header.biCompression == BI_BITFIELDS) return nullptr;
  const std::uint64_t table = PaletteSize(reinterpret_cast<char*>(&header));
  HANDLE dib = p::GlobalAlloc(kZeroed, static_cast<std::size_t>(header.biSize + table));
  if (dib == nullptr) return nullptr;
  BITMAPINFOHEADER done;
  std::uint64_t image = 0;
  {
    Locked bytes(dib);
    std::memcpy(bytes.get(), &header, sizeof header);
    ScreenDC screen;
    if (screen.get() != nullptr) {
      p::GetDIBits(screen.get(), bitmap, 0, static_cast<p::UINT>(std::max(header.biHeight, 0)),
                   nullptr, reinterpret_cast<BITMAPINFO*>(bytes.get()), DIB_RGB_COLORS);
    }
    std::memcpy(&done, bytes.get(), sizeof done);
    image = done.biSizeImage;
    if (image == 0) {
      image = row_length(static_cast<std::uint32_t>(std::max(done.biWidth, 0)), done.biBitCount) *
              static_cast<std::uint64_t>(std::max(done.biHeight, 0));
      done.biSizeImage = static_cast<p::DWORD>(image);
      std::memcpy(bytes.get(), &done, sizeof done);
    }
  }
  HANDLE grown =
      image > 0xFFFFFFFFu
          ? nullptr
          : p::GlobalReAlloc(dib, static_cast<std::size_t>(done.biSize + image + table), 0);
  if (grown == nullptr) {
    p::GlobalFree(dib);
    return nullptr;
  }
  return grown;
}

HANDLE ChangeDIBFormat(HANDLE dib, std::uint16_t bits, std::uint32_t compression) {
  if (dib == nullptr) return nullptr;
  unsigned own;
  {
    Locked bytes(dib);
    if (bytes.get() == nullptr || bytes.size() < sizeof(BITMAPCOREHEADER)) return nullptr;
    own = is_info_header(bytes.get()) ? read16(bytes.get() + 14) : read16(bytes.get() + 10);
  }
  const unsigned result = result_bits(bits, compression, own);
  if (result == 0) return nullptr;
  HPALETTE palette = CreateDIBPalette(dib);
  if (palette == nullptr) return nullptr;
  HBITMAP bitmap = DIBToBitmap(dib, palette);
  if (bitmap == nullptr) {
    p::DeleteObject(palette);
    return nullptr;
  }
  BITMAP bm;
  HANDLE made = nullptr;
  if (describe(bitmap, &bm)) {
    made = AllocRoomForDIB(header_for(bm, result, compression), bitmap);
    if (made != nullptr) made = fetch_rows(made, bitmap, palette);
  }
  p::DeleteObject(bitmap);
  p::DeleteObject(palette);
  return made;
}

HANDLE ChangeBitmapFormat(HBITMAP bitmap, std::uint16_t bits, std::uint32_t compression,
                          HPALETTE palette) {
  if (bitmap == nullptr) return nullptr;
  const unsigned result = result_bits(bits, compression, 0);
  if (result == 0) return nullptr;
  BITMAP bm;
  if (!describe(bitmap, &bm)) return nullptr;
  HANDLE made = AllocRoomForDIB(header_for(bm, result, compression), bitmap);
  if (made == nullptr) return nullptr;
  return fetch_rows(made, bitmap, palette);
}

// ===== Deleting and describing bitmaps and palettes ============================

int DeleteObject(HBITMAP bitmap) {
  return p::DeleteObject(bitmap);
}

int DeleteObject(HPALETTE palette) {
  return p::DeleteObject(palette);
}

int GetObjectA(HBITMAP bitmap, int size, void* out) {
  return p::GetObjectA(bitmap, size, out);
}

int GetObjectA(HPALETTE palette, int size, void* out) {
  if (palette == nullptr) return 0;
  const p::UINT count = p::GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0) return 0;
  if (out == nullptr) return sizeof(p::WORD);
  if (size < static_cast<int>(sizeof(p::WORD))) return 0;
  const auto entries = static_cast<p::WORD>(std::min<p::UINT>(count, 0xFFFF));
  std::memcpy(out, &entries, sizeof entries);
  return sizeof entries;
}
