// The page's input as messages (web_input.h). Keys follow the desktop
// backend's rules: Alt makes system keys without characters, keys that type
// nothing carry no character, Enter, Tab, Backspace and Escape carry their
// own code, Ctrl with a letter its control character. A release outside the
// canvas is not ours, as on the desktop: the library never captures the
// mouse. Depends on web_input.h and the code page.
#include "platform/user/web/web_input.h"

#include "platform/gdi/font/code_page.h"

namespace platform::web {
namespace {

constexpr int kWheelDelta = 120;
constexpr WPARAM XBUTTON1 = 1, XBUTTON2 = 2;

constexpr WPARAM MakeWParam(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}

// MK_* bits for the buttons held and the modifiers.
WPARAM KeyState(int buttons, int modifiers) {
  WPARAM k = 0;
  if (buttons & 1) k |= MK_LBUTTON;
  if (buttons & 2) k |= MK_RBUTTON;
  if (buttons & 4) k |= MK_MBUTTON;
  if (buttons & 8) k |= MK_XBUTTON1;
  if (buttons & 16) k |= MK_XBUTTON2;
  if (modifiers & kShift) k |= MK_SHIFT;
  if (modifiers & kControl) k |= MK_CONTROL;
  return k;
}

struct ButtonMessages {
  UINT down, up, dbl;
  WPARAM extra;
  WPARAM held;  // its MK_* bit
};

bool ButtonOf(int button, ButtonMessages* b) {
  switch (button) {
    case 0:
      *b = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, 0, MK_LBUTTON};
      return true;
    case 1:
      *b = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 0, MK_MBUTTON};
      return true;
    case 2:
      *b = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, 0, MK_RBUTTON};
      return true;
    case 3:
      *b = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, XBUTTON1, MK_XBUTTON1};
      return true;
    case 4:
      *b = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, XBUTTON2, MK_XBUTTON2};
      return true;
    default:
      return false;
  }
}

}  // namespace

MSG WebInput::message(UINT message, WPARAM wp, LPARAM lp, std::int64_t ms, int character,
                      POINT at) const {
  MSG m{};
  m.hwnd = hwnd_;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.time = static_cast<DWORD>(ms);
  m.pt = POINT{origin_.x + at.x, origin_.y + at.y};
  m.character = character;
  return m;
}

std::vector<MSG> WebInput::key(bool down, int key_code, char32_t code_point, int modifiers,
                               std::int64_t ms) const {
  const WPARAM vk = static_cast<WPARAM>(key_code & 0xFF);
  const bool alt = (modifiers & kAlt) != 0;
  const LPARAM lp = 1 | (alt ? (1L << 29) : 0);
  if (!down) return {message(alt ? WM_SYSKEYUP : WM_KEYUP, vk, lp | (3L << 30), ms)};
  // Keys typed with Alt are system keys and queue no character.
  if (alt) return {message(WM_SYSKEYDOWN, vk, lp, ms)};
  int character = -1;
  if (!IsCharacterlessKey(vk)) {
    if (vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE) {
      character = static_cast<int>(vk);
    } else if ((modifiers & kControl) && ((code_point >= 'a' && code_point <= 'z') ||
                                          (code_point >= 'A' && code_point <= 'Z'))) {
      character = static_cast<int>(code_point & 0x1F);
    } else if (code_point != 0) {
      if (auto b = UnicodeToCp1252(code_point)) character = *b;
    }
  }
  return {message(WM_KEYDOWN, vk, lp, ms, character)};
}

std::vector<MSG> WebInput::button(bool down, int button, int x, int y, int buttons, int modifiers,
                                  std::int64_t ms) {
  ButtonMessages b;
  if (!ButtonOf(button, &b)) return {};
  const unsigned bit = 1u << button;
  if (down) {
    if (!inside(x, y)) return {};
    down_ |= bit;
    UINT kind = b.down;
    if (dbl_ && clicks_.press({button, x, y, 0, ms})) kind = b.dbl;
    const WPARAM keys = KeyState(buttons, modifiers) | b.held;
    return {message(kind, MakeWParam(static_cast<unsigned>(keys), static_cast<unsigned>(b.extra)),
                    MAKELPARAM(x, y), ms, -1, {x, y})};
  }
  const bool was_down = (down_ & bit) != 0;
  down_ &= ~bit;
  if (!inside(x, y) || !was_down) return {};
  const WPARAM keys = KeyState(buttons, modifiers) & ~b.held;
  return {message(b.up, MakeWParam(static_cast<unsigned>(keys), static_cast<unsigned>(b.extra)),
                  MAKELPARAM(x, y), ms, -1, {x, y})};
}

std::vector<MSG> WebInput::move(int x, int y, int buttons, int modifiers, std::int64_t ms) const {
  if (!inside(x, y)) return {};
  return {message(WM_MOUSEMOVE, KeyState(buttons, modifiers), MAKELPARAM(x, y), ms, -1,
                  {x, y})};
}

std::vector<MSG> WebInput::wheel(bool up, int x, int y, int buttons, int modifiers,
                                 std::int64_t ms) const {
  if (!inside(x, y)) return {};
  const int delta = up ? kWheelDelta : -kWheelDelta;
  const WPARAM wp = MakeWParam(static_cast<unsigned>(KeyState(buttons, modifiers)),
                               static_cast<unsigned>(delta));
  // The wheel's coordinates are the screen's.
  return {message(WM_MOUSEWHEEL, wp, MAKELPARAM(origin_.x + x, origin_.y + y), ms, -1, {x, y})};
}

std::vector<MSG> WebInput::blur(std::int64_t ms) const {
  return {message(WM_KILLFOCUS, 0, 0, ms)};
}

std::vector<MSG> WebInput::close(std::int64_t ms) const {
  return {message(WM_CLOSE, 0, 0, ms)};
}

std::vector<MSG> WebInput::menu(int id, std::int64_t ms) const {
  return {message(WM_SYSCOMMAND, static_cast<WPARAM>(id), 0, ms)};
}

}  // namespace platform::web
