// The table of keys and mouse buttons held down: one atomic byte per
// virtual key, written as the window threads dispatch input messages and
// read by any thread.
// Depends on key_state.h and user.h.
#include "platform/user/key_state.h"

#include <atomic>
#include <cstdint>

namespace platform {
namespace {

// Keeps three bits per virtual key and answers from them without taking a lock. NoteInputState
// turns key and button messages into presses and releases, and TakeKeyState and PeekKeyState
// decode the same bytes. Two counters beside the table, independent of it, record input reads and
// blocked waits for CountInputReads.
constexpr std::uint8_t kDown = 1, kPressed = 2, kToggled = 4;
constexpr WPARAM VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_XBUTTON1 = 0x05,
                 VK_XBUTTON2 = 0x06, VK_LSHIFT = 0xA0, VK_RMENU = 0xA5;

std::atomic<std::uint8_t> table[256];
std::atomic<unsigned long long> reads{0};
std::atomic<int> waiting{0};

void Press(WPARAM vk) {
  if (vk == 0 || vk > 255) return;
  // A failed exchange reloads old, so the new bits are worked out again from what another thread
  // stored. From 0 a press gives 7, a release leaves 6, and the next press gives 3, toggled off
  // again.
  std::uint8_t old = table[vk].load(std::memory_order_relaxed);
  std::uint8_t now;
  do {
    // A repeat while held is no new press and toggles nothing.
    now = (old & kDown) ? old : static_cast<std::uint8_t>((old ^ kToggled) | kDown | kPressed);
  } while (!table[vk].compare_exchange_weak(old, now, std::memory_order_acq_rel));
}

void Release(WPARAM vk) {
  if (vk == 0 || vk > 255) return;
  // Only the held bit goes, so a press and release between two reads still shows as pressed.
  table[vk].fetch_and(static_cast<std::uint8_t>(~kDown), std::memory_order_acq_rel);
}

// The one X button a message is about: 1 or 2 in the high word of wParam.
WPARAM XButton(WPARAM wparam) {
  return ((wparam >> 16) & 0xFFFF) == 2 ? VK_XBUTTON2 : VK_XBUTTON1;
}

int Shared(int vk) {
  // Left and right codes lie in pairs, so halving the offset joins them: 0xA2 and 0xA3 both give
  // VK_SHIFT + 1.
  if (vk >= static_cast<int>(VK_LSHIFT) && vk <= static_cast<int>(VK_RMENU)) {
    return static_cast<int>(VK_SHIFT) + (vk - static_cast<int>(VK_LSHIFT)) / 2;
  }
  return vk;
}

KeyState Decode(std::uint8_t bits) {
  return KeyState{(bits & kDown) != 0, (bits & kPressed) != 0, (bits & kToggled) != 0};
}

}  // namespace

void NoteInputState(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return Press(msg.wParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return Release(msg.wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return Press(VK_LBUTTON);
    case WM_LBUTTONUP:
      return Release(VK_LBUTTON);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return Press(VK_RBUTTON);
    case WM_RBUTTONUP:
      return Release(VK_RBUTTON);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return Press(VK_MBUTTON);
    case WM_MBUTTONUP:
      return Release(VK_MBUTTON);
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
      return Press(XButton(msg.wParam));
    case WM_XBUTTONUP:
      return Release(XButton(msg.wParam));
    case WM_KILLFOCUS:
      for (auto& key : table)
        key.fetch_and(static_cast<std::uint8_t>(~kDown), std::memory_order_acq_rel);
      return;
    default:
      return;
  }
}

KeyState TakeKeyState(int vk) {
  vk = Shared(vk);
  if (vk < 0 || vk > 255) return KeyState{false, false, false};
  // fetch_and returns the byte from before the clear, so of two threads asking at once only one
  // gets the press.
  return Decode(
      table[vk].fetch_and(static_cast<std::uint8_t>(~kPressed), std::memory_order_acq_rel));
}

KeyState PeekKeyState(int vk) {
  vk = Shared(vk);
  if (vk < 0 || vk > 255) return KeyState{false, false, false};
  return Decode(table[vk].load(std::memory_order_acquire));
}

void NoteInputRead() {
  reads.fetch_add(1, std::memory_order_acq_rel);
}

void NoteInputWaitBegins() {
  // Each call needs one NoteInputWaitEnds, or the count stays up.
  waiting.fetch_add(1, std::memory_order_acq_rel);
  NoteInputRead();
}

void NoteInputWaitEnds() {
  waiting.fetch_sub(1, std::memory_order_acq_rel);
}

InputReads CountInputReads() {
  // Two separate loads: a wait that begins between them shows in reads but not yet in waiting.
  const int now_waiting = waiting.load(std::memory_order_acquire);
  return InputReads{reads.load(std::memory_order_acquire), now_waiting};
}

}  // namespace platform
