// Device-independent bitmaps inside metafile records (the bitmap records and
// pattern brushes), decoded through the bounded reader into 32-bit pixels.
// Depends on metafile_reader.h and metafile_player.h.
#pragma once

#include "platform/picture/metafile_player.h"
#include "platform/picture/metafile_reader.h"

namespace platform::picture::detail {

// Decodes the header and colour table `info` with the pixel bits `bits`:
// 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, bit fields and
// run-length coded. False (and `out` untouched) for anything else, for
// colour tables of palette indices, and for sizes the bits cannot hold.
bool DecodeDib(ByteView info, ByteView bits, DibImage* out);

// The largest bitmap decoded, in pixels.
constexpr long long kMaxDibPixels = 1LL << 25;

}  // namespace platform::picture::detail
