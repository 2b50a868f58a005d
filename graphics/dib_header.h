// Reading the header of a packed DIB in memory: its kind (40-byte
// information header or 12-byte core header), the colours of its table and
// the table's size in bytes. Shared by the DIB utilities and the bitmap-file
// routines. Depends on the platform's format records only.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/gdi/dib.h"

namespace vek::dib {

inline std::uint16_t read16(const char* at) {
  std::uint16_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline std::uint32_t read32(const char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline bool is_info_header(const char* dib) { return read32(dib) == sizeof(platform::BITMAPINFOHEADER); }

// Colour count by bit count: 1, 4 and 8 bits have a table, others none.
inline std::uint32_t colors_for_bits(unsigned bits) {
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

// Entries of the colour table: the count the header gives, else the bit
// count's.
inline std::uint32_t num_colors(const char* dib) {
  if (is_info_header(dib)) {
    const std::uint32_t used = read32(dib + 32);
    if (used != 0) return used;
    return colors_for_bits(read16(dib + 14));
  }
  return colors_for_bits(read16(dib + 10));
}

// Bytes of the colour table: four per entry after an information header,
// three after a core header.
inline std::uint16_t palette_size(const char* dib) {
  if (!is_info_header(dib)) return static_cast<std::uint16_t>(num_colors(dib) * 3);
  const std::uint32_t used = read32(dib + 32);
  return static_cast<std::uint16_t>((used != 0 ? used : colors_for_bits(read16(dib + 14))) * 4);
}

}  // namespace vek::dib
