// Helpers of the picture tests: the test files and their reference
// decodings, a surface to render on, and comparison of what was drawn with
// a reference blended over the surface's background.
// Depends on the picture service and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/picture/picture.h"

namespace pictest {

inline std::string data_path(const std::string& name) {
  return VEK_PICTURE_DATA "/" + name;
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 32-bit surface filled with one colour (0xRRGGBB), released with the test.
class Surface {
 public:
  Surface(int width, int height, std::uint32_t fill) : width_(width), height_(height) {
    dc_ = platform::CreateCompatibleDC(nullptr);
    bitmap_ = platform::CreateCompatibleBitmap(dc_, width, height);
    old_ = platform::SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) bitmap_->row(y)[x] = fill;
    }
  }
  ~Surface() {
    platform::SelectObject(dc_, old_);
    platform::DeleteObject(bitmap_);
    platform::DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  platform::HDC dc() const { return dc_; }
  std::uint32_t at(int x, int y) const { return bitmap_->row(y)[x]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  platform::HDC dc_;
  platform::HBITMAP bitmap_;
  platform::HGDIOBJ old_;
};

// Draws a whole picture upright into (x, y, w, h), as readimagefile does.
inline void render(const platform::picture::Picture& picture, const Surface& s, int x, int y, int w,
                   int h) {
  platform::LONG hw = 0, hh = 0;
  picture.get_Width(&hw);
  picture.get_Height(&hh);
  picture.Render(s.dc(), x, y, w, h, 0, hh, hw, -hh, nullptr);
}

// The largest difference of one colour channel between the surface's
// rectangle at (x, y) and reference RGBA pixels blended over `background`;
// -1 when the reference has the wrong size.
inline int max_difference(const Surface& s, int x, int y, int w, int h,
                          const std::vector<std::uint8_t>& rgba, std::uint32_t background) {
  if (rgba.size() != static_cast<std::size_t>(w) * h * 4) return -1;
  int worst = 0;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(j) * w + i) * 4];
      const std::uint32_t got = s.at(x + i, y + j);
      const unsigned a = p[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned bg = (background >> (16 - 8 * c)) & 0xFF;
        const int want = static_cast<int>((p[c] * a + bg * (255 - a) + 127) / 255);
        const int have = static_cast<int>((got >> (16 - 8 * c)) & 0xFF);
        worst = std::max(worst, std::abs(want - have));
      }
    }
  }
  return worst;
}

}  // namespace pictest
