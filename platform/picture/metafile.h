// Enhanced metafiles (.emf) and metafiles (.wmf, with or without the
// placeable header): recognised by their bytes, parsed with bounds checks,
// played record by record onto a device context of the drawing layer.
// Depends on platform/gdi only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace platform::picture {

struct Metafile;  // a parsed metafile, immutable once made

// True when the bytes begin like an enhanced metafile or a metafile.
bool LooksLikeMetafile(const std::uint8_t* data, std::size_t size);

// Parses the bytes; null when they are not a metafile we can read.
std::shared_ptr<const Metafile> ParseMetafile(const std::uint8_t* data, std::size_t size);

// Natural size in hundredths of a millimetre (the frame of the picture).
SIZE MetafileSize(const Metafile& metafile);

// Plays the metafile onto hdc, scaled from its frame to target (device
// coordinates of hdc, half-open), under hdc's clip and within target; the
// context's own state is put back afterwards. Returns the number of records
// skipped because they are not drawn (records we do not know, bitmaps we do
// not decode); comments, which carry the EMF+ records, are not counted.
// A metafile may be played on several threads at once.
int PlayMetafile(const Metafile& metafile, HDC hdc, const RECT& target);

}  // namespace platform::picture
