// A bare 32-bit surface with its device context, built field by field, and
// fonts that free themselves: enough to drive the font engine without
// windows. Depends on gdi.h and font_engine.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/font/font_engine.h"
#include "platform/gdi/gdi.h"

namespace vektext {

using namespace platform;

struct BarePage {
  Bitmap bitmap;
  DeviceContext dc;
  BarePage(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
    bitmap.width = width;
    bitmap.height = height;
    bitmap.stride = width * 4;
    bitmap.storage.assign(static_cast<std::size_t>(width) * height, ColorToPixel(fill));
    bitmap.pixels = bitmap.storage.data();
    dc.bitmap = &bitmap;
  }
  BarePage(const BarePage&) = delete;
  BarePage& operator=(const BarePage&) = delete;
  COLORREF at(int x, int y) const {
    return PixelToColor(bitmap.storage[static_cast<std::size_t>(y) * bitmap.width + x]);
  }
  // Smallest box (half-open) of pixels that differ from `background`.
  RECT changed(COLORREF background) const {
    RECT r{bitmap.width, bitmap.height, 0, 0};
    for (int y = 0; y < bitmap.height; ++y)
      for (int x = 0; x < bitmap.width; ++x)
        if (at(x, y) != background) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
};

struct FontDeleter {
  void operator()(Font* f) const { font::DeleteFont(f); }
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

inline FontPtr MakeFont(const char* face, int height, int width = 0, int weight = 400,
                        int pitch_family = 0, int escapement = 0, int quality = 0) {
  return FontPtr(CreateFontA(height, width, escapement, escapement, weight, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, quality, pitch_family, face));
}

}  // namespace vektext
