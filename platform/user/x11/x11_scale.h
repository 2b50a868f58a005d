// How much bigger than the program draws them the X11 backend shows its
// windows: a whole factor N, each page pixel an N by N block, and a screen
// that the program sees N times smaller. No X11 header here, so tests can
// use the pure parts on their own. Depends on the standard library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace platform::x11 {

constexpr int kMaxScale = 4;

// VEK_SCALE's value: a whole number from 1 to kMaxScale, else none.
std::optional<int> ParseScaleSetting(const char* text);
// The factor an X resource string (the server's RESOURCE_MANAGER) asks for
// through Xft.dpi: one per 96 dots per inch, so 2 from 192 and 3 from 288,
// at most kMaxScale; 1 when the resource is absent or unreadable.
int ScaleForResources(const char* resources);

// The process's factor (1 until the backend has chosen it).
int Scale();
void SetScale(int scale);

// A program coordinate on the screen, saturating instead of overflowing.
inline int ToScreen(int program, int scale) {
  const std::int64_t v = static_cast<std::int64_t>(program) * scale;
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
// A screen coordinate in program pixels, rounding down (also left of zero).
inline int ToProgram(int screen, int scale) {
  const int q = screen / scale;
  return (screen % scale != 0 && screen < 0) ? q - 1 : q;
}
// The end of a span of the screen in program pixels, rounding up, so that
// the span covers every page pixel it touches.
inline int ToProgramEnd(int screen, int scale) {
  return -ToProgram(-screen, scale);
}

}  // namespace platform::x11
