// The page's events as messages (platform/user/web/web_input.h): what each
// key brings as character, and the mouse rules shared with the desktop.
#include "platform/user/web/web_input.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using platform::web::kAlt;
using platform::web::kControl;
using platform::web::kShift;
using platform::web::WebInput;

// An arbitrary non-null handle; the tests only check that it comes back in each message.
HWND const kWindow = reinterpret_cast<HWND>(0x10);

// One key press and the message it must bring. A code_point of 0 stands for a named key such as
// Enter, whose character then has to come from key_code; a character of -1 means the message
// carries none.
struct KeyCase {
  const char* what;
  int key_code;
  char32_t code_point;  // of the KeyboardEvent's key when it is one character
  int modifiers;
  UINT message;
  int character;
};

TEST(WebInput, KeysBringTheirCharacterInWindows1252) {
  const KeyCase cases[] = {
      {"a letter", 'A', U'a', 0, WM_KEYDOWN, 'a'},
      {"a capital", 'A', U'A', kShift, WM_KEYDOWN, 'A'},
      {"e acute", 0xDE, 0xE9, 0, WM_KEYDOWN, 233},
      {"the euro sign", '4', 0x20AC, 0, WM_KEYDOWN, 0x80},
      {"a letter the code page lacks", 'F', 0x416, 0, WM_KEYDOWN, -1},
      {"Ctrl+C", 'C', U'c', kControl, WM_KEYDOWN, 3},
      {"Enter", 0x0D, 0, 0, WM_KEYDOWN, 0x0D},
      {"Escape", 0x1B, 0, 0, WM_KEYDOWN, 0x1B},
      {"Backspace", 0x08, 0, 0, WM_KEYDOWN, 0x08},
      {"an arrow (the two-step code)", 0x25, 0, 0, WM_KEYDOWN, -1},
      {"F1", 0x70, 0, 0, WM_KEYDOWN, -1},
      {"Delete", 0x2E, 0, 0, WM_KEYDOWN, -1},
      {"a keypad digit", 0x65, U'5', 0, WM_KEYDOWN, '5'},
      {"Alt+X: a system key", 'X', U'x', kAlt, WM_SYSKEYDOWN, -1},
  };
  const WebInput in(kWindow, 100, 100, false, POINT{0, 0});
  for (const KeyCase& c : cases) {
    // The window is const here, so one instance can serve all cases: a key press leaves no state
    // behind for the next.
    const std::vector<MSG> out = in.key(true, c.key_code, c.code_point, c.modifiers, 1);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].hwnd, kWindow) << c.what;
    EXPECT_EQ(out[0].message, c.message) << c.what;
    EXPECT_EQ(out[0].wParam, static_cast<WPARAM>(c.key_code)) << c.what;
    EXPECT_EQ(out[0].character, c.character) << c.what;
  }
  const std::vector<MSG> up = in.key(false, 'A', U'a', 0, 2);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].message, WM_KEYUP);
  // The cast to unsigned keeps the shift from copying the sign bit, so bits 30 and 31 alone remain
  // and both set give 3.
  EXPECT_EQ(static_cast<DWORD>(up[0].lParam) >> 30, 3u);  // was down, going up
  EXPECT_EQ(up[0].character, -1);
}

// Both windows get the same clicks, and each instance keeps its own press history.
TEST(WebInput, SecondQuickPressIsADoubleClickOnlyForClassesThatAskForIt) {
  WebInput dbl(kWindow, 100, 100, true, POINT{0, 0});
  WebInput plain(kWindow, 100, 100, false, POINT{0, 0});
  std::vector<UINT> got_dbl, got_plain;
  // Presses 100 ms apart: the second pairs with the first and uses it up, so the third starts
  // afresh as a plain press.
  for (std::int64_t ms : {0, 100, 200}) {
    // at(0) throws on an empty result, so a missing message fails the test instead of reading past
    // the end.
    got_dbl.push_back(dbl.button(true, 0, 10, 10, 1, 0, ms).at(0).message);
    dbl.button(false, 0, 10, 10, 0, 0, ms + 10);
    got_plain.push_back(plain.button(true, 0, 10, 10, 1, 0, ms).at(0).message);
    plain.button(false, 0, 10, 10, 0, 0, ms + 10);
  }
  EXPECT_EQ(got_dbl, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
  EXPECT_EQ(got_plain, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  // Too slow or too far: two plain presses.
  EXPECT_EQ(dbl.button(true, 0, 10, 10, 1, 0, 1000).at(0).message, WM_LBUTTONDOWN);
  // 600 ms after the press before it, at the same place.
  EXPECT_EQ(dbl.button(true, 0, 10, 10, 1, 0, 1600).at(0).message, WM_LBUTTONDOWN);
  // Only 100 ms later, but 20 pixels to the right.
  EXPECT_EQ(dbl.button(true, 0, 30, 10, 1, 0, 1700).at(0).message, WM_LBUTTONDOWN);
}

TEST(WebInput, ButtonsCarryTheKeysHeldAndStayInsideTheCanvas) {
  // The canvas origin on the screen is (200, 300), so a press at (5, 6) has pt (205, 306) while
  // lParam stays relative to the canvas.
  WebInput in(kWindow, 100, 50, false, POINT{200, 300});
  const MSG right = in.button(true, 2, 5, 6, 2, kShift, 1).at(0);
  EXPECT_EQ(right.message, WM_RBUTTONDOWN);
  EXPECT_EQ(right.wParam, MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(right.lParam, MAKELPARAM(5, 6));
  EXPECT_EQ(right.pt.x, 205);
  EXPECT_EQ(right.pt.y, 306);
  const MSG back = in.button(true, 3, 5, 6, 8, 0, 2).at(0);
  EXPECT_EQ(back.message, WM_XBUTTONDOWN);
  EXPECT_EQ(back.wParam, MK_XBUTTON1 | (1u << 16));  // XBUTTON1 in the high word
  // Outside the canvas, or a release of a press made elsewhere: nothing.
  EXPECT_TRUE(in.button(true, 0, 100, 10, 1, 0, 3).empty());
  // The left press at x = 100 was refused, as a width of 100 ends at 99, so its release has no
  // partner. The right press was accepted, and its release below does arrive.
  EXPECT_TRUE(in.button(false, 0, 10, 10, 0, 0, 4).empty());
  EXPECT_TRUE(in.move(-1, 10, 0, 0, 5).empty());
  const MSG up = in.button(false, 2, 7, 8, 0, 0, 6).at(0);
  EXPECT_EQ(up.message, WM_RBUTTONUP);
  EXPECT_EQ(up.wParam, 0u);
  // The wheel: one notch a turn, at screen coordinates.
  const MSG wheel = in.wheel(false, 1, 2, 0, kControl, 7).at(0);
  EXPECT_EQ(wheel.message, WM_MOUSEWHEEL);
  // The high word is signed: without the cast to short, -120 would read as 65416.
  EXPECT_EQ(static_cast<short>(wheel.wParam >> 16), -120);
  EXPECT_EQ(wheel.wParam & 0xFFFF, MK_CONTROL);
  // Unlike the buttons' lParam, this one includes the origin: 200 + 1 and 300 + 2.
  EXPECT_EQ(wheel.lParam, MAKELPARAM(201, 302));
}

}  // namespace
