// Device-independent bitmaps and palettes: conversions between DIBs (packed
// or as header, table and bits) and the drawing layer's bitmaps, drawing DIBs
// onto a device context, the one decoder of DIB pixels (for pictures, icons
// and metafile records too), logical palettes, the device's capabilities,
// and a bounded reader of bitmap files. Depends on gdi.h, pixel_view.h,
// platform/kernel (movable memory) and the format's records
// (platform/public/winvek_dib.h).
//
// Formats. DIBs of 1, 4, 8, 16, 24 and 32 bits are read, uncompressed,
// run-length coded (BI_RLE8, BI_RLE4) or with colour masks (BI_BITFIELDS,
// and 6 with an alpha mask; 16 and 32 bits), with a core or information
// header, bottom-up (biHeight > 0) or top-down (biHeight < 0). They
// are written (GetDIBits) at 1, 4, 8, 16 (5-5-5), 24 and 32 bits, and
// run-length coded at 4 and 8 bits. Converting to 8 bits or fewer picks, for
// every pixel, the nearest colour (least squared RGB distance, lowest index
// on a tie) of the palette selected into the device context.
//
// Limits. A DIB is refused when a side exceeds kMaxDibSide or it has more
// than kMaxDibPixels pixels: those are the drawing layer's bitmap limits.
//
// Sections: 1 palettes  2 device capabilities  3 DIBs  4 bitmap files
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/pixel_view.h"
#include "platform/public/winvek_dib.h"
#include "platform/types.h"

namespace platform {

namespace dib {
struct DibFormat;
}

// ===== 1. Palettes ===========================================================
// Our surfaces are 32 bits per pixel, so a palette never changes how colours
// are shown: selecting and realising one chooses the colours that
// conversions to 8 bits or fewer pick from.

struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];  // palNumEntries entries
};

// Null when `palette` is null, has no entries or memory runs out.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Returns the palette it replaces (null on failure); the default palette is
// the stock object DEFAULT_PALETTE. `force_background` changes nothing here.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
// The number of entries mapped into the system palette: 0 on our true-colour
// surfaces, GDI_ERROR for a null context.
UINT RealizePalette(HDC dc);
// Copies entries [start, start + count) (as far as the palette has them) and
// returns how many; with a null `entries`, returns the palette's size.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
// The system palette of a true-colour screen: the 20 static colours at
// indexes 0-9 and 246-255, a 6x6x6 colour cube and a grey ramp between them
// (256 entries). Returns how many entries were copied.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
// Index of the entry nearest to `color`; CLR_INVALID for a null palette.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// ===== 2. Device capabilities ================================================

constexpr int TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
              PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90,
              SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108;
constexpr int DT_RASDISPLAY = 1;
// RASTERCAPS bits.
constexpr int RC_BITBLT = 0x0001, RC_BITMAP64 = 0x0008, RC_DI_BITMAP = 0x0080, RC_PALETTE = 0x0100,
              RC_DIBTODEV = 0x0200, RC_STRETCHBLT = 0x0800, RC_FLOODFILL = 0x1000,
              RC_STRETCHDIB = 0x2000;
// Every device context of ours is a 32-bit, one-plane raster surface of 96
// dots per inch (HORZRES/VERTRES: the size of its bitmap, or of the screen
// for a context without one). Unknown indexes give 0.
int GetDeviceCaps(HDC dc, int index);

// ===== 3. DIBs ===============================================================

// Largest DIB accepted: the drawing layer's bitmap limits.
constexpr std::int64_t kMaxDibSide = 65535;
constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 28;

// A DIB whose bytes are known to be readable: the header (information or core
// header) with its colour table or masks, and the pixel data. Every routine
// taking a DibRef reads nothing outside these two ranges.
struct DibRef {
  const void* info = nullptr;
  std::size_t info_size = 0;
  const void* bits = nullptr;
  std::size_t bits_size = 0;
};
// Splits a packed DIB (header, table, pixel rows in one block of `size`
// bytes); false when the header or table does not fit, or the format is not
// one we read.
bool PackedDibRef(const void* packed, std::size_t size, DibRef* out);
// The same split without checking that the rows are all there: `out->bits`
// is everything after the table (an icon's image, a metafile record).
bool SplitPackedDib(const void* packed, std::size_t size, DibRef* out);
// The DIB of a bitmap file held in memory: the header at byte 14, the rows
// at bfOffBits (or, when that is 0, right after the table) up to the end.
// False when the file does not start with "BM" or cannot be split.
bool BitmapFileDibRef(const std::uint8_t* data, std::size_t size, DibRef* out);

