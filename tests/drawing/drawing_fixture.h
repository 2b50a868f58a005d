// drawing_fixture.h: a headless 640 by 480 window per test, and helpers that
// read the active page back (pixels, whole snapshots) and the screen.
// Depends on the public header, the testing header and GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace drawtest {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(kWidth, kHeight, "drawing", 0, 0, false, false);
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(WINDOW_ALL); }

  int window_ = -1;
};

// The pixel rows of the whole active page (an image block without its
// header, whose pointer differs from buffer to buffer).
using Snapshot = std::vector<std::uint32_t>;
inline Snapshot snapshot() {
  std::vector<std::uint8_t> block(imagesize(0, 0, kWidth - 1, kHeight - 1));
  getimage(0, 0, kWidth - 1, kHeight - 1, block.data());
  Snapshot rows((block.size() - 32) / 4);
  std::memcpy(rows.data(), block.data() + 32, rows.size() * 4);
  return rows;
}

// Equal snapshots, or how many pixels differ and where the first one is.
inline ::testing::AssertionResult same_page(const Snapshot& a, const Snapshot& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  std::size_t first = a.size(), n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (n++ == 0) first = i;
  }
  if (n == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << n << " pixels differ, the first at (" << first % kWidth
                                       << ", " << first / kWidth << ")";
}

// Palette index or marked RGB of each pixel of a row, from x0 to x1.
inline std::vector<int> row(int y, int x0, int x1) {
  std::vector<int> out;
  for (int x = x0; x <= x1; ++x) out.push_back(getpixel(x, y));
  return out;
}

// Pixels of a page region that hold `color`, counted.
inline int count(int color, int left = 0, int top = 0, int right = kWidth - 1,
                 int bottom = kHeight - 1) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) n += getpixel(x, y) == color;
  }
  return n;
}

// A busy background: stripes of several colours, so that exclusive-or
// drawing has something other than black to work on.
inline void stripes() {
  for (int i = 0; i < kWidth / 8; ++i) {
    setfillstyle(SOLID_FILL, COLOR(i * 37, i * 11, 255 - i * 5));
    bar(i * 8, 0, i * 8 + 8, kHeight);
  }
  setfillstyle(SOLID_FILL, WHITE);
}

}  // namespace drawtest
