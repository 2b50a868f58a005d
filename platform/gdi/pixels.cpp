// Single pixels and rectangle fills: SetPixelV, GetPixel, FillRect. None of
// them follows the context's raster operation.
// Depends on gdi.h and raster/.
#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster/paint.h"
#include "platform/gdi/raster/target.h"

namespace platform {

// The pixel a context's (x, y) falls on, or null when it falls outside the
// bitmap or the clip region. Called per pixel by pixel-by-pixel programs:
// reads the context directly instead of building a clipped surface view.
static std::uint32_t* PixelOf(HDC dc, int x, int y) {
  if (dc == nullptr) return nullptr;
  Bitmap* b = dc->bitmap;
  if (b == nullptr || b->stock || b->pixels == nullptr) return nullptr;
  const long long dx = static_cast<long long>(x) + dc->origin.x;
  const long long dy = static_cast<long long>(y) + dc->origin.y;
  if (dx < 0 || dy < 0 || dx >= b->width || dy >= b->height) return nullptr;
  if (dc->has_clip &&
      (dx < dc->clip.left || dx >= dc->clip.right || dy < dc->clip.top || dy >= dc->clip.bottom)) {
    return nullptr;
  }
  return &b->row(static_cast<int>(dy))[dx];
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  std::uint32_t* p = PixelOf(dc, x, y);
  if (p == nullptr) return FALSE;
  *p = ColorToPixel(color & 0xFFFFFF);
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (dc != nullptr && dc->bitmap != nullptr && dc->bitmap->bits_pixel != 32) return CLR_INVALID;
  const std::uint32_t* p = PixelOf(dc, x, y);
  return p == nullptr ? CLR_INVALID : PixelToColor(*p & raster::kRgbMask);
}

// Left column and top row in, right column and bottom row out; a rectangle
// given inside out paints nothing. Always a plain copy of the brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || brush == nullptr) return 0;
  raster::Target s;
  if (!raster::target_of(dc, &s)) return 0;
  raster::Ink ink;
  if (!raster::brush_ink(*dc, brush, R2_COPYPEN, &ink)) return 1;
  auto clamp = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
  };
  raster::Box box{clamp(static_cast<long long>(rect->left) + s.ox),
                  clamp(static_cast<long long>(rect->top) + s.oy),
                  clamp(static_cast<long long>(rect->right) + s.ox),
                  clamp(static_cast<long long>(rect->bottom) + s.oy)};
  box = raster::intersect(box, s.clip);
  for (int y = box.y0; y < box.y1; ++y) raster::paint_span(s, y, box.x0, box.x1, ink);
  return 1;
}

}  // namespace platform
