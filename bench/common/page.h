// The page the saving and printing benchmarks draw: a gradient sky of
// horizontal bands, filled circles, a frame and some text, at 1920 × 1080.
// Depends on the public header only.
#pragma once

#include "graphics/winvek.h"

namespace bench {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;

// A page as programs draw them: a gradient sky of horizontal bands, filled
// circles, a frame and some text.
inline void DrawPage() {
  for (int y = 0; y < kHeight; y += 4) {
    setfillstyle(SOLID_FILL, COLOR(20 + y / 8, 40 + y / 10, 160 + y / 16));
    bar(0, y, kWidth, y + 4);
  }
  unsigned seed = 7;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % kWidth);
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % kHeight);
    setfillstyle(SOLID_FILL, static_cast<int>(seed >> 20) % 16);
    fillellipse(x, y, 20 + i % 40, 20 + i % 30);
  }
  setcolor(WHITE);
  rectangle(10, 10, kWidth - 11, kHeight - 11);
  settextstyle(3, HORIZ_DIR, 4);
  outtextxy(100, 100, "A page of 1920 by 1080 pixels");
}

}  // namespace bench
