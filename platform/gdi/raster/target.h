// The rasterizer's view of a device context: the selected bitmap's rows, the
// clip in device coordinates (already cut to the bitmap) and the origin, plus
// the registry of live drawing objects. Private to platform/gdi.
// Depends on gdi.h and the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"

namespace platform::raster {

// Clip rectangle in device pixels, half-open; empty when x0 >= x1 or y0 >= y1.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

inline Box intersect(const Box& a, const Box& b) {
  Box r{a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
        a.y1 < b.y1 ? a.y1 : b.y1};
  if (r.empty()) r = Box{};
  return r;
}

// Where drawing may land: a drawing target, not a block of pixels to hand
// around (that is platform::PixelView): rows of 32-bit pixels, pitch in
// pixels, with the clip and the origin of the context drawn through.
struct Target {
  std::uint32_t* base = nullptr;
  std::ptrdiff_t pitch = 0;  // pixels from one row to the next
  int width = 0, height = 0;
  Box clip;            // device coordinates, inside the bitmap
  int ox = 0, oy = 0;  // origin: device = logical + origin
  std::uint32_t* row(int y) const { return base + static_cast<std::ptrdiff_t>(y) * pitch; }
  // A hint that pixel (x, y) will be written soon; rows beyond the surface
  // are skipped. On surfaces larger than the cache each new row is a miss.
  void prefetch(long long x, long long y) const {
    if (y >= 0 && y < height && x >= 0 && x < width) {
      __builtin_prefetch(row(static_cast<int>(y)) + x, 1);
    }
  }
};

// The drawing target of `dc`: false when dc is null or holds no drawable
// bitmap (the shared placeholder of a fresh memory DC is never written, so
// that threads creating contexts do not race on it).
bool target_of(HDC dc, Target* out);
// The whole bitmap of `dc`, without the clip (blit sources).
bool bitmap_of(HDC dc, Target* out);

// Registry of live objects and contexts, so that a stale or foreign handle
// given to DeleteObject or DeleteDC is refused instead of freed twice.
bool is_live_object(const GdiObject* object);
bool is_live_dc(const DeviceContext* dc);
// Enters an object made outside objects.cpp (palettes) in the registry, so
// that DeleteObject frees it; null when memory runs out.
GdiObject* adopt_object(std::unique_ptr<GdiObject> object);

// Target pixels keep their unused top byte at zero.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

}  // namespace platform::raster
