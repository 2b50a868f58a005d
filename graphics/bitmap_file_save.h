// bitmap_file_save.h: a page block as a bitmap file, the way the bitmap-file
// routines write it (a 24-bit packed DIB in the default palette behind a
// 14-byte file header), for writeimagefile. Internal: modules reach no
// other module's public entry point, so saving does not call the public
// BitmapToDIB and SaveDIB. Depends on the platform layer.
#pragma once

#include <string>

#include "platform/types.h"

namespace vek {

// Packs a 32-bit bitmap into a new 24-bit DIB (rows bottom first, each
// padded to 4 bytes), or null when memory runs out.
platform::HGLOBAL PackBitmapDIB(platform::HBITMAP bitmap);
// Writes a DIB made by PackBitmapDIB to a file, replacing it only when
// complete. Empty on success, else the reason.
std::string WriteBitmapFile(platform::HGLOBAL dib, const std::string& name);

}  // namespace vek
