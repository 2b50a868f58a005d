// The input rules shared by the backends (native_input.h).
// Depends on native_input.h and user.h for the VK_* numbers.
#include "platform/user/native_input.h"

#include <cstdlib>

#include "platform/user/user.h"

namespace platform {

bool IsCharacterlessKey(WPARAM vk) {
  switch (vk) {
    case VK_CLEAR:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_PAUSE:
    case VK_APPS:
      return true;
    default:
      // The range takes in 24 function keys, 0x70 to 0x87, though user.h names only the first
      // twelve.
      return vk >= VK_F1 && vk <= VK_F1 + 23;
  }
}

bool DoubleClickDetector::press(const Press& p) {
  bool dbl = false;
  // Both bounds are inclusive: the default width 4 gives a half of 2, so offsets from -2 to 2
  // match.
  if (last_ && last_->button == p.button && std::abs(p.x - last_->x) <= half_w_ &&
      std::abs(p.y - last_->y) <= half_h_) {
    std::int64_t dt;
    if (p.server_time != 0 && last_->server_time != 0) {
      // Unsigned subtraction survives the wrap: 0x10 after 0xFFFFFFF0 gives 32.
      dt = static_cast<std::uint32_t>(p.server_time - last_->server_time);  // wraps after 49 days
    } else {
      dt = p.local_ms - last_->local_ms;
    }
    dbl = dt >= 0 && dt <= time_ms_;
  }
  if (dbl) {
    last_.reset();
  } else {
    // A press that fails any test becomes the new first one: at 0, 600 and 900 ms, the third pairs
    // with the second.
    last_ = p;
  }
  return dbl;
}

}  // namespace platform
