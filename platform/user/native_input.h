// Rules that every backend applies to native input before it becomes
// messages: which keys never type a character, and when a press is a double
// click. Pure: no window-system header. Depends on platform/types.h and the
// standard library.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/types.h"

namespace platform {

// Keys whose key-down never carries a character, whatever text the window
// system attaches (Delete would otherwise bring 0x7F).
bool IsCharacterlessKey(WPARAM vk);

// Tracks presses the way programs of this interface expect: a second press
// of the same button within `time_ms` of the first, inside a `width` by
// `height` rectangle centred on it, is a double click; the tracker then starts over,
// so a third quick press is a plain press again. Window-system timestamps are
// used when both presses have them; synthetic events (time 0) fall back to
// the local monotonic clock.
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

}  // namespace platform
