// bitmap_file_save.h: a page block as a bitmap file, the way the bitmap-file
// routines write it (a 24-bit packed DIB in the default palette behind a
// 14-byte file header), for writeimagefile. Internal: modules reach no
// other module's public entry point, so saving does not call the public
// BitmapToDIB and SaveDIB. Depends on the platform layer.
#pragma once

#include <string>

#include "platform/types.h"

namespace vek {

// Writes a 32-bit bitmap as a 24-bit bitmap file: file header, information
// header (biSizeImage filled in, no colour table), rows bottom first, each
// padded to 4 bytes. The rows are converted and written a band at a time,
// and the file replaces an old one only when complete. Empty on success,
// else the reason.
std::string WriteBitmapFile(platform::HBITMAP bitmap, const std::string& name);

}  // namespace vek
