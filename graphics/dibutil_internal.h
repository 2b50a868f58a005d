// dibutil_internal.h: the colour-table rules of a packed DIB, which the
// bitmap files use too (PaletteSize and DIBNumColors are these, public).
// Depends on nothing.
#pragma once

#include <cstdint>

namespace vek {

// Entries of the colour table: biClrUsed, or 2, 16, 256 at 1, 4, 8 bits (a
// core header: by its bit count).
std::uint32_t DibColors(const char* dib);
// Its bytes, as a 16-bit value: 4 per entry (3 for a core header).
std::uint16_t DibTableBytes(const char* dib);

}  // namespace vek
