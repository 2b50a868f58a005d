// Shared by the picture fuzz targets: draws a decoded image, or a loaded
// picture, at sizes that take the enlarging, shrinking and 1:1 paths onto a
// small surface. Depends on the picture service and platform/gdi.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/picture/image.h"
#include "platform/picture/picture.h"
#include "platform/picture/render.h"

namespace picfuzz {

// Pictures of up to 65,536 pixels: larger ones only cost time, and the
// size limits themselves are tested by the hostile-file tests.
inline void limit() {
  platform::picture::g_max_pixels = std::int64_t{1} << 16;
}

class Surface {
 public:
  Surface() {
    dc_ = platform::CreateCompatibleDC(nullptr);
    bitmap_ = platform::CreateCompatibleBitmap(dc_, 48, 48);
    old_ = platform::SelectObject(dc_, bitmap_);
  }
  ~Surface() {
    platform::SelectObject(dc_, old_);
    platform::DeleteObject(bitmap_);
    platform::DeleteDC(dc_);
  }
  platform::HDC dc() const { return dc_; }

 private:
  platform::HDC dc_;
  platform::HBITMAP bitmap_;
  platform::HGDIOBJ old_;
};

inline void draw(const platform::picture::Image& image) {
  Surface s;
  const platform::picture::SourceRect all{0, 0, image.width, image.height};
  platform::picture::DrawImage(s.dc(), image, all, -3, -2, 40, 50);
  platform::picture::DrawImage(s.dc(), image, all, 1, 1, 5, 3);
  platform::picture::DrawImage(s.dc(), image, all, 0, 0, image.width, image.height);
}

inline void draw(const platform::picture::Picture& picture) {
  Surface s;
  platform::LONG w = 0, h = 0;
  picture.get_Width(&w);
  picture.get_Height(&h);
  picture.Render(s.dc(), -3, -2, 40, 50, 0, h, w, -h, nullptr);
  picture.Render(s.dc(), 1, 1, 5, 3, 0, h, w, -h, nullptr);
}

}  // namespace picfuzz
