// Placeholder bodies of the DIB services (platform/gdi/dib.h), replaced by
// the conversions in dib_*.cpp. Depends on dib.h.
#include "platform/gdi/dib.h"

namespace platform {

HPALETTE CreatePalette(const LOGPALETTE*) {
  return nullptr;
}
HPALETTE SelectPalette(HDC, HPALETTE, BOOL) {
  return nullptr;
}
// Zero means no entries were remapped; failure in GDI is GDI_ERROR, so a caller sees an unchanged
// palette and has no reason to repaint.
UINT RealizePalette(HDC) {
  return 0;
}
UINT GetPaletteEntries(HPALETTE, UINT, UINT, PALETTEENTRY*) {
  return 0;
}
UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) {
  return 0;
}
// Zero would be a valid palette index, so failure has to be CLR_INVALID here.
UINT GetNearestPaletteIndex(HPALETTE, COLORREF) {
  return CLR_INVALID;
}
// Zero for any index also leaves the RC_PALETTE bit of RASTERCAPS clear, so callers testing it
// take the device as having no palette.
int GetDeviceCaps(HDC, int) {
  return 0;
}
// The DibRef is left unwritten, so callers must test the result before using it.
bool PackedDibRef(const void*, std::size_t, DibRef*) {
  return false;
}
// Zero scan lines reports failure; neither the buffer nor the BITMAPINFO is filled in, even for a
// header-only query.
int GetDIBits(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT) {
  return 0;
}
int SetDIBits(HDC, HBITMAP, UINT, UINT, const void*, const BITMAPINFO*, UINT) {
  return 0;
}
int SetDIBits(HDC, HBITMAP, UINT, UINT, const DibRef&) {
  return 0;
}
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const BITMAPINFO*, UINT) {
  return nullptr;
}
HBITMAP CreateDIBitmap(HDC, const DibRef&) {
  return nullptr;
}
int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                  DWORD) {
  return 0;
}
int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const DibRef&, DWORD) {
  return 0;
}
int SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const void*,
                      const BITMAPINFO*, UINT) {
  return 0;
}
int SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const DibRef&) {
  return 0;
}
HGLOBAL ReadDIBFromBytes(const std::uint8_t*, std::size_t) {
  return nullptr;
}
// Same signature as the reader in dib_read.cpp, so a program can link only one of the two.
HGLOBAL ReadDIB(DibByteSource&) {
  return nullptr;
}

}  // namespace platform
