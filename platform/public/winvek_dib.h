// winvek_dib.h: the records and constants of the standard bitmap (BMP) format,
// the packed device-independent bitmap and the bitmap description, defined
// once for the drawing layer and for the public header, which includes it.
// Depends on nothing but <cstdint>; installed beside winvek.h.
//
// Every record has the exact size and layout of the file format (all fields
// little-endian; packed where the format leaves no alignment padding).
#ifndef WINVEK_DIB_H
#define WINVEK_DIB_H

#include <cstdint>

// Compression (biCompression).
constexpr std::uint32_t BI_RGB = 0;        // uncompressed
constexpr std::uint32_t BI_RLE8 = 1;       // run-length coded, 8 bits per pixel
constexpr std::uint32_t BI_RLE4 = 2;       // run-length coded, 4 bits per pixel
constexpr std::uint32_t BI_BITFIELDS = 3;  // 16 or 32 bits, colour masks given

// Colour-table usage (GetDIBits, CreateDIBitmap, ...): the table holds RGB values.
constexpr std::uint32_t DIB_RGB_COLORS = 0;
// CreateDIBitmap: initialise the new bitmap with the bits given.
constexpr std::uint32_t CBM_INIT = 4;

// The information header: 40 bytes.
struct BITMAPINFOHEADER {
  std::uint32_t biSize;  // 40
  std::int32_t biWidth;
  std::int32_t biHeight;  // > 0: bottom row first; < 0: top row first
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;  // bytes of pixel data; may be 0 when uncompressed
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;  // 0: as many colours as the bit count allows
  std::uint32_t biClrImportant;
};

// The older core header: 12 bytes, and 3-byte colour-table entries.
struct BITMAPCOREHEADER {
  std::uint32_t bcSize;  // 12
  std::uint16_t bcWidth;
  std::uint16_t bcHeight;
  std::uint16_t bcPlanes;
  std::uint16_t bcBitCount;
};

// A colour-table entry of an information header.
struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};
struct RGBTRIPLE {
  std::uint8_t rgbtBlue;
  std::uint8_t rgbtGreen;
  std::uint8_t rgbtRed;
};

// A header followed by its colour table (as many entries as it says; with
// BI_BITFIELDS the three masks take the place of the table).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// The 14-byte header in front of a packed DIB in a bitmap file.
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  std::uint16_t bfType;  // 0x4D42, the characters B and M
  std::uint32_t bfSize;  // size of the file
  std::uint16_t bfReserved1;
  std::uint16_t bfReserved2;
  std::uint32_t bfOffBits;  // where the pixel rows begin, from the start of the file
};
#pragma pack(pop)

// A bitmap's description, as GetObjectA gives it (32 bytes).
struct BITMAP {
  std::int32_t bmType;  // 0
  std::int32_t bmWidth;
  std::int32_t bmHeight;
  std::int32_t bmWidthBytes;  // bytes per row in the bitmap's own format
  std::uint16_t bmPlanes;
  std::uint16_t bmBitsPixel;
  void* bmBits;  // null: the bits are read with GetDIBits
};

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the information header is 40 bytes");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "the core header is 12 bytes");
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3, "colour entries");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "the file header is 14 bytes");

#endif  // WINVEK_DIB_H
