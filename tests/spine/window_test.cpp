// Opening and closing windows, window numbers and the current window, the
// window's size on screen, close requests, bad sizes, the drawing lock, and
// the no-current-window error of every public operation of the spine.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "spine_helpers.h"

using namespace platform;
using testing::ExitedWithCode;

namespace {

// A regular expression matched against the child's error output, so the final dot is escaped.
constexpr const char* kNoWindow =
    "Drawing operation was attempted when there was no current window\\.";

class Windows : public testing::Test {
 protected:
  // In this style the child of an EXPECT_EXIT runs the test binary afresh instead of going on from
  // a fork, which would copy the parent's memory but not its window threads. The child repeats the
  // test's code up to its own EXPECT_EXIT.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { closegraph(WINDOW_ALL); }
};

// The child reports through its exit status, and `ok &&` skips the remaining steps after the first
// failure. Closing window 1 leaves its number taken: the next window is 3, the count is 4 and the
// record of 1 is null.
TEST_F(Windows, NumbersCountFromZeroAndAreNeverReused) {
  // In a fresh process, so that the first window is the process's first.
  EXPECT_EXIT(
      {
        bool ok = getcurrentwindow() == WINDOW_NONE;
        ok = ok && initwindow(20, 20, "a") == 0 && getcurrentwindow() == 0;
        ok = ok && initwindow(20, 20, "b") == 1 && getcurrentwindow() == 1;
        ok = ok && initwindow(20, 20, "c") == 2 && getcurrentwindow() == 2;
        closegraph(1);
        ok = ok && getcurrentwindow() == 2;
        ok = ok && initwindow(20, 20, "d") == 3 && getcurrentwindow() == 3;
        ok = ok && vek::WindowCount() == 4 && vek::WindowRecord(1) == nullptr;
        std::exit(ok ? 0 : 1);
      },
      ExitedWithCode(0), "");
}

TEST_F(Windows, ClosegraphArguments) {
  const int a = initwindow(30, 20, "a");
  const int b = initwindow(30, 20, "b");
  const int c = initwindow(30, 20, "c");
  ASSERT_GE(a, 0);
  ASSERT_EQ(getcurrentwindow(), c);

  // The count is one past the last number given out, since closed windows keep theirs.
  closegraph(vek::WindowCount());
  closegraph(-4);
  for (int n : {a, b, c}) EXPECT_TRUE(IsWindow(spine::Handle(n))) << "nothing closed";

  closegraph(a);  // not the current one
  EXPECT_EQ(spine::Handle(a), nullptr);
  EXPECT_EQ(getcurrentwindow(), c);
  setactivepage(2);
  EXPECT_EQ(getactivepage(), 2) << "the current window stays usable";
  closegraph(a);  // twice: nothing

  // Window b is still open, yet it does not become current by itself: the program has to choose it
  // with setcurrentwindow.
  closegraph(WINDOW_CURRENT);
  EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
  EXPECT_EQ(spine::Handle(c), nullptr);
  closegraph(WINDOW_CURRENT);  // with no current window: nothing
  EXPECT_TRUE(IsWindow(spine::Handle(b)));

  setcurrentwindow(b);
  EXPECT_EQ(getcurrentwindow(), b);
  closegraph(WINDOW_ALL);
  EXPECT_EQ(spine::Handle(b), nullptr);
  EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
  // No colour can equal this value, because RGB leaves the top byte zero.
  EXPECT_EQ(vektest::screen_pixel(b, 0, 0), 0xFFFFFFFFu) << "a closed window shows nothing";
}

TEST_F(Windows, SetcurrentwindowIgnoresClosedAndUnknownNumbers) {
  const int a = initwindow(30, 20, "a");
  const int b = initwindow(30, 20, "b");
  closegraph(a);
  // A closed window, a negative number, one past the last and WINDOW_NONE. Each must leave b
  // current; WINDOW_NONE does not deselect it.
  for (int n : {a, -1, vek::WindowCount(), WINDOW_NONE}) {
    setcurrentwindow(n);
    EXPECT_EQ(getcurrentwindow(), b) << "setcurrentwindow(" << n << ")";
  }
}

// The frame adds 6 to each dimension and the caption 23 to the height: 640 + 6 = 646 and 480 + 6 +
// 23 = 509. Without a caption the height is 480 + 6 = 486.
TEST_F(Windows, ClientAreaHasTheRequestedSizeInsideFrameAndCaption) {
  initwindow(640, 480, "Titled", 10, 20);
  RECT outer, client;
  GetWindowRect(spine::Handle(getcurrentwindow()), &outer);
  GetClientRect(spine::Handle(getcurrentwindow()), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 20);
  EXPECT_EQ(outer.right - outer.left, 646);
  EXPECT_EQ(outer.bottom - outer.top, 509);

  initwindow(640, 480, "", 0, 0, false, false);
  GetWindowRect(spine::Handle(getcurrentwindow()), &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.bottom - outer.top, 486) << "no caption without a title";
  // An entry's id is not its position: the entry at index 1 has id 4.
  std::vector<MenuItem> menu = SystemMenuItems(spine::Handle(getcurrentwindow()));
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[1].text, "Save image as...");
  EXPECT_EQ(menu[1].id, 4u);
  EXPECT_EQ(menu[4].text, "Print 7\" wide...");
}

