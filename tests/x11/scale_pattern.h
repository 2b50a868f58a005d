// The page the scale probe draws, also what the scale tests expect on the
// screen: every pixel of its own colour, so that a block shifted, blended or
// missed shows. Depends on nothing.
#pragma once

#include <cstdint>

constexpr int kScaleW = 24, kScaleH = 16;

// 0x00RRGGBB of page pixel (x, y).
constexpr std::uint32_t ScalePattern(int x, int y) {
  return static_cast<std::uint32_t>(x * 10) << 16 | static_cast<std::uint32_t>(y * 15) << 8 |
         static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
}
