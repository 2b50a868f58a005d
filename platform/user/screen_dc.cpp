// The device contexts GetDC gives: the screen's (no window) and a window's.
// Both serve as the pattern of compatible surfaces and as the device of
// conversions (DIBs, palettes): a 32-bit memory context of their own, with
// the default palette selected; painting goes through BeginPaint. Kept
// apart from the window core so that what needs only a screen context
// (the DIB routines) needs no window system. Depends on platform/gdi.
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace platform {

HDC GetDC(HWND hwnd) {
  return CreateCompatibleDC(nullptr);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  return dc != nullptr && DeleteDC(dc) ? 1 : 0;
}

}  // namespace platform