TEST_F(Windows, NewWindowShowsItsActivePageClearedToBlack) {
  const int n = initwindow(40, 30, "clear");
  // The screen is read only after the window has handled its pending work, including the first
  // paint.
  ASSERT_TRUE(vektest::wait_idle(n));
  std::vector<unsigned> shown;
  ASSERT_TRUE(vektest::screen_rect(n, 0, 0, 40, 30, shown));
  for (unsigned p : shown) ASSERT_EQ(p, 0u);
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_EQ(getvisualpage(), 0);
  EXPECT_TRUE(getrefreshingvek());
  // A COLORREF holds red in its lowest byte, so this is full red and green: yellow.
  EXPECT_EQ(vek::VEK__Colors[14], 0x00FFFFu) << "the palette is filled";
}

// No key ever comes, so getch would block for good. Status 0 rather than 7 shows that the close
// request ended the process and not a return from getch.
TEST_F(Windows, CloseRequestWithTheCloseFlagEndsTheProcessEvenDuringGetch) {
  EXPECT_EXIT(
      {
        const int n = initwindow(50, 40, "closing", 0, 0, false, true);
        std::thread([n] {
          Sleep(50);
          vektest::inject_close(n);
        }).detach();
        getch();
        std::exit(7);  // never reached
      },
      ExitedWithCode(0), "");
}

TEST_F(Windows, CloseRequestWithoutTheFlagIsIgnored) {
  const int n = initwindow(50, 40, "stays", 0, 0, false, false);
  ASSERT_TRUE(vektest::inject_close(n));
  // The request must have been handled by now, or finding the window open would prove nothing.
  ASSERT_TRUE(vektest::wait_idle(n));
  EXPECT_TRUE(IsWindow(spine::Handle(n)));
  spine::FillBox(0, 0, 5, 5, RGB(255, 0, 0));
  ASSERT_TRUE(vektest::wait_idle(n));
  EXPECT_EQ(vektest::screen_pixel(n, 4, 4), RGB(255, 0, 0)) << "drawing goes on";
}

