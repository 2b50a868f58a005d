// print_fixture.h: what the saving and printing tests share: a scratch
// folder, the files read back (bitmap files by their bytes), a headless
// window with a known picture, and the dialog answers the tests give.
// Depends on the public and testing headers, GoogleTest and POSIX.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace printtest {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// A 24-bit bitmap file as saving writes it: its size and pixels (RGB, red
// in bits 0..7 as the library's colours).
struct BmpFile {
  std::vector<std::uint8_t> bytes;
  int width() const { return static_cast<int>(Le32(bytes, 18)); }
  int height() const { return static_cast<int>(Le32(bytes, 22)); }
  std::uint32_t pixel(int x, int y) const {
    const std::size_t row = (static_cast<std::size_t>(width()) * 24 + 31) / 32 * 4;
    const std::size_t at = 54 + row * (height() - 1 - y) + 3 * x;
    return bytes[at + 2] | (bytes[at + 1] << 8) | (bytes[at] << 16);
  }
};

// A folder of its own per test, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vek-print-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The names in a folder, to see that no temporary is left behind.
inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A 640 by 480 headless window whose active page holds a picture with a
// distinct colour at each corner and a gradient between.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

inline std::uint32_t PictureAt(int x, int y) {
  if (x == 0 && y == 0) return 0x0000FF;
  if (x == kWidth - 1 && y == 0) return 0x00FF00;
  if (x == 0 && y == kHeight - 1) return 0xFF0000;
  if (x == kWidth - 1 && y == kHeight - 1) return 0x00FFFF;
  return ((x / 40) * 16) | (((y / 40) * 20) << 8) | 0x400000;
}

class PageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(kWidth, kHeight, "Saved page", 0, 0, false, false);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }

  // Paints the picture on the active page pixel by pixel.
  void DrawPicture() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t c = PictureAt(x, y);
        putpixel(x, y, COLOR(c & 0xFF, (c >> 8) & 0xFF, c >> 16));
      }
    }
  }

  int window_ = -1;
  ScratchDir dir_;
};

}  // namespace printtest
