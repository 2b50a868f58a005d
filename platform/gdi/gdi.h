// Drawing surfaces: bitmaps, device contexts and their state, pens, brushes,
// regions, the drawing operations, blits, fonts and text.
// Depends on platform/types.h and the standard library only.
//
// Data layout. A Bitmap of 32 bits per pixel stores rows of `width` pixels,
// top row first, `stride` bytes apart; each pixel is a uint32 0x00RRGGBB
// (in memory: blue, green, red, 0), which is the row format of
// GetBitmapBits/SetBitmapBits and what the window backends show directly.
// COLORREF values (0x00BBGGRR) are converted at this boundary. A 1-bit
// bitmap (pattern brushes) stores its rows in `mono`, 2 bytes per row, most
// significant bit first.
//
// Coordinates. Drawing calls take logical coordinates; device = logical +
// origin (SetViewportOrgEx). The clip rectangle is in device coordinates.
//
// Sections: 1 objects  2 device contexts  3 attributes  4 drawing
//           5 blits and bits  6 fonts and text  7 stock objects
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/public/winvek_dib.h"
#include "platform/types.h"

namespace platform {

// ===== 1. Objects ============================================================

enum class GdiKind : std::uint8_t { Bitmap, Pen, Brush, Font, Region, Palette };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  GdiKind kind;
  bool stock = false;  // stock objects ignore DeleteObject
  // How many device contexts hold this object; DeleteObject refuses while it
  // is non-zero. Not kept for stock objects.
  std::atomic<int> selections{0};
};

// Pixel conversions between COLORREF (0x00BBGGRR) and the surface (0x00RRGGBB).
constexpr std::uint32_t ColorToPixel(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF PixelToColor(std::uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

}  // namespace platform

// Bitmaps, palettes and device contexts are what the public handles point at,
// so these three structs are global (platform::Bitmap, platform::Palette and
// platform::DeviceContext in the layer's code).
struct vek_bitmap : platform::GdiObject {
  vek_bitmap() : GdiObject(platform::GdiKind::Bitmap) {}
  int width = 0;
  int height = 0;
  int bits_pixel = 32;  // 32, or 1 for pattern bitmaps
  int stride = 0;       // bytes per row
  // 32-bit pixels: either `storage` or memory owned elsewhere (a window's
  // screen surface), see `pixels`.
  std::vector<std::uint32_t> storage;
  std::uint32_t* pixels = nullptr;
  std::vector<std::uint8_t> mono;  // 1-bit rows when bits_pixel == 1
  vek_dc* selected_in = nullptr;
  std::uint32_t* row(int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * stride);
  }
};