TEST_F(Windows, ZeroSizeOpensAndBadSizesAreRefusedWithTheReason) {
  const int zero = initwindow(0, 0, "zero");
  ASSERT_GE(zero, 0);
  EXPECT_TRUE(vektest::wait_idle(zero));
  // A window of no size has no pixel (0, 0), so the answer is the same as for a closed window.
  EXPECT_EQ(vektest::screen_pixel(zero, 0, 0), 0xFFFFFFFFu);

  const int count = vek::WindowCount();
  // Side and area are limited separately: 40000 x 10 is a small area with too long a side, while
  // 30000 x 30000 has allowed sides but 900000000 pixels.
  struct Case {
    int width, height;
    const char* reason;
  } cases[] = {
      {-1, 10, "cannot be negative"},
      {10, -5, "cannot be negative"},
      {40000, 10, "at most 32767 pixels"},
      {30000, 30000, "at most 268435456 pixels"},
  };
  for (const Case& c : cases) {
    // The reason goes to the error output, so each case is captured on its own; a capture must be
    // collected before the next one starts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(initwindow(c.width, c.height, "bad"), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Error: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
  EXPECT_EQ(vek::WindowCount(), count) << "a refused window leaves the registry alone";
  EXPECT_EQ(getcurrentwindow(), zero);
}

TEST_F(Windows, DrawingLockIsReentrantAndHeldAgainstOtherThreads) {
  initwindow(20, 20, "lock");
  vek::WindowData* data = vek::VEK__GetWindowDataPtr();
  // An optional lets the test release each lock with reset() at a chosen point, instead of both at
  // the end of the scope.
  std::optional<vek::PageLock> first(std::in_place, *data);
  std::optional<vek::PageLock> again(std::in_place, *data);
  EXPECT_EQ(first->dc(), again->dc());
  EXPECT_EQ(first->dc(), data->pageDC[0]);
  // Tries the window's mutex from another thread, since this thread would get it again at once.
  // The 20 ms limit turns a held mutex into a false result, and join makes `got` final before it
  // is read.
  auto other_gets_it = [&] {
    std::atomic<bool> got{false};
    std::thread([&] {
      if (WaitForSingleObject(data->dcMutex, 20) == WAIT_OBJECT_0) {
        got = true;
        ReleaseMutex(data->dcMutex);
      }
    }).join();
    return got.load();
  };
  EXPECT_FALSE(other_gets_it());
  // Two locks were taken, so one is still held and the other thread must still fail.
  again.reset();
  EXPECT_FALSE(other_gets_it());
  first.reset();
  EXPECT_TRUE(other_gets_it());
}

// Every public operation of windows, pages and keys, with no current window:
// before any window, and after the current one was closed.
TEST_F(Windows, NoCurrentWindowEndsTheProcessWithTheMessage) {
  // The names only label failures. An operation added to the list is checked in both situations
  // below.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"getch", [] { getch(); }},
      {"kbhit", [] { kbhit(); }},
      {"getactivepage", [] { getactivepage(); }},
      {"setactivepage", [] { setactivepage(1); }},
      {"getvisualpage", [] { getvisualpage(); }},
      {"setvisualpage", [] { setvisualpage(1); }},
      {"swapbuffers", [] { swapbuffers(); }},
      {"refreshvek", [] { refreshvek(0, 0, 5, 5); }},
      {"refreshallvek", [] { refreshallvek(); }},
      {"getrefreshingvek", [] { getrefreshingvek(); }},
      {"setrefreshingvek", [] { setrefreshingvek(false); }},
      {"graphdefaults", [] { graphdefaults(); }},
  };
  // Each operation ends the process it runs in, so each gets a child of its own and the loop goes
  // on.
  for (const auto& [name, operation] : operations) {
    EXPECT_EXIT(operation(), ExitedWithCode(0), kNoWindow) << name << " before any window";
  }
  // The children of the second loop repeat these two calls, so there a window has existed and been
  // closed.
  initwindow(20, 20, "gone");
  closegraph(WINDOW_ALL);
  for (const auto& [name, operation] : operations) {
    EXPECT_EXIT(operation(), ExitedWithCode(0), kNoWindow) << name << " after closegraph";
  }
}

TEST_F(Windows, DelayWaitsAndNegativeIsNoDelay) {
  const auto start = std::chrono::steady_clock::now();
  // Taken as an unsigned number of milliseconds, -5 would wait for about 49 days.
  delay(-5);
  delay(30);
  // One millisecond less than asked for, to allow for rounding between clocks.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
}

}  // namespace

