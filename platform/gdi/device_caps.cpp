// What a device context can do: every one of ours is a 32-bit, one-plane
// raster surface of 96 dots per inch that transfers and stretches bitmaps
// and DIBs. Depends on dib.h.
#include "platform/gdi/dib.h"

namespace platform {

int GetDeviceCaps(HDC dc, int index) {
  if (dc == nullptr) return 0;
  constexpr int kDpi = 96;
  const int width = dc->bitmap != nullptr ? dc->bitmap->width : 0;
  const int height = dc->bitmap != nullptr ? dc->bitmap->height : 0;
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return width;
    case VERTRES:
      return height;
    case HORZSIZE:  // millimetres
      return static_cast<int>(width * 254LL / (kDpi * 10));
    case VERTSIZE:
      return static_cast<int>(height * 254LL / (kDpi * 10));
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;  // more than a palette holds
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL |
             RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDpi;
    case SIZEPALETTE:
      return 0;  // no palette device
    case NUMRESERVED:
      return 20;
    case COLORRES:
      return 24;
    default:
      return 0;
  }
}

}  // namespace platform