// ----- Decoding into pixels ---------------------------------------------------
// The one decoder of DIB pixels: pictures (bitmap files, icon entries) and
// metafile bitmap records decode here, as the drawing layer's own DIB calls
// do. Every header (core, 40 to 124 bytes), depth and compression that
// ParseDib reads; colour masks widened by repeating their bits (5 bits abcde
// become abcdeabc); the size limits above.
struct DibPixelOptions {
  // The DIB is an icon's image: twice the picture's height, the colour
  // rows followed by the AND mask (a set bit makes the pixel transparent,
  // unless 32-bit colours carry alpha of their own).
  bool icon = false;
  // Keep transparency (PixelFormat::kArgb): the alpha mask of a header or of
  // the bit fields (when some pixel has alpha; all 0 means none), an icon's
  // alpha byte or AND mask, and the pixels run-length codes skip. Without
  // it, pixels are kXrgb and skipped pixels take colour 0 of the table.
  bool alpha = false;
};
// The size of the picture `dib` decodes to, and how its rows are stored.
struct DibPictureSize {
  int width = 0;
  int height = 0;
  bool top_down = false;  // rows stored top row first (biHeight < 0)
};
// False when the DIB is not one we read, its bytes do not hold all its rows,
// or it is run-length coded and larger than its codes could plausibly paint
// (2^20 pixels, or 256 pixels a byte of codes), so that a few bytes cannot
// claim a gigabyte.
bool MeasureDib(const DibRef& dib, const DibPixelOptions& options, DibPictureSize* out);
// Decodes into `out`, which must be at least the measured size (its format
// is set by options.alpha, whatever out.format says). `translucent`, when
// given, tells whether any pixel is less than opaque. False as MeasureDib.
bool DecodeDibPixels(const DibRef& dib, const DibPixelOptions& options, const PixelView& out,
                     bool* translucent = nullptr);

// The same decoding a row at a time, for a picture drawn straight from its
// file's bytes without ever being whole. Uncompressed DIBs only: run-length
// codes paint the picture in one pass over the data.
class DibRowReader {
 public:
  DibRowReader();
  ~DibRowReader();
  DibRowReader(const DibRowReader&) = delete;
  DibRowReader& operator=(const DibRowReader&) = delete;
  // False as MeasureDib, and for run-length coded data. `dib`'s bytes must
  // outlive the reader. A DIB whose alpha or AND mask may make it
  // transparent is read through once here, to tell.
  bool Open(const DibRef& dib, const DibPixelOptions& options);
  int width() const;
  int height() const;
  // Whether any pixel is less than opaque, as DecodeDibPixels tells it.
  bool translucent() const { return translucent_; }
  // Row y of the picture (0 = the top row) into out[0, width).
  void ReadRow(int y, std::uint32_t* out) const;

 private:
  std::unique_ptr<dib::DibFormat> format_;
  DibRef dib_;
  DibPixelOptions options_;
  bool has_alpha_ = false;
  bool translucent_ = false;
};

// Reads the bitmap's rows [start, start + lines) (counted from the bottom row
// when biHeight > 0, from the top when < 0) into `bits` in the format that
// info->bmiHeader asks for, writes the colour table (2^n entries for n <= 8
// bits; the three masks for BI_BITFIELDS) and completes the header
// (biSizeImage; biClrUsed 0). With null `bits`, only completes the header,
// and when biBitCount is 0 first fills it in with the bitmap's own format (32
// bits). For run-length coding, `bits` must hold biSizeImage bytes as the
// header gives it: rows that do not fit are not written and give 0.
// Returns the number of rows read, 0 on failure. The colour table and the
// nearest colours come from the palette selected into `dc`.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// Sets rows [start, start + lines) of the bitmap from a DIB of the bitmap's
// width; returns the number of rows set, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const DibRef& dib);

// A new 32-bit bitmap of the header's size; with CBM_INIT, holding the
// pixels of (bits, info). Top-down DIBs come out the right way up.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmap(HDC dc, const DibRef& dib);  // always initialised

// Draws the source rectangle (sx, sy, sw, sh) of the DIB, in DIB coordinates
// whose origin is the top-left pixel, stretched onto the destination
// rectangle (x, y, w, h) of `dc`, with the raster operation `rop` (as
// StretchBlt). Returns the number of rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const DibRef& dib, DWORD rop);

// Copies the source rectangle (sx, sy, w, h) of the DIB to (x, y) of `dc`
// unscaled. The source's origin is the DIB's bottom-left pixel for a
// bottom-up DIB (top-left for top-down), and `bits` holds only the rows
// [start, start + lines) (as a banded DIB). Returns the rows copied.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const DibRef& dib);

// ===== 4. Bitmap files =======================================================

// Reads a bitmap file held in memory (the 14-byte file header, then a packed
// DIB) into a new movable block holding the packed DIB: a 40-byte
// information header (biSize 40), the colour table and the pixel rows, in
// the layout its bit count gives. Null for a file that does not start with
// "BM", a core header, a header of any other size than 40, 52, 56, 108 or
// 124 bytes, an unknown compression, a colour count above what the bit
// count allows (256 at most), sides beyond the limits above, an uncompressed
// pixel-data size other than row length x height, or a short colour table
// or short pixel data. The block holds what the picture needs and no more.
// Top-down rows are turned bottom-up (biHeight > 0), and colour masks are
// applied: a 16-bit DIB with the 5-5-5 masks stays 16 bits, other 16-bit
// DIBs become 24 bits, 32-bit DIBs become uncompressed 32 bits. Run-length
// coded DIBs stay coded, with biSizeImage their data's size. biClrUsed is
// set to the number of table entries.
HGLOBAL ReadDIBFromBytes(const std::uint8_t* data, std::size_t size);

// The same reading from any source of bytes: `read_at(offset, out, n)`
// fills out[0, n) from the file's byte `offset` and says whether all n bytes
// were there. Reads only the headers, table and pixel data, never the rest.
class DibByteSource {
 public:
  virtual ~DibByteSource() = default;
  virtual bool read_at(std::uint64_t offset, void* out, std::size_t n) = 0;
};
HGLOBAL ReadDIB(DibByteSource& source);

}  // namespace platform