namespace {

// The points are screen coordinates. The titled window starts at x = 200, so (201, 50) is on its
// left frame, (250, 10) in its caption and (250, 50) in its client area. Only the bare window
// answers HTCAPTION for its frame, having no caption to be dragged by. SendMessageA returns the
// window's answer, so no wait for idle is needed.
TEST_F(Windows, CaptionlessWindowIsDraggedByItsFrameAndAnswersItsOwnMessages) {
  initwindow(100, 80, "", 0, 0, false, false);
  const HWND bare = spine::Handle(getcurrentwindow());
  initwindow(100, 80, "titled", 200, 0, false, false);
  const HWND titled = spine::Handle(getcurrentwindow());
  EXPECT_EQ(SendMessageA(bare, WM_NCHITTEST, 0, MAKELPARAM(1, 1)), HTCAPTION) << "frame";
  EXPECT_EQ(SendMessageA(bare, WM_NCHITTEST, 0, MAKELPARAM(50, 40)), HTCLIENT);
  EXPECT_EQ(SendMessageA(titled, WM_NCHITTEST, 0, MAKELPARAM(250, 10)), HTCAPTION) << "caption";
  EXPECT_NE(SendMessageA(titled, WM_NCHITTEST, 0, MAKELPARAM(201, 50)), HTCAPTION) << "frame";
  EXPECT_EQ(SendMessageA(titled, WM_NCHITTEST, 0, MAKELPARAM(250, 50)), HTCLIENT);
  EXPECT_EQ(SendMessageA(titled, WM_LBUTTONDBLCLK, 0, 0), 1);
  for (WPARAM id = 1; id <= 4; ++id) EXPECT_EQ(SendMessageA(titled, WM_SYSCOMMAND, id, 0), 0);
}

// Written by OnMove and read by the test after the window is idle. They are not reset, so the
// expected two calls count from the start of the process.
int handled_x = -1, handled_y = -1, handler_calls = 0;
void OnMove(int x, int y) {
  handled_x = x;
  handled_y = y;
  ++handler_calls;
}

TEST_F(Windows, MouseMessagesAreRecordedByKind) {
  const int n = initwindow(100, 80, "mouse");
  vek::WindowData* data = vek::VEK__GetWindowDataPtr();
  {
    // The lock covers the queue flags and handlers, and ends with this block, before the messages
    // go out, so that the window can record them.
    std::lock_guard<std::mutex> hold(data->mouseLock);
    // The index is the message's distance from WM_MOUSEMOVE: 0 for moves, 1 for left presses.
    // Presses are set to queue in full; moves keep the default of the newest only.
    data->mouseQueueAll[1] = true;
    data->mouseHandler[0] = OnMove;
  }
  vektest::inject_mouse(n, WM_MOUSEMOVE, 5, 6);
  vektest::inject_mouse(n, WM_MOUSEMOVE, -7, 8);  // outside to the left: signed
  for (int i = 0; i < 3; ++i) vektest::inject_mouse(n, WM_LBUTTONDOWN, 10 + i, 20);
  EXPECT_FALSE(vektest::inject_mouse(n, 0x020E, 1, 1));
  // inject_mouse refuses this message, so it is posted directly to reach the window. It must
  // change nothing: recorded, it would leave mouseX at 1 instead of 12.
  PostMessageA(spine::Handle(n), 0x020E, 0, MAKELPARAM(1, 1));  // beyond the mouse range
  ASSERT_TRUE(vektest::wait_idle(n));
  std::lock_guard<std::mutex> hold(data->mouseLock);
  ASSERT_EQ(data->mouseQueue[0].size(), 1u) << "only the newest move is kept";
  EXPECT_EQ(data->mouseQueue[0].front().x, -7);
  ASSERT_EQ(data->mouseQueue[1].size(), 3u) << "every press is kept";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(data->mouseQueue[1][i].x, 10 + i);
  // The position follows presses as well as moves: the last press was at 10 + 2 = 12.
  EXPECT_EQ(data->mouseX, 12);
  EXPECT_EQ(data->mouseY, 20);
  // Two moves give two calls, although only one move stays queued. The presses do not reach the
  // handler for moves.
  EXPECT_EQ(handler_calls, 2);
  EXPECT_EQ(handled_x, -7);
  EXPECT_EQ(handled_y, 8);
}

}  // namespace

namespace {

// The first DllMain_KPL call stores the instance and registers the class; the second, with reason
// 0, must leave the stored instance alone. The explicit registerWindowClass then fails, and its
// message is the one expected on the error output. All windows are closed before unregistering,
// because a class with open windows cannot be unregistered.
TEST_F(Windows, SharedLibraryStartUpRegistersTheClassOnceForAllCalls) {
  EXPECT_EXIT(
      {
        int instance = 0;
        bool ok = vek::DllMain_KPL(&instance, 1, nullptr) && vek::VEK__hInstance == &instance;
        ok = ok && vek::DllMain_KPL(nullptr, 0, nullptr) && vek::VEK__hInstance == &instance;
        ok = ok && initwindow(10, 10, "after start-up") == 0;  // no second registration
        ok = ok && !vek::registerWindowClass();                // the class exists
        closegraph(WINDOW_ALL);
        ok = ok && vek::unregisterWindowClass();
        std::exit(ok ? 0 : 1);
      },
      ExitedWithCode(0), "Error: Class already exists\\.");
}

}  // namespace
