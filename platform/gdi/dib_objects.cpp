// The public DeleteObject and GetObjectA of bitmaps and palettes
// (platform/public/winvek_objects.h): the drawing layer's own, for programs.
// Depends on gdi.h and dib.h.
#include <algorithm>
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"
#include "platform/public/winvek_objects.h"

// These overloads pass typed bitmap and palette handles on to the platform layer's calls and
// return their results unchanged. The exception is GetObjectA for a palette, which builds its
// answer, a 16-bit entry count, from GetPaletteEntries.
int DeleteObject(platform::Bitmap* bitmap) {
  return platform::DeleteObject(static_cast<platform::HGDIOBJ>(bitmap));
}

int DeleteObject(platform::Palette* palette) {
  return platform::DeleteObject(static_cast<platform::HGDIOBJ>(palette));
}

int GetObjectA(platform::Bitmap* bitmap, int size, void* out) {
  return platform::GetObjectA(static_cast<platform::HGDIOBJ>(bitmap), size, out);
}

int GetObjectA(platform::Palette* palette, int size, void* out) {
  if (palette == nullptr) return 0;
  // Asking for no entries with a null buffer returns the palette's size.
  const platform::UINT count = platform::GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0) return 0;
  // A null buffer asks how many bytes are needed.
  if (out == nullptr) return sizeof(platform::WORD);
  if (size < static_cast<int>(sizeof(platform::WORD))) return 0;
  // Capped, since 65536 would wrap to 0 in 16 bits.
  const auto entries = static_cast<platform::WORD>(std::min<platform::UINT>(count, 0xFFFF));
  std::memcpy(out, &entries, sizeof entries);
  return sizeof entries;
}
