// getch and kbhit on keys injected as a user would type them: characters,
// special keys as two bytes, keys that queue nothing, bytes above 127.
#include <thread>

#include <gtest/gtest.h>

#include "spine_helpers.h"

using namespace platform;

namespace {

// Gives each test a new current window with no keys queued. TearDown closes all windows, including
// those a test opens itself.
class Keyboard : public testing::Test {
 protected:
  void SetUp() override { window_ = initwindow(40, 30, "keys"); }
  void TearDown() override { closegraph(WINDOW_ALL); }
  int window_ = -1;
};

TEST_F(Keyboard, CharactersComeBackInOrderAsSignedBytes) {
  // A `vk` of 0 marks a case sent as a bare character. 233 does not fit a signed byte and comes
  // back as 233 - 256 = -23.
  struct Case {
    int vk, ch, expected;
  } cases[] = {
      {'A', 'a', 97},      {'B', 'b', 98}, {VK_RETURN, 13, 13}, {VK_BACK, 8, 8},
      {VK_ESCAPE, 27, 27}, {VK_TAB, 9, 9}, {0, 233, -23},
  };
  for (const Case& c : cases) {
    if (c.vk == 0) {
      ASSERT_TRUE(vektest::inject_char(window_, c.ch));
    } else {
      ASSERT_TRUE(vektest::inject_keydown(window_, c.vk, c.ch));
    }
  }
  // kbhit does not wait, so the window must have handled the injected keys first.
  ASSERT_TRUE(vektest::wait_idle(window_));
  for (const Case& c : cases) {
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), c.expected) << "key " << c.vk << " char " << c.ch;
  }
  EXPECT_EQ(kbhit(), 0) << "each key was one byte";
}

// One press queues two bytes, so the second getch returns at once: VK_LEFT gives 0, then 75.
TEST_F(Keyboard, SpecialKeyIsZeroThenItsCodeWithoutAnotherPress) {
  struct Case {
    int vk, code;
  } cases[] = {{VK_LEFT, 75}, {VK_HOME, 71}, {VK_DELETE, 83}, {VK_CLEAR, 76}, {VK_F9, 67}};
  for (const Case& c : cases) {
    ASSERT_TRUE(vektest::inject_keydown(window_, c.vk));
    ASSERT_TRUE(vektest::wait_idle(window_));
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), c.code);
    EXPECT_EQ(kbhit(), 0);
  }
}

TEST_F(Keyboard, KeysWithoutCharacterOrCodeQueueNothing) {
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_CAPITAL, VK_F10, VK_F12, VK_NUMLOCK}) {
    ASSERT_TRUE(vektest::inject_keydown(window_, vk));
  }
  // Without this wait, kbhit could return 0 merely because the keys were not handled yet.
  ASSERT_TRUE(vektest::wait_idle(window_));
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(Keyboard, KeyWakesAWaitingGetchButShiftDoesNot) {
  const int w = window_;
  std::thread typist([w] {
    // Lets the test enter getch first. Waiting for idle after Shift, then pausing, gives a wrong
    // wake-up time to show before F1 arrives.
    Sleep(30);
    vektest::inject_keydown(w, VK_SHIFT);
    vektest::wait_idle(w);
    Sleep(30);
    vektest::inject_keydown(w, VK_F1);
  });
  EXPECT_EQ(getch(), 0) << "the wait ends with F1, not with Shift";
  EXPECT_EQ(getch(), 59);
  typist.join();
}

// Opening the second window makes it current, so getch reads '2' although '1' was injected
// earlier. The '1' stays in the first window's queue until that window is current again.
TEST_F(Keyboard, KeysGoToTheirOwnWindowsQueue) {
  const int first = window_;
  const int second = initwindow(40, 30, "second");
  vektest::inject_char(first, '1');
  vektest::inject_char(second, '2');
  ASSERT_TRUE(vektest::wait_idle(first));
  ASSERT_TRUE(vektest::wait_idle(second));
  EXPECT_EQ(getch(), '2');
  EXPECT_EQ(kbhit(), 0);
  setcurrentwindow(first);
  EXPECT_EQ(getch(), '1');
}

}  // namespace
