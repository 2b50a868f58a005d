// The mouse functions over the recorded events: reading and clearing a
// kind's queue, keeping every event or only the newest, the last position,
// handlers, and kinds that are no mouse message. Mouse messages are injected
// into a headless window as the window system sends them.
// Depends on the public interface and its testing header.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace {

class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = initwindow(320, 200, "Mouse");
    ASSERT_GE(window_, 0);
  }
  void TearDown() override { closegraph(); }

  void Send(unsigned kind, int x, int y, unsigned keys = 0) {
    ASSERT_TRUE(vektest::inject_mouse(window_, kind, x, y, keys));
    ASSERT_TRUE(vektest::wait_idle(window_));
  }
  static std::pair<int, int> Take(unsigned kind) {
    int x = 7, y = 7;
    getmouseclick(kind, x, y);
    return {x, y};
  }

  int window_ = -1;
};

using Point = std::pair<int, int>;
constexpr Point kNone{-1, -1};

TEST_F(MouseTest, NothingRecordedReadsAsMinusOne) {
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));
  EXPECT_EQ(Take(WM_LBUTTONDOWN), kNone);
  EXPECT_EQ(mousex(), 0);
  EXPECT_EQ(mousey(), 0);
}

TEST_F(MouseTest, OnlyTheNewestIsKeptUnlessAskedOtherwise) {
  Send(WM_MOUSEMOVE, 10, 20);
  Send(WM_MOUSEMOVE, 11, 21);
  Send(WM_MOUSEMOVE, 12, 22);
  EXPECT_EQ(mousex(), 12);
  EXPECT_EQ(mousey(), 22);
  EXPECT_EQ(Take(WM_MOUSEMOVE), Point(12, 22));
  EXPECT_FALSE(ismouseclick(WM_MOUSEMOVE));

  setmousequeuestatus(WM_LBUTTONDOWN);  // true: keep them all, oldest first
  Send(WM_LBUTTONDOWN, 1, 2);
  Send(WM_LBUTTONDOWN, 3, 4);
  Send(WM_LBUTTONDOWN, 5, 6);
  EXPECT_EQ(Take(WM_LBUTTONDOWN), Point(1, 2));
  // Back to the newest only: what is queued already shrinks to its newest.
  setmousequeuestatus(WM_LBUTTONDOWN, false);
  EXPECT_EQ(Take(WM_LBUTTONDOWN), Point(5, 6));
  EXPECT_EQ(Take(WM_LBUTTONDOWN), kNone);
}

TEST_F(MouseTest, KindsAreKeptApartAndClearedOneByOne) {
  Send(WM_LBUTTONDOWN, 1, 1);
  Send(WM_RBUTTONDOWN, 2, 2);
  Send(WM_MOUSEWHEEL, 900, 700, 120u << 16);  // screen coordinates, unchanged
  clearmouseclick(WM_LBUTTONDOWN);
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));
  EXPECT_TRUE(ismouseclick(WM_RBUTTONDOWN));
  EXPECT_EQ(Take(WM_MOUSEWHEEL), Point(900, 700));
  EXPECT_EQ(Take(WM_RBUTTONDOWN), Point(2, 2));
}

TEST_F(MouseTest, CoordinatesAreSigned16Bit) {
  Send(WM_LBUTTONUP, -5, -7);  // a release outside the window, as with a capture
  EXPECT_EQ(Take(WM_LBUTTONUP), Point(-5, -7));
  EXPECT_EQ(mousex(), -5);
}

std::mutex g_lock;
std::vector<std::pair<int, int>> g_calls;
void Handler(int x, int y) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.emplace_back(x, y);
}

TEST_F(MouseTest, AHandlerRunsOncePerEventUntilRemoved) {
  registermousehandler(WM_MOUSEMOVE, Handler);
  Send(WM_MOUSEMOVE, 30, 40);
  Send(WM_MOUSEMOVE, 31, 41);
  Send(WM_LBUTTONDOWN, 50, 50);  // another kind: not this handler's
  registermousehandler(WM_MOUSEMOVE, nullptr);
  Send(WM_MOUSEMOVE, 32, 42);
  std::lock_guard<std::mutex> hold(g_lock);
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{30, 40}, {31, 41}}));
}

// A handler runs on the window's thread; a wait for keys there (getch, a
// kbhit loop with delay) goes on handling the window's messages, so the keys
// it waits for arrive and the window keeps painting meanwhile.
std::atomic<int> handler_got{-1};

void GetchHandler(int, int) {
  handler_got = getch();
}

void KbhitLoopHandler(int, int) {
  while (!kbhit()) delay(1);
  handler_got = getch();
}

// Polls for a sign that the window thread got on; the bound only turns a
// hang into a failure.
template <typename F>
bool Eventually(F done) {
  for (int i = 0; i < 30000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

bool WaitFor(const std::atomic<int>& value, int expected) {
  return Eventually([&] { return value == expected; });
}

TEST_F(MouseTest, WaitingForAKeyInAHandlerKeepsTheWindowGoing) {
  for (void (*handler)(int, int) : {GetchHandler, KbhitLoopHandler}) {
    handler_got = -1;
    registermousehandler(WM_LBUTTONDOWN, handler);
    ASSERT_TRUE(vektest::inject_mouse(window_, WM_LBUTTONDOWN, 5, 5, 1));
    const long paints = vektest::paint_count(window_);
    putpixel(1, 1, 12);  // painted while the handler waits
    Eventually([&] { return vektest::paint_count(window_) != paints; });
    EXPECT_GT(vektest::paint_count(window_), paints);
    ASSERT_TRUE(vektest::inject_char(window_, 'x'));
    EXPECT_TRUE(WaitFor(handler_got, 'x'));
    registermousehandler(WM_LBUTTONDOWN, nullptr);
    ASSERT_TRUE(vektest::wait_idle(window_));
  }
}

TEST_F(MouseTest, KindsThatAreNoMouseMessagesAreRefusedQuietly) {
  for (int kind : {0x0084, 0x01FF, 0x020E, -1, 0}) {
    EXPECT_FALSE(ismouseclick(kind)) << kind;
    int x = 3, y = 3;
    getmouseclick(kind, x, y);
    EXPECT_EQ(Point(x, y), kNone) << kind;
    clearmouseclick(kind);
    setmousequeuestatus(kind);
    registermousehandler(kind, Handler);
  }
}

}  // namespace
