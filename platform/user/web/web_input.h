// The page's input turned into the messages a window gets on the desktop:
// key presses with their character in Windows-1252 (and the two-step codes
// that follow from the virtual key), mouse buttons with our own double
// clicks, moves, the wheel, the loss of focus, the close button and the
// window menu's entries. Pure,
// so that the desktop tests can check it: no browser header here.
// Depends on user.h, native_input.h and the code page.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/user/native_input.h"
#include "platform/user/user.h"

namespace platform::web {

// Modifier bits the page sends with every event.
constexpr int kShift = 1, kControl = 2, kAlt = 4;

// What the page sends: a KeyboardEvent's keyCode (browsers give the
// desktop's virtual-key numbers there) and the code point of its key when
// that key is one character; a MouseEvent's button (0 left, 1 middle,
// 2 right, 3 back, 4 forward) and buttons held (1 left, 2 right, 4 middle,
// 8 back, 16 forward), in the canvas's pixels.
class WebInput {
 public:
  // `origin`: where the client area's top-left pixel is on the "screen"
  // that MSG::pt and the wheel's coordinates use.
  WebInput(HWND hwnd, int width, int height, bool double_clicks, POINT origin)
      : hwnd_(hwnd), width_(width), height_(height), dbl_(double_clicks), origin_(origin) {}

  std::vector<MSG> key(bool down, int key_code, char32_t code_point, int modifiers,
                       std::int64_t ms) const;
  std::vector<MSG> button(bool down, int button, int x, int y, int buttons, int modifiers,
                          std::int64_t ms);
  std::vector<MSG> move(int x, int y, int buttons, int modifiers, std::int64_t ms) const;
  // One message per wheel event, a notch (120) up for `up`.
  std::vector<MSG> wheel(bool up, int x, int y, int buttons, int modifiers, std::int64_t ms) const;
  std::vector<MSG> blur(std::int64_t ms) const;
  std::vector<MSG> close(std::int64_t ms) const;
  // An entry of the window menu, by its command id.
  std::vector<MSG> menu(int id, std::int64_t ms) const;

 private:
  // MSG::pt is the screen position of client pixel `at`.
  MSG message(UINT message, WPARAM wp, LPARAM lp, std::int64_t ms, int character = -1,
              POINT at = {0, 0}) const;
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  HWND hwnd_;
  int width_, height_;
  bool dbl_;
  POINT origin_;
  unsigned down_ = 0;  // buttons pressed in the canvas, by the page's numbers
  DoubleClickDetector clicks_;
};

}  // namespace platform::web
