// The testing interface: input injected into windows by number, waiting
// for a window to be idle, and reading back what its screen shows.
// Depends on the hub and the window core's inspection services.
#include "graphics/winvek_testing.h"

#include "graphics/winvek_internal.h"
#include "platform/user/inspect.h"

using namespace platform;

namespace vektest {
namespace {

bool Post(int window, UINT message, WPARAM wparam, LPARAM lparam, int character = -1) {
  HWND hwnd = vek::WindowHandle(window);
  if (hwnd == nullptr) return false;
  return PostInputMessageTo(MSG{hwnd, message, wparam, lparam, 0, {0, 0}, character}) != FALSE;
}

}  // namespace

bool inject_char(int window, int ch) {
  return Post(window, WM_CHAR, ch & 0xFF, 1);
}

bool inject_keydown(int window, int vk, int ch) {
  // Repeat count 1; the key-up carries the previous-state and transition bits.
  return Post(window, WM_KEYDOWN, static_cast<WPARAM>(vk), 1, ch < 0 ? -1 : (ch & 0xFF)) &&
         Post(window, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}

bool inject_mouse(int window, unsigned message, int x, int y, unsigned keys) {
  if (message < WM_MOUSEFIRST || message > WM_MOUSELAST) return false;
  return Post(window, message, keys, MAKELPARAM(x, y));
}

bool inject_close(int window) {
  return Post(window, WM_CLOSE, 0, 0);
}

bool inject_syscommand(int window, int id) {
  return Post(window, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
}

bool wait_idle(int window, int timeout_ms) {
  HWND hwnd = vek::WindowHandle(window);
  return hwnd != nullptr && WaitWindowIdle(hwnd, timeout_ms);
}

bool screen_rect(int window, int x, int y, int width, int height, std::vector<unsigned>& out) {
  HWND hwnd = vek::WindowHandle(window);
  std::vector<std::uint32_t> screen;
  int sw = 0, sh = 0;
  if (hwnd == nullptr || width < 0 || height < 0 || !ReadWindowScreen(hwnd, screen, sw, sh)) {
    return false;
  }
  if (x < 0 || y < 0 || x > sw - width || y > sh - height) return false;
  out.clear();
  out.reserve(static_cast<std::size_t>(width) * height);
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      out.push_back(PixelToColor(screen[static_cast<std::size_t>(row) * sw + col]));
    }
  }
  return true;
}

unsigned screen_pixel(int window, int x, int y) {
  std::vector<unsigned> one;
  return screen_rect(window, x, y, 1, 1, one) ? one[0] : 0xFFFFFFFFu;
}

long paint_count(int window) {
  HWND hwnd = vek::WindowHandle(window);
  return hwnd == nullptr ? 0 : WindowPaintCount(hwnd);
}

}  // namespace vektest
