// Pure helpers of the X11 backend: key symbols to virtual keys and
// characters, and double-click detection. No X11 header here, so tests can
// use them on their own. Depends on platform/types.h, the code page
// (platform/gdi/font/code_page.h) and the standard library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/font/code_page.h"
#include "platform/types.h"

namespace platform::x11 {

// ---- Keys ---------------------------------------------------------------------
// The virtual key of a key symbol (0 when it has none we use). Keypad keys
// map by what they do: KP_Home is VK_HOME, KP_Begin (keypad 5 with Num Lock
// off) is VK_CLEAR, KP_5 is VK_NUMPAD5.
WPARAM KeysymToVirtualKey(unsigned long keysym);
// Keys whose key-down never carries a character, whatever text the window
// system attaches (Delete would otherwise bring 0x7F).
bool IsCharacterlessKey(WPARAM vk);

// ---- Characters ----------------------------------------------------------------
// (Windows-1252 and UTF-8 conversions: platform/gdi/font/code_page.h.)
// The Unicode code point a key symbol types (Latin-1 and Unicode key symbols,
// the euro sign), or 0. Used only when no input method is available.
char32_t KeysymToUnicode(unsigned long keysym);

// ---- Double clicks ---------------------------------------------------------------
// Tracks presses the way programs of this interface expect: a second press of the same
// button within `time_ms` of the first, inside a `width` by `height`
// rectangle centred on it, is a double click; the tracker then starts over,
// so a third quick press is a plain press again. Server timestamps are used
// when both presses have them; synthetic events (time 0) fall back to the
// local monotonic clock.
class DoubleClickDetector {
 public:
  struct Press {
    int button;
    int x, y;
    std::uint32_t server_time;  // 0: synthetic
    std::int64_t local_ms;      // monotonic clock
  };
  DoubleClickDetector(int time_ms = 500, int width = 4, int height = 4)
      : time_ms_(time_ms), half_w_(width / 2), half_h_(height / 2) {}
  // True when `p` completes a double click.
  bool press(const Press& p);
  void reset() { last_.reset(); }

 private:
  int time_ms_, half_w_, half_h_;
  std::optional<Press> last_;
};

}  // namespace platform::x11
