// Helpers of the spine tests: draw on the active page as a drawing
// operation does (lock, draw, release, refresh), read a page back, and
// reach a window's handle by number.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"
#include "platform/user/backend.h"

namespace spine {

// Fills [left, right) x [top, bottom) of the active page (viewport
// coordinates) with an RGB value, then asks for the rectangle's refresh.
inline void FillBox(int left, int top, int right, int bottom, platform::COLORREF rgb) {
  vek::DrawBox([&](vek::WindowData&, vek::PageLock& lock) {
    platform::HBRUSH brush = platform::CreateSolidBrush(rgb);
    const platform::RECT box{left, top, right, bottom};
    platform::FillRect(lock.dc(), &box, brush);
    platform::DeleteObject(reinterpret_cast<platform::HGDIOBJ>(brush));
    return box;
  });
}

// What page `page` of the current window holds at device (x, y), as RGB.
inline platform::COLORREF PagePixel(int page, int x, int y) {
  return vek::WithPages([&](vek::WindowData& w, vek::PageLock&) {
    platform::HDC dc = w.pageDC[page];
    platform::POINT p{x, y};
    platform::DPtoLP(dc, &p, 1);
    return platform::GetPixel(dc, p.x, p.y);
  });
}

inline platform::HWND Handle(int window) {
  return vek::WindowHandle(window);
}

}  // namespace spine
