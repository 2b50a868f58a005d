// images.cpp: image blocks: measure, capture and put back rectangles of the
// active page through a caller-owned buffer of a 32-byte header (the bitmap
// description) followed by the pixel rows in the page's own format.
// Depends on the hub and the platform layer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/winvek_internal.h"

using namespace platform;
using namespace vek;

namespace {

// Header layout: type, width, height, bytes per row (int32 each), planes and
// bits per pixel (uint16 each), 4 reserved bytes, the pixel pointer (8 bytes).
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kWidthAt = 4, kHeightAt = 8, kRowBytesAt = 12, kPointerAt = 24;
// It is a BITMAP where pointers take 8 bytes; the browser build's 4-byte
// pointers keep the same offsets, the upper half of the pointer left 0.
static_assert(sizeof(void*) != 8 || sizeof(BITMAP) == kHeaderSize);

// The largest block whose size the 32-bit result of imagesize can tell.
constexpr std::uint64_t kMaxBlockBytes = 0xFFFFFFFFull;

struct Extent {
  std::int64_t width;
  std::int64_t height;
};

// A block spans both corners given, whatever their order.
Extent block_extent(int left, int top, int right, int bottom) {
  return {std::llabs(static_cast<std::int64_t>(right) - left) + 1,
          std::llabs(static_cast<std::int64_t>(bottom) - top) + 1};
}

// Row length of a page-compatible bitmap: device-dependent rows are padded
// to 16 bits.
std::int64_t row_bytes(HDC page, std::int64_t width) {
  BITMAP desc{};
  platform::GetObjectA(GetCurrentObject(page, OBJ_BITMAP), sizeof desc, &desc);
  const std::int64_t bits = desc.bmBitsPixel > 0 ? desc.bmBitsPixel : 32;
  return (width * bits + 15) / 16 * 2;
}

// Total buffer size of a block, or 0 when it is too large to describe.
std::uint64_t block_bytes(HDC page, Extent e) {
  if (e.width > 0x7FFFFFFF || e.height > 0x7FFFFFFF) return 0;
  const std::uint64_t rows = static_cast<std::uint64_t>(row_bytes(page, e.width));
  const std::uint64_t height = static_cast<std::uint64_t>(e.height);
  if (rows != 0 && height > (kMaxBlockBytes - kHeaderSize) / rows) return 0;
  return kHeaderSize + rows * height;
}

template <typename T>
T read_at(const void* buffer, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::uint8_t*>(buffer) + offset, sizeof value);
  return value;
}

// A memory surface with a page-compatible bitmap of its own, released in
// the order the platform wants: the old bitmap back in, then both deleted.
class BlockSurface {
 public:
  BlockSurface(HDC page, int width, int height)
      : BlockSurface(page, CreateCompatibleBitmap(page, width, height)) {}
  // Takes over `bitmap`.
  BlockSurface(HDC page, HBITMAP bitmap) : dc_(CreateCompatibleDC(page)), bitmap_(bitmap) {
    old_ = SelectObject(dc_, bitmap_);
  }
  ~BlockSurface() {
    SelectObject(dc_, old_);
    platform::DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  BlockSurface(const BlockSurface&) = delete;
  BlockSurface& operator=(const BlockSurface&) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

DWORD put_operation(int op) {
  switch (op) {
    case 0:
      return SRCCOPY;
    case 1:
      return SRCINVERT;
    case 2:
      return SRCPAINT;
    case 3:
      return SRCAND;
    case 4:
      return NOTSRCCOPY;
    default:
      return 0;  // 5 and above, and every negative value: draw nothing
  }
}

}  // namespace

// The size follows from the page's pixel format alone, so no bitmap of the
// block's size is made just to be measured; blocks too large for a 32-bit
// size give 0.
unsigned imagesize(int left, int top, int right, int bottom) {
  const Extent e = block_extent(left, top, right, bottom);
  return WithPages([&](WindowData&, PageLock& lock) {
    return static_cast<unsigned>(block_bytes(lock.dc(), e));
  });
}

namespace {

void get_block(PageLock& lock, int left, int top, int right, int bottom, void* bitmap) {
  HDC page = lock.dc();
  const Extent e = block_extent(left, top, right, bottom);
  // Nothing is written for a block that imagesize could not have measured.
  if (bitmap == nullptr || block_bytes(page, e) == 0) return;
  const int w = static_cast<int>(e.width);
  const int h = static_cast<int>(e.height);

  BlockSurface block(page, w, h);
  BitBlt(block.dc(), 0, 0, w, h, page, left, top, SRCCOPY);
  BITMAP desc{};
  platform::GetObjectA(block.bitmap(), sizeof desc, &desc);
  auto* out = static_cast<std::uint8_t*>(bitmap);
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, &desc.bmType, 4);
  std::memcpy(out + kWidthAt, &desc.bmWidth, 4);
  std::memcpy(out + kHeightAt, &desc.bmHeight, 4);
  std::memcpy(out + kRowBytesAt, &desc.bmWidthBytes, 4);
  std::memcpy(out + 16, &desc.bmPlanes, 2);
  std::memcpy(out + 18, &desc.bmBitsPixel, 2);
  void* pixels = out + kHeaderSize;
  std::memcpy(out + kPointerAt, &pixels, sizeof pixels);
  GetBitmapBits(block.bitmap(), static_cast<LONG>(std::int64_t{desc.bmHeight} * desc.bmWidthBytes),
                pixels);
}

}  // namespace

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  WithPages(
      [&](WindowData&, PageLock& lock) { get_block(lock, left, top, right, bottom, bitmap); });
}

