// dib_helpers.h: what the DIB tests share: DIBs and bitmaps owned for a
// test, DIBs filled from a function, the pixels of a bitmap, reading files
// and references, and a scratch folder.
// Depends on the public header and GoogleTest.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/winvek.h"

namespace dibtest {

// A DIB handle freed at the end of the test.
struct Dib {
  HANDLE handle = nullptr;
  Dib() = default;
  explicit Dib(HANDLE h) : handle(h) {}
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  ~Dib() {
    if (handle != nullptr) DestroyDIB(handle);
  }
  explicit operator bool() const { return handle != nullptr; }
  BITMAPINFOHEADER header() const {
    BITMAPINFOHEADER h{};
    std::memcpy(&h, GlobalLock(handle), sizeof h);
    GlobalUnlock(handle);
    return h;
  }
};

struct Bitmap {
  HBITMAP handle = nullptr;
  explicit Bitmap(HBITMAP h) : handle(h) {}
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap() {
    if (handle != nullptr) DeleteObject(handle);
  }
};

using Pixels = std::vector<std::uint32_t>;  // 0x00RRGGBB, top row first
using PixelFn = std::function<std::uint32_t(int x, int y)>;

// A 24-bit DIB whose pixel (x, y), counted from the top, is f(x, y).
inline HANDLE make_dib24(int w, int h, const PixelFn& f) {
  HANDLE dib = CreateDIB(w, h, 24);
  char* bytes = static_cast<char*>(GlobalLock(dib));
  char* rows = FindDIBBits(bytes);
  const int stride = (w * 24 + 31) / 32 * 4;
  for (int y = 0; y < h; ++y) {
    auto* row =
        reinterpret_cast<std::uint8_t*>(rows + static_cast<std::ptrdiff_t>(h - 1 - y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = f(x, y);
      row[3 * x] = p & 0xFF;
      row[3 * x + 1] = (p >> 8) & 0xFF;
      row[3 * x + 2] = (p >> 16) & 0xFF;
    }
  }
  GlobalUnlock(dib);
  return dib;
}

// A bitmap (as a page copy is: 32 bits per pixel) holding f's pixels.
inline HBITMAP make_bitmap(int w, int h, const PixelFn& f) {
  Dib dib(make_dib24(w, h, f));
  return DIBToBitmap(dib.handle, nullptr);
}

// The pixels of an uncompressed 24-bit DIB (rows as biHeight says).
inline Pixels dib24_pixels(HANDLE dib) {
  char* bytes = static_cast<char*>(GlobalLock(dib));
  const int w = DIBWidth(bytes), h = DIBHeight(bytes);
  const int rows = h < 0 ? -h : h;
  const int stride = (w * 24 + 31) / 32 * 4;
  Pixels out(static_cast<std::size_t>(w) * rows);
  const auto* base = reinterpret_cast<const std::uint8_t*>(FindDIBBits(bytes));
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(h < 0 ? y : rows - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      out[static_cast<std::size_t>(y) * w + x] =
          (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    }
  }
  GlobalUnlock(dib);
  return out;
}

// A bitmap's pixels, read through a 24-bit DIB.
inline Pixels bitmap_pixels(HBITMAP bitmap) {
  Dib dib(BitmapToDIB(bitmap, nullptr));
  if (!dib) return {};
  return dib24_pixels(dib.handle);
}

inline std::string data_file(const std::string& name) {
  return std::string(VEK_DIB_DATA) + "/" + name;
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A binary PPM (P6, maxval 255) as pixels; empty when unreadable.
inline Pixels read_ppm(const std::string& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  Pixels out(static_cast<std::size_t>(*w) * *h);
  for (auto& p : out) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    p = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
  }
  return in ? out : Pixels{};
}

// A fresh folder for the test, removed at its end.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/vek_dib_XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      out.push_back(e.path().filename().string());
    }
    return out;
  }

 private:
  std::string path_;
};

// A block holding `bytes` (and up to 3 zero bytes more), made as a program
// can make one: a 24-bit DIB of one row, overwritten.
inline HANDLE dib_of_bytes(const std::vector<std::uint8_t>& bytes) {
  const std::size_t pixels = bytes.size() > 40 ? (bytes.size() - 40 + 2) / 3 : 1;
  HANDLE block = CreateDIB(static_cast<std::uint32_t>(pixels), 1, 24);
  std::memset(GlobalLock(block), 0, GlobalSize(block));
  std::memcpy(GlobalLock(block), bytes.data(), std::min(bytes.size(), GlobalSize(block)));
  GlobalUnlock(block);
  GlobalUnlock(block);
  return block;
}

}  // namespace dibtest
