// Helpers of the metafile tests: files as bytes, PNG pictures in and out,
// a metafile played onto a memory page, and the block comparison with a
// reference picture. Depends on the metafile player, libpng and tests/gdi.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/metafile.h"
#include "tests/gdi/fixture.h"

namespace metatest {

using namespace platform;

inline std::string DataPath(const std::string& name) {
  return std::string(VEK_METAFILE_DATA) + "/" + name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An RGB picture, 0x00RRGGBB per pixel, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a PNG, putting what is transparent on white.
inline Image ReadPng(const std::string& path) {
  Image img;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&png, &white, rgb.data(), 0, nullptr)) return img;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    img.px.push_back((std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2]);
  }
  return img;
}

inline void WritePng(const std::string& path, const Image& img) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t p : img.px) {
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }
  png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// Plays `bytes` onto a white page of w x h into `target`; the count of
// skipped records goes to *skipped.
inline Image Play(const std::vector<std::uint8_t>& bytes, int w, int h, RECT target,
                  int* skipped = nullptr) {
  gditest::Page page(w, h);
  auto mf = picture::ParseMetafile(bytes.data(), bytes.size());
  int n = -1;
  if (mf) n = picture::PlayMetafile(*mf, page.dc(), target);
  if (skipped != nullptr) *skipped = n;
  Image img{w, h, page.Pixels()};
  for (std::uint32_t& p : img.px) p &= 0xFFFFFF;
  return img;
}
inline Image Play(const std::vector<std::uint8_t>& bytes, int w, int h) {
  return Play(bytes, w, h, RECT{0, 0, w, h});
}

// Block comparison: the pictures are cut into blocks of `block` pixels and
// each block's mean colour compared. Edges drawn a pixel or two apart, the
// smoothing of another renderer and hatch phases move a mean a little; a
// shape missing or misplaced moves it by most of the colour range.
struct Difference {
  int worst = 0;  // largest mean difference of one channel, 0..255
  int worst_x = 0, worst_y = 0;
  int bad_blocks = 0;  // blocks whose difference exceeds the limit
};
inline Difference Compare(const Image& a, const Image& b, int block, int limit) {
  Difference d;
  if (a.width != b.width || a.height != b.height) {
    d.worst = 255;
    d.bad_blocks = 1;
    return d;
  }
  for (int by = 0; by < a.height; by += block) {
    for (int bx = 0; bx < a.width; bx += block) {
      long sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      int n = 0;
      for (int y = by; y < std::min(by + block, a.height); ++y) {
        for (int x = bx; x < std::min(bx + block, a.width); ++x, ++n) {
          for (int k = 0; k < 3; ++k) {
            sa[k] += (a.At(x, y) >> (8 * k)) & 0xFF;
            sb[k] += (b.At(x, y) >> (8 * k)) & 0xFF;
          }
        }
      }
      int diff = 0;
      for (int k = 0; k < 3; ++k) diff = std::max<int>(diff, std::abs(sa[k] - sb[k]) / n);
      if (diff > d.worst) {
        d.worst = diff;
        d.worst_x = bx;
        d.worst_y = by;
      }
      if (diff > limit) ++d.bad_blocks;
    }
  }
  return d;
}

}  // namespace metatest