// The header comes from the caller and is checked before it is trusted: an
// impossible width, height or row length draws nothing. The rows are read
// from the buffer's own byte 32, where getimage put them, not through the
// stored pointer, which goes stale once a buffer is copied or moved.
void putimage(int left, int top, const void* bitmap, int op) {
  const std::int32_t width = bitmap ? read_at<std::int32_t>(bitmap, kWidthAt) : 0;
  const std::int32_t height = bitmap ? read_at<std::int32_t>(bitmap, kHeightAt) : 0;
  const std::int32_t stride = bitmap ? read_at<std::int32_t>(bitmap, kRowBytesAt) : 0;
  DrawWhole([&](WindowData&, PageLock& lock) {
    HDC page = lock.dc();
    const std::int64_t needed = width > 0 ? row_bytes(page, width) : 0;
    const bool valid = width > 0 && height > 0 && stride >= needed &&
                       static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height) <=
                           kMaxBlockBytes - kHeaderSize;
    const DWORD rop = put_operation(op);
    if (valid && rop != 0) {
      const auto* rows = static_cast<const std::uint8_t*>(bitmap) + kHeaderSize;
      const bool in_place = needed == std::int64_t{4} * width && stride % 4 == 0 &&
                            reinterpret_cast<std::uintptr_t>(rows) % alignof(std::uint32_t) == 0;
      if (in_place) {
        // The rows are already in the page's format: a bitmap laid over them
        // saves copying the block. The blit only reads it.
        auto* pixels = const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(rows));
        BlockSurface block(page, CreateBitmapOver(pixels, width, height, stride));
        BitBlt(page, left, top, width, height, block.dc(), 0, 0, rop);
      } else {
        BlockSurface block(page, width, height);
        if (stride == needed) {
          SetBitmapBits(block.bitmap(), static_cast<DWORD>(stride) * height, rows);
        } else {
          // Rows longer than the bitmap's: repack them to its row length.
          std::vector<std::uint8_t> packed(static_cast<std::size_t>(needed) * height);
          for (int y = 0; y < height; ++y) {
            std::memcpy(&packed[static_cast<std::size_t>(y) * needed],
                        rows + static_cast<std::size_t>(y) * stride, needed);
          }
          SetBitmapBits(block.bitmap(), static_cast<DWORD>(packed.size()), packed.data());
        }
        BitBlt(page, left, top, width, height, block.dc(), 0, 0, rop);
      }
    }
    // The whole-window refresh is asked for every operation, also when
    // nothing was drawn.
  });
}