namespace platform {

// Pen styles and flags.
constexpr DWORD PS_SOLID = 0;
constexpr DWORD PS_NULL = 5;
constexpr DWORD PS_USERSTYLE = 7;
constexpr DWORD PS_STYLE_MASK = 0x0000000F;
constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
constexpr DWORD PS_JOIN_ROUND = 0x00000000;
constexpr DWORD PS_JOIN_BEVEL = 0x00001000;
constexpr DWORD PS_JOIN_MITER = 0x00002000;
constexpr DWORD PS_COSMETIC = 0x00000000;
constexpr DWORD PS_GEOMETRIC = 0x00010000;

struct Pen : GdiObject {
  Pen() : GdiObject(GdiKind::Pen) {}
  DWORD style = PS_SOLID;  // full style word as given
  int width = 1;           // 0 or less draws as 1
  COLORREF color = 0;
  std::vector<DWORD> dashes;  // PS_USERSTYLE: dash, gap, dash ... (at most 16)
  // Known to have no gap of any length in its dash list (an odd list counted
  // twice): it draws as a solid pen, and its lines need no dash pattern.
  // Found once where the pen is made; false says only "not known".
  bool gapless = false;
};

// Brush styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
// Hatch styles.
constexpr int HS_HORIZONTAL = 0;  // -----
constexpr int HS_VERTICAL = 1;    // |||||
constexpr int HS_FDIAGONAL = 2;   // \\\\\ (falling)
constexpr int HS_BDIAGONAL = 3;   // ///// (rising)
constexpr int HS_CROSS = 4;       // +++++
constexpr int HS_DIAGCROSS = 5;   // xxxxx

struct Brush : GdiObject {
  Brush() : GdiObject(GdiKind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;  // solid and hatch colour
  int hatch = 0;       // BS_HATCHED
  // BS_PATTERN: the 8 rows of the 8x8 pattern (bit 7 = leftmost); a clear bit
  // takes the DC's text colour, a set bit its background colour.
  std::uint8_t pattern[8] = {};
};

// A clip region: one rectangle (empty when left >= right or top >= bottom).
struct Region : GdiObject {
  Region() : GdiObject(GdiKind::Region) {}
  RECT rect{0, 0, 0, 0};
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
}  // namespace platform

struct vek_palette : platform::GdiObject {
  vek_palette() : GdiObject(platform::GdiKind::Palette) {}
  std::vector<platform::PALETTEENTRY> entries;
};

namespace platform {

// Font request, as CreateFontA receives it.
struct LOGFONTA {
  LONG lfHeight;       // > 0: cell height; < 0: character height; 0: default
  LONG lfWidth;        // average character width, 0: chosen from the height
  LONG lfEscapement;   // tenths of a degree
  LONG lfOrientation;  // tenths of a degree
  LONG lfWeight;       // 400 normal, 700 bold
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
  BYTE lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  char lfFaceName[32];
};

class FontFace;  // the font engine's resolved, sized face (platform/gdi/font)
struct Font : GdiObject {
  Font() : GdiObject(GdiKind::Font) {}
  LOGFONTA request{};
  std::shared_ptr<FontFace> face;  // resolved on creation
};

BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Bitmap description for GetObjectA: BITMAP, in platform/public/winvek_dib.h.
int GetObjectA(HGDIOBJ object, int size, void* out);
constexpr UINT OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7;
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

HPEN ExtCreatePen(DWORD style, DWORD width, COLORREF color, DWORD dash_count, const DWORD* dashes);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP mono_8x8);
// 1-bit bitmaps take `bits` as rows padded to 16 bits (2 bytes per row for
// 8 wide); 32-bit ones as rows of width uint32 pixels. bits may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits);
HRGN CreateRectRgn(int left, int top, int right, int bottom);

// ===== 2. Device contexts ===================================================

// Text alignment flags.
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr UINT TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// Raster operations (SetROP2).
constexpr int R2_BLACK = 1, R2_NOTXORPEN = 10, R2_XORPEN = 7, R2_COPYPEN = 13, R2_WHITE = 16;
constexpr int OPAQUE = 2, TRANSPARENT = 1;
// Polygon fill rules (SetPolyFillMode): even-odd, or nonzero winding.
constexpr int ALTERNATE = 1, WINDING = 2;

}  // namespace platform

struct vek_dc {
  vek_bitmap* bitmap = nullptr;  // selected bitmap (a 1x1 stock one when fresh)
  platform::Pen* pen = nullptr;
  platform::Brush* brush = nullptr;
  platform::Font* font = nullptr;
  vek_palette* palette = nullptr;
  platform::COLORREF text_color = 0x000000;
  platform::COLORREF bk_color = 0xFFFFFF;
  int bk_mode = platform::OPAQUE;
  int rop2 = platform::R2_COPYPEN;
  int poly_fill_mode = platform::ALTERNATE;
  bool has_clip = false;
  platform::RECT clip{0, 0, 0, 0};  // device coordinates, when has_clip
  platform::POINT origin{0, 0};     // viewport origin: device = logical + origin
  platform::POINT pos{0, 0};        // current position, logical
  platform::UINT text_align = platform::TA_LEFT | platform::TA_TOP | platform::TA_NOUPDATECP;
  bool is_window_dc = false;
};

namespace platform {

HDC CreateCompatibleDC(HDC pattern);  // pattern may be null
HBITMAP CreateCompatibleBitmap(HDC pattern, int width, int height);
BOOL DeleteDC(HDC dc);
// Wraps pixel memory owned elsewhere (a window's screen surface) as a
// 32-bit bitmap; the memory must outlive the bitmap.
HBITMAP CreateBitmapOver(std::uint32_t* pixels, int width, int height, int stride_bytes);

// ===== 3. Attributes ========================================================

COLORREF SetTextColor(HDC dc, COLORREF color);  // returns the previous
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);  // ALTERNATE or WINDING; returns the previous, 0 if refused
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
constexpr int NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = 0;
int SelectClipRgn(HDC dc, HRGN region);  // keeps a copy; null removes the clip
int GetClipRgn(HDC dc, HRGN region);     // 1 and a copy when clipped, else 0
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

// ===== 4. Drawing ===========================================================
// Pen strokes and the interiors of Ellipse, Pie, Polygon and Rectangle follow
// the DC's ROP2; FillRect, SetPixelV and FloodFill always copy.

BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Interiors follow the context's fill mode (even-odd by default); a pixel is
// inside when its centre is strictly inside.
BOOL Polygon(HDC dc, const POINT* points, int count);
// Several closed polygons in one call, `counts[i]` points each (at least 2):
// one interior under the fill mode, each polygon outlined with the pen, and
// every pixel painted once.
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
// Outline through columns left and right, rows top and bottom (inclusive box).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Ellipse/Arc/Pie boxes are inclusive: a box (x-rx, y-ry, x+rx, y+ry) is the
// ellipse centred on (x, y) with radii rx, ry. Arcs run counter-clockwise as
// seen on the screen from the ray through (xs, ys) to the ray through (xe, ye).
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);  // right column, bottom row left out
constexpr UINT FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1;
BOOL FloodFill(HDC dc, int x, int y, COLORREF border);  // false when memory runs out
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the surface or clip

// ===== 5. Blits and bits ====================================================

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* out);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* in);

// ===== 6. Fonts and text (platform/gdi/font) ================================

constexpr int FW_NORMAL = 400, FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1, ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30,
               FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family,
                  const char* face_name);
HFONT CreateFontIndirectA(const LOGFONTA* request);
// 8-bit text is Windows-1252.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
struct TEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  LONG tmAveCharWidth, tmMaxCharWidth, tmWeight;
};
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
int GetTextFaceA(HDC dc, int size, char* name);  // the resolved family name

// ===== 7. Stock objects =====================================================

constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
              DEFAULT_PALETTE = 15;
HGDIOBJ GetStockObject(int which);

}  // namespace platform
