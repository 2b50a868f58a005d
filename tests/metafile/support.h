// Helpers of the metafile tests: files as bytes, PNG pictures in and out,
// a metafile played onto a memory page, and the block comparison with a
// reference picture. Depends on the metafile player, libpng and tests/gdi.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// ---- files built byte by byte -----------------------------------------------

using Words = std::vector<std::uint32_t>;

inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline std::uint32_t F32(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// An enhanced record of a type and its parameter words; the size follows
// unless `size` says otherwise.
inline Words Rec(std::uint32_t type, Words params, std::uint32_t size = 0) {
  Words w{type, size != 0 ? size : static_cast<std::uint32_t>(8 + 4 * params.size())};
  w.insert(w.end(), params.begin(), params.end());
  return w;
}

struct Frame {
  std::int32_t l = 0, t = 0, r = 1000, b = 1000;  // hundredths of a millimetre
  std::int32_t dev_w = 100, dev_h = 100, mm_w = 10, mm_h = 10;
};

inline std::vector<std::uint8_t> Emf(const std::vector<Words>& records, Frame f = {},
                                     bool end = true) {
  std::vector<std::uint8_t> b;
  for (std::uint32_t v : Words{1,
                               88,
                               0,
                               0,
                               99,
                               99,
                               std::uint32_t(f.l),
                               std::uint32_t(f.t),
                               std::uint32_t(f.r),
                               std::uint32_t(f.b),
                               0x464D4520,
                               0x10000,
                               0,
                               0,
                               16,
                               0,
                               0,
                               0,
                               std::uint32_t(f.dev_w),
                               std::uint32_t(f.dev_h),
                               std::uint32_t(f.mm_w),
                               std::uint32_t(f.mm_h)}) {
    Put32(b, v);
  }
  for (const Words& r : records) {
    for (std::uint32_t v : r) Put32(b, v);
  }
  if (end) {
    for (std::uint32_t v : Words{14, 20, 0, 16, 20}) Put32(b, v);
  }
  return b;
}

// A placeable metafile of 1000 x 1000 units; records are words: function,
// then parameters (the size is put in front).
inline std::vector<std::uint8_t> Wmf(const std::vector<std::vector<std::uint16_t>>& records,
                                     std::uint16_t inch = 1000, std::int16_t right = 1000) {
  std::vector<std::uint8_t> b;
  Put32(b, 0x9AC6CDD7);
  for (int v : {0, 0, 0, int(right), 1000, int(inch), 0, 0, 0}) Put16(b, std::uint16_t(v));
  for (int v : {1, 9, 0x300, 0, 0, 0, 0, 0, 0}) Put16(b, std::uint16_t(v));
  for (const auto& r : records) {
    Put32(b, static_cast<std::uint32_t>(2 + r.size()));
    for (std::uint16_t v : r) Put16(b, v);
  }
  Put32(b, 3);
  Put16(b, 0);
  return b;
}

// A bitmap record (stretch) around an information header and bits: the
// source's top-left `src_w` x `src_h` onto (0, 0, dest_w, dest_h).
inline Words StretchDib(Words info, Words bits, std::uint32_t usage = 0, std::uint32_t src_w = 4,
                        std::uint32_t src_h = 4, std::uint32_t dest_w = 50,
                        std::uint32_t dest_h = 50) {
  const std::uint32_t off_bmi = 80, cb_bmi = 4 * info.size();
  const std::uint32_t off_bits = off_bmi + cb_bmi, cb_bits = 4 * bits.size();
  Words r = Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, src_w, src_h, off_bmi, cb_bmi, off_bits, cb_bits,
                     usage, 0x00CC0020, dest_w, dest_h});
  r.insert(r.end(), info.begin(), info.end());
  r.insert(r.end(), bits.begin(), bits.end());
  r[1] = 4 * r.size();
  return r;
}
inline Words Info(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = 0,
                  std::uint32_t used = 0) {
  return {40,
          std::uint32_t(w),
          std::uint32_t(h),
          1u | (std::uint32_t{bits} << 16),
          compression,
          0,
          0,
          0,
          used,
          0};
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
