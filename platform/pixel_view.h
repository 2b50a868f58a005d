// A block of pixels that someone else owns: the one type by which pictures,
// pages, screens, recordings and encoders hand pixels to each other.
// Depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What a 32-bit pixel holds.
//   kXrgb: 0x00RRGGBB (the top byte is unused and kept at zero), as pages,
//          screens and the drawing layer's bitmaps hold them.
//   kArgb: 0xAARRGGBB with straight (not premultiplied) alpha, as decoded
//          pictures that carry transparency hold them.
enum class PixelFormat : std::uint8_t { kXrgb, kArgb };

// Rows of 32-bit pixels, top row first, `stride` bytes from one row to the
// next (at least 4 × width). The view owns nothing; whoever made it keeps
// the pixels alive while it is used. A reader that must not write takes a
// `const PixelView&` and reads through `row`.
struct PixelView {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes
  PixelFormat format = PixelFormat::kXrgb;

  bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                            static_cast<std::ptrdiff_t>(y) * stride);
  }
};

}  // namespace platform
