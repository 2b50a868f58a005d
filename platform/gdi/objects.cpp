// Drawing objects: creation and deletion of pens, brushes, bitmaps and
// regions, the stock objects, selection into device contexts and the bitmap
// description. Depends on gdi.h and raster/target.h.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/raster/target.h"
#include "platform/kernel/kernel.h"

namespace platform {
namespace {

// Largest bitmap we allocate: 65535 on a side and 2^28 pixels (1 GiB).
constexpr long long kMaxSide = 65535;
// 16384 x 16384 pixels are exactly 2^28 and still pass, while 65535 x 4097 is refused although
// each side is in range.
constexpr long long kMaxPixels = 1LL << 28;

// Owns every non-stock object and every device context. Never destroyed, so
// that a window thread still drawing at process exit finds its objects.
struct Registry {
  // Covers the two maps only; selection counts and the slots of a context are changed without
  // holding it.
  std::mutex lock;
  std::unordered_map<const GdiObject*, std::unique_ptr<GdiObject>> objects;
  std::unordered_map<const DeviceContext*, std::unique_ptr<DeviceContext>> dcs;
};

Registry& registry() {
  static Registry* r = std::make_unique<Registry>().release();
  return *r;
}

// Hands the object to the registry and returns its handle, which stays valid until DeleteObject.
// If the map cannot grow, bad_alloc passes to the caller and the object is freed on the way out.
template <typename T>
T* adopt(std::unique_ptr<T> object) {
  T* raw = object.get();
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.objects.emplace(raw, std::move(object));
  return raw;
}

// Builds and registers an object; callers fill in its fields afterwards. Running out of memory
// here comes back as null with the last error set, so callers test for null instead of catching.
template <typename T, typename... Args>
T* make_object(Args&&... args) {
  try {
    return adopt(std::make_unique<T>(std::forward<Args>(args)...));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Stock objects must be direct members: DeleteObject recognises them by an address inside this
// struct. The struct must also stay where it was built, because placeholder.pixels points at its
// own placeholder_pixel.
struct StockObjects {
  Brush white_brush, ltgray_brush, gray_brush, dkgray_brush, black_brush, null_brush;
  Pen white_pen, black_pen, null_pen;
  Font system_font;
  Palette default_palette;
  Bitmap placeholder;  // the 1x1 bitmap of a fresh memory DC
  std::uint32_t placeholder_pixel = 0;

  StockObjects() {
    auto brush = [](Brush& b, UINT style, COLORREF c) {
      b.stock = true;
      b.style = style;
      b.color = c;
    };
    brush(white_brush, BS_SOLID, RGB(255, 255, 255));
    brush(ltgray_brush, BS_SOLID, RGB(192, 192, 192));
    brush(gray_brush, BS_SOLID, RGB(128, 128, 128));
    brush(dkgray_brush, BS_SOLID, RGB(64, 64, 64));
    brush(black_brush, BS_SOLID, RGB(0, 0, 0));
    brush(null_brush, BS_NULL, 0);
    auto pen = [](Pen& p, DWORD style, COLORREF c) {
      p.stock = true;
      p.style = style;
      p.color = c;
    };
    pen(white_pen, PS_SOLID, RGB(255, 255, 255));
    pen(black_pen, PS_SOLID, RGB(0, 0, 0));
    pen(null_pen, PS_NULL, 0);
    system_font.stock = true;
    default_palette.stock = true;
    placeholder.stock = true;
    placeholder.width = placeholder.height = 1;
    placeholder.stride = 4;
    placeholder.pixels = &placeholder_pixel;
  }
};

StockObjects& stock() {
  static StockObjects* s = std::make_unique<StockObjects>().release();
  return *s;
}

// Sizes arrive as long long so that the product of two sides, up to about 4.29 billion, is not cut
// to 32 bits. Zero and negative sides fail.
bool valid_size(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// Takes one selection of `object` (nothing for stock objects).
void hold(GdiObject* object) {
  if (object != nullptr && !object->stock) object->selections.fetch_add(1);
}
// Undoes one hold. After the last one another thread may delete the object, so nothing may be
// written to it afterwards.
void release(GdiObject* object) {
  if (object != nullptr && !object->stock) object->selections.fetch_sub(1);
}

// 1-bit rows are padded to 16 bits.
int mono_stride(int width) {
  // Widths 1 to 16 give 2 bytes; 17 gives (17 + 15) / 16 * 2 = 4.
  return (width + 15) / 16 * 2;
}

}  // namespace

namespace raster {

// Looks up the address alone, so a stale pointer may be passed. Stock objects are not registered
// and give false; a caller that accepts them tests for them separately, as SelectPalette does.
bool is_live_object(const GdiObject* object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold_lock(r.lock);
  return r.objects.count(object) != 0;
}

GdiObject* adopt_object(std::unique_ptr<GdiObject> object) {
  try {
    return adopt(std::move(object));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

bool is_live_dc(const DeviceContext* dc) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold_lock(r.lock);
  return r.dcs.count(dc) != 0;
}

// Fails for a context still holding the stock placeholder, so a fresh memory DC gives no target
// until a real 32-bit bitmap is selected. On false, out is left as it was.
bool bitmap_of(HDC dc, Target* out) {
  if (dc == nullptr || dc->bitmap == nullptr) return false;
  Bitmap* b = dc->bitmap;
  if (b->stock || b->bits_pixel != 32 || b->pixels == nullptr) return false;
  out->base = b->pixels;
  // Pitch counts pixels, not bytes: a stride of 64 bytes gives 16.
  out->pitch = b->stride / 4;
  out->width = b->width;
  out->height = b->height;
  out->clip = Box{0, 0, b->width, b->height};
  out->ox = dc->origin.x;
  out->oy = dc->origin.y;
  return true;
}

bool target_of(HDC dc, Target* out) {
  if (!bitmap_of(dc, out)) return false;
  if (dc->has_clip) {
    out->clip =
        intersect(out->clip, Box{dc->clip.left, dc->clip.top, dc->clip.right, dc->clip.bottom});
  }
  return true;
}

}  // namespace raster

// ===== Creation ==============================================================

HPEN ExtCreatePen(DWORD style, DWORD width, COLORREF color, DWORD dash_count, const DWORD* dashes) {
  const DWORD kind = style & PS_STYLE_MASK;
  // A list of 1 to 16 dash lengths must come with PS_USERSTYLE and may not come with another
  // style; a wrong mix is refused before anything is allocated.
  if (kind == PS_USERSTYLE) {
    if (dash_count == 0 || dash_count > 16 || dashes == nullptr) return nullptr;
  } else if (dash_count != 0) {
    return nullptr;
  }
  Pen* pen = make_object<Pen>();
  if (pen == nullptr) return nullptr;
  pen->style = style;
  // The width arrives unsigned; a negative int passed through it means "thin".
  pen->width = static_cast<int>(std::min<DWORD>(width, 0x7FFFFFFF));
  // Width 0 also becomes 1. A passed -1 arrives as 0xFFFFFFFF, was capped to 0x7FFFFFFF above and
  // is replaced here.
  if (static_cast<std::int32_t>(width) <= 0) pen->width = 1;
  pen->color = color & 0xFFFFFF;
  if (kind == PS_USERSTYLE) {
    pen->dashes.assign(dashes, dashes + dash_count);
    // Dashes sit at even places and gaps at odd ones. An odd list runs twice per period, so its
    // entries swap roles: with 3 entries, i = 1, 3, 5 reads entries 1, 0 and 2, and the pen is
    // gapless only if all three are 0.
    const DWORD total = dash_count % 2 == 1 ? 2 * dash_count : dash_count;
    pen->gapless = true;
    for (DWORD i = 1; i < total; i += 2) {
      if (dashes[i % dash_count] != 0) pen->gapless = false;
    }
  }
  return pen;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  Pen* pen = make_object<Pen>();
  if (pen == nullptr) return nullptr;
  pen->style = static_cast<DWORD>(style) & PS_STYLE_MASK;
  pen->width = width <= 0 ? 1 : width;
  pen->color = color & 0xFFFFFF;
  return pen;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Brush* brush = make_object<Brush>();
  if (brush == nullptr) return nullptr;
  brush->style = BS_SOLID;
  brush->color = color & 0xFFFFFF;
  return brush;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  Brush* brush = make_object<Brush>();
  if (brush == nullptr) return nullptr;
  brush->style = BS_HATCHED;
  brush->hatch = hatch;
  brush->color = color & 0xFFFFFF;
  return brush;
}

// Takes the top-left 8x8 of a 1-bit bitmap; a smaller bitmap repeats within
// the cell. The brush keeps a copy, so the bitmap may be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP mono) {
  // Only a 1-bit bitmap has its rows in the mono buffer read below; the size test also keeps the
  // modulo from dividing by zero.
  if (mono == nullptr || mono->bits_pixel != 1 || mono->width <= 0 || mono->height <= 0) {
    return nullptr;
  }
  Brush* brush = make_object<Brush>();
  if (brush == nullptr) return nullptr;
  brush->style = BS_PATTERN;
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t* row =
        mono->mono.data() + static_cast<std::size_t>(y % mono->height) * mono->stride;
    std::uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      const int sx = x % mono->width;
      // The leftmost pixel is the highest bit of its byte: column 10 is bit 5 of byte 1.
      const int bit = (row[sx >> 3] >> (7 - (sx & 7))) & 1;
      bits = static_cast<std::uint8_t>(bits | (bit << (7 - x)));
    }
    brush->pattern[y] = bits;
  }
  return brush;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits) {
  if (planes != 1 || (bits_pixel != 1 && bits_pixel != 32) || !valid_size(width, height)) {
    return nullptr;
  }
  try {
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bits_pixel = static_cast<int>(bits_pixel);
    if (bits_pixel == 1) {
      bitmap->stride = mono_stride(width);
      bitmap->mono.assign(static_cast<std::size_t>(bitmap->stride) * height, 0);
      // The caller's rows must have the same 16-bit padding: a 17 x 2 bitmap reads 8 bytes.
      if (bits != nullptr) std::memcpy(bitmap->mono.data(), bits, bitmap->mono.size());
    } else {
      bitmap->stride = width * 4;
      bitmap->storage.assign(static_cast<std::size_t>(width) * height, 0);
      // This points into storage, so storage must not be resized from here on.
      bitmap->pixels = bitmap->storage.data();
      if (bits != nullptr) {
        const auto* in = static_cast<const std::uint32_t*>(bits);
        // Rows come packed without padding, width * height words in all, and bits outside the RGB
        // mask are dropped.
        for (std::size_t i = 0; i < bitmap->storage.size(); ++i) {
          bitmap->storage[i] = in[i] & raster::kRgbMask;
        }
      }
    }
    return adopt(std::move(bitmap));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HBITMAP CreateCompatibleBitmap(HDC pattern, int width, int height) {
  return CreateBitmap(width, height, 1, 32, nullptr);
}

HBITMAP CreateBitmapOver(std::uint32_t* pixels, int width, int height, int stride_bytes) {
  // The size is checked before width * 4 is computed, so that product fits an int. The stride may
  // be wider than a row but must be whole pixels, because bitmap_of divides it by 4; a negative
  // stride fails the last test.
  if (pixels == nullptr || !valid_size(width, height) || stride_bytes % 4 != 0 ||
      stride_bytes < width * 4) {
    return nullptr;
  }
  Bitmap* bitmap = make_object<Bitmap>();
  if (bitmap == nullptr) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->stride = stride_bytes;
  // The caller's memory is borrowed, not copied: drawing goes straight into it, so it must outlast
  // the use of the bitmap.
  bitmap->pixels = pixels;
  return bitmap;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Region* region = make_object<Region>();
  if (region == nullptr) return nullptr;
  // Corners may come in any order: (10, 5, 2, 8) becomes (2, 5, 10, 8).
  region->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom)};
  return region;
}

// ===== Deletion ==============================================================

BOOL DeleteObject(HGDIOBJ object) {
  if (object == nullptr) return FALSE;
  // Decided by address: a stale handle must not be read.
  const auto* at = reinterpret_cast<const std::uint8_t*>(object);
  const auto* s = reinterpret_cast<const std::uint8_t*>(&stock());
  if (at >= s && at < s + sizeof(StockObjects)) return TRUE;
  Registry& r = registry();
  // Declared outside the locked block so that the object is destroyed after the lock is dropped.
  std::unique_ptr<GdiObject> doomed;
  {
    std::lock_guard<std::mutex> hold_lock(r.lock);
    auto it = r.objects.find(object);
    if (it == r.objects.end()) return FALSE;
    // An object still selected somewhere would leave that context dangling.
    if (object->selections.load() != 0) return FALSE;
    doomed = std::move(it->second);
    r.objects.erase(it);
  }
  return TRUE;
}

HDC CreateCompatibleDC(HDC pattern) {
  try {
    auto dc = std::make_unique<DeviceContext>();
    StockObjects& s = stock();
    // The first selections are stock objects, so they need no hold, and the release calls in
    // DeleteDC ignore them.
    dc->bitmap = &s.placeholder;
    dc->pen = &s.black_pen;
    dc->brush = &s.white_brush;
    dc->palette = &s.default_palette;
    DeviceContext* raw = dc.get();
    Registry& r = registry();
    std::lock_guard<std::mutex> hold_lock(r.lock);
    r.dcs.emplace(raw, std::move(dc));
    return raw;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  Registry& r = registry();
  // Keeps the context alive until the function returns, since its slots are still read after it
  // has left the map.
  std::unique_ptr<DeviceContext> doomed;
  {
    std::lock_guard<std::mutex> hold_lock(r.lock);
    auto it = r.dcs.find(dc);
    if (it == r.dcs.end()) return FALSE;
    doomed = std::move(it->second);
    r.dcs.erase(it);
  }
  // The objects stay alive (their owners delete them); they are only let go.
  if (dc->bitmap != nullptr && !dc->bitmap->stock) {
    // Cleared before release: once the count drops, another thread may delete the bitmap.
    dc->bitmap->selected_in = nullptr;
    release(dc->bitmap);
  }
  release(dc->pen);
  release(dc->brush);
  release(dc->font);
  release(dc->palette);
  return TRUE;
}

// ===== Selection =============================================================

namespace {

template <typename T>
T* swap_in(T*& slot, T* object) {
  T* previous = slot;
  // Held before the old one is released, so that selecting the same object again does not let its
  // count touch zero in between.
  hold(object);
  release(previous);
  slot = object;
  return previous;
}

HGDIOBJ select_bitmap(HDC dc, Bitmap* bitmap) {
  if (bitmap->bits_pixel != 32) return nullptr;
  if (bitmap->stock) {
    // The placeholder is accepted so that a caller can put back what a fresh context held and then
    // delete its own bitmap.
    if (bitmap != &stock().placeholder) return nullptr;
  } else if (bitmap->selected_in != nullptr && bitmap->selected_in != dc) {
    return nullptr;  // a bitmap lives in one context at a time
  }
  Bitmap* previous = dc->bitmap;
  if (previous == bitmap) return previous;
  // Done before swap_in, because the old bitmap must not be touched once its selection is
  // released.
  if (previous != nullptr && !previous->stock) previous->selected_in = nullptr;
  if (!bitmap->stock) bitmap->selected_in = dc;
  return swap_in(dc->bitmap, bitmap);
}

}  // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || object == nullptr) return nullptr;
  // Each drawing kind has its own slot in the context; the result is what that slot held before,
  // or null when the object is refused.
  switch (object->kind) {
    case GdiKind::Bitmap:
      return select_bitmap(dc, static_cast<Bitmap*>(object));
    case GdiKind::Pen:
      return swap_in(dc->pen, static_cast<Pen*>(object));
    case GdiKind::Brush:
      return swap_in(dc->brush, static_cast<Brush*>(object));
    case GdiKind::Font: {
      // A null font slot means the default font, which the stock system font
      // stands for, so that "select the previous one back" round-trips.
      Font* font = static_cast<Font*>(object);
      // In a context with the default font, selecting a font F returns the system font; selecting
      // that back stores null and returns F.
      Font* previous = swap_in(dc->font, font == &stock().system_font ? nullptr : font);
      return previous != nullptr ? previous : &stock().system_font;
    }
    case GdiKind::Palette:
      return swap_in(dc->palette, static_cast<Palette*>(object));
    case GdiKind::Region:
      return nullptr;  // clip regions are selected with SelectClipRgn
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      // A null slot is reported as the system font, matching SelectObject.
      return dc->font != nullptr ? static_cast<GdiObject*>(dc->font) : &stock().system_font;
    case OBJ_BITMAP:
      return dc->bitmap;
    case OBJ_PAL:
      return dc->palette;
    default:
      return nullptr;
  }
}

HGDIOBJ GetStockObject(int which) {
  StockObjects& s = stock();
  switch (which) {
    case WHITE_BRUSH:
      return &s.white_brush;
    case LTGRAY_BRUSH:
      return &s.ltgray_brush;
    case GRAY_BRUSH:
      return &s.gray_brush;
    case DKGRAY_BRUSH:
      return &s.dkgray_brush;
    case BLACK_BRUSH:
      return &s.black_brush;
    case NULL_BRUSH:
      return &s.null_brush;
    case WHITE_PEN:
      return &s.white_pen;
    case BLACK_PEN:
      return &s.black_pen;
    case NULL_PEN:
      return &s.null_pen;
    case SYSTEM_FONT:
      return &s.system_font;
    case DEFAULT_PALETTE:
      return &s.default_palette;
    default:
      return nullptr;
  }
}

// The description is the 32-byte record of a 64-bit platform. Bytes per row
// follow the surface's row format: 4 per pixel, or 1-bit rows padded to 16
// bits. There is no pointer to hand out: the bits are read with
// GetBitmapBits.
int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (object == nullptr || object->kind != GdiKind::Bitmap) return 0;
  // A null buffer asks for the size needed.
  if (out == nullptr) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  const Bitmap* b = static_cast<const Bitmap*>(object);
  BITMAP d{};
  d.bmType = 0;
  d.bmWidth = b->width;
  d.bmHeight = b->height;
  // Worked out from the width, not the stored stride: 10 pixels report 40 even when
  // CreateBitmapOver was given rows 64 bytes apart.
  d.bmWidthBytes = b->bits_pixel == 1 ? mono_stride(b->width) : b->width * 4;
  d.bmPlanes = 1;
  d.bmBitsPixel = static_cast<WORD>(b->bits_pixel);
  d.bmBits = nullptr;
  // Copied as bytes, so out need not be aligned for a BITMAP.
  std::memcpy(out, &d, sizeof d);
  return static_cast<int>(sizeof d);
}

}  // namespace platform
