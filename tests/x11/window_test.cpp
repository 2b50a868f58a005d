// Real windows under Xvfb with no window manager: placement and size, the
// screen showing the visual page pixel for pixel (also after being covered),
// windows without caption or without pixels, keys typed with xdotool
// reaching getch, and the mouse recorded and read through the mouse
// functions. Each test process starts its own server.
// Depends on the library, its testing header and the test kit.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "platform/user/user.h"
#include "tests/x11/server_environment.h"
#include "tests/x11/testkit.h"

using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(false));

// The page as RGB rows (0x00RRGGBB), read through getpixel.
std::vector<std::uint32_t> PageRows(int width, int height) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned c = static_cast<unsigned>(getpixel(x, y));  // red in the low byte
      out.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  return out;
}

void DrawBusyPicture(int width, int height) {
  setfillstyle(SOLID_FILL, COLOR(20, 60, 140));
  bar(0, 0, width, height);
  for (int i = 0; i < 40; ++i) {
    setcolor(COLOR(i * 6, 255 - i * 6, (i * 37) % 256));
    line(0, i * 12, width - 1, height - 1 - i * 12);
  }
  unsigned seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % width), y = static_cast<int>((seed >> 4) % height);
    putpixel(x, y, COLOR(seed & 0xFF, (seed >> 8) & 0xFF, (seed >> 16) & 0xFF));
  }
}

// True once the screen shows exactly the page.
bool ScreenShowsPage(Observer& o, Window w, int width, int height) {
  auto page = PageRows(width, height);
  return Eventually([&] { return o.grab(w, 0, 0, width, height) == page; }, 3000);
}

std::size_t Mismatches(Observer& o, Window w, int width, int height) {
  auto page = PageRows(width, height);
  auto shot = o.grab(w, 0, 0, width, height);
  if (shot.size() != page.size()) return page.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < page.size(); ++i) n += page[i] != shot[i];
  return n;
}

TEST(X11Window, TitledWindowHasExactClientAreaAndShowsThePage) {
  const int fx = platform::GetSystemMetrics(platform::SM_CXDLGFRAME);
  const int fy = platform::GetSystemMetrics(platform::SM_CYDLGFRAME);
  const int cap = platform::GetSystemMetrics(platform::SM_CYCAPTION);
  int n = initwindow(640, 480, "Pixels test", 100, 150);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("Pixels test");
  ASSERT_NE(w, 0u);
  int x, y, width, height;
  ASSERT_TRUE(o.geometry(w, &x, &y, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // The requested place is the outer corner; the client lies inside the
  // frame the metrics describe.
  EXPECT_EQ(x, 100 + fx);
  EXPECT_EQ(y, 150 + cap + fy);

  DrawBusyPicture(640, 480);
  ASSERT_TRUE(vektest::wait_idle(n));
  EXPECT_TRUE(ScreenShowsPage(o, w, 640, 480)) << Mismatches(o, w, 640, 480) << " pixels differ";

  // Covered and uncovered: the exposed part is painted again from the page.
  Window cover = o.cover(150, 200, 300, 250);
  const Window root = DefaultRootWindow(o.dpy());
  ASSERT_TRUE(Eventually([&] { return o.grab(root, 200, 300, 1, 1)[0] == 0xFF0000; }));
  XDestroyWindow(o.dpy(), cover);
  o.sync();
  EXPECT_TRUE(ScreenShowsPage(o, w, 640, 480)) << Mismatches(o, w, 640, 480) << " pixels differ";

  // What the screen shows is also what the testing interface reads back.
  std::vector<unsigned> back;
  ASSERT_TRUE(vektest::screen_rect(n, 0, 0, 640, 480, back));
  auto page = PageRows(640, 480);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < back.size(); ++i) {
    unsigned c = back[i];
    differ += (((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)) != page[i];
  }
  EXPECT_EQ(differ, 0u);
  closegraph();
}

TEST(X11Window, DoubleBufferedWindowShowsTheSwappedPage) {
  int n = initwindow(200, 150, "Swap test", 300, 300, true);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("Swap test");
  setfillstyle(SOLID_FILL, COLOR(0, 200, 0));
  bar(0, 0, 200, 150);
  ASSERT_TRUE(vektest::wait_idle(n));
  EXPECT_EQ(o.grab(w, 50, 50, 1, 1)[0], 0x000000u);  // drawn on the hidden page
  swapbuffers();
  EXPECT_TRUE(Eventually([&] { return o.grab(w, 50, 50, 1, 1)[0] == 0x00C800u; }));
  closegraph();
}

TEST(X11Window, CaptionlessWindowDrawsItsOwnFrame) {
  int n = initwindow(320, 200, "", 0, 0);
  ASSERT_GE(n, 0);
  setfillstyle(SOLID_FILL, COLOR(255, 255, 0));
  bar(0, 0, 320, 200);
  ASSERT_TRUE(vektest::wait_idle(n));
  Observer o(ProcessServer().display());
  // Find our window by its size at the screen's corner.
  Window root = DefaultRootWindow(o.dpy()), rr, par, *kids = nullptr;
  unsigned count = 0;
  XQueryTree(o.dpy(), root, &rr, &par, &kids, &count);
  Window ours = 0;
  for (unsigned i = 0; i < count; ++i) {
    int x, y, width, height;
    if (o.viewable(kids[i]) && o.geometry(kids[i], &x, &y, &width, &height) && x == 0 && y == 0 &&
        width == 326 && height == 206) {
      ours = kids[i];
    }
  }
  if (kids) XFree(kids);
  ASSERT_NE(ours, 0u) << "no 326x206 window at (0, 0)";
  // Three pixels of frame, then the client area.
  EXPECT_TRUE(Eventually([&] { return o.grab(ours, 3, 3, 1, 1)[0] == 0xFFFF00u; }));
  EXPECT_NE(o.grab(ours, 1, 1, 1, 1)[0], 0xFFFF00u);
  EXPECT_EQ(o.grab(ours, 3 + 319, 3 + 199, 1, 1)[0], 0xFFFF00u);
  EXPECT_NE(o.grab(ours, 3 + 320, 3 + 200, 1, 1)[0], 0xFFFF00u);
  closegraph();
}

TEST(X11Window, WindowOfNoPixelsOpensAndCloses) {
  int n = initwindow(0, 0, "Empty test", 10, 10);
  ASSERT_GE(n, 0);
  EXPECT_TRUE(vektest::wait_idle(n));
  putpixel(0, 0, WHITE);  // drawing on nothing harms nothing
  closegraph();
}

TEST(X11Window, ScreenMetricsComeFromTheDisplay) {
  EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CXSCREEN), 1024);
  EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CYSCREEN), 768);
}

// ---- Keyboard -------------------------------------------------------------------------

// Reads keys until 'z' (or 5 s), without ever blocking for good.
std::vector<int> ReadKeysUntilZ() {
  std::vector<int> keys;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (!kbhit()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    int k = getch();
    if (k == 'z') break;
    keys.push_back(k);
  }
  return keys;
}

TEST(X11Keyboard, TypedKeysReachGetch) {
  // Keys the server's keyboard lacks are bound beforehand: otherwise xdotool
  // binds each to a spare code in turn, and a window reading its events late
  // sees the code of one mean the next.
  ASSERT_TRUE(KeepInKeymap(XK_eacute));
  ASSERT_TRUE(KeepInKeymap(XK_EuroSign));
  int n = initwindow(200, 100, "Keys test", 500, 50);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("Keys test");
  ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(w)}), 0);
  ASSERT_EQ(Xdo({"key",    "a",         "b",        "shift+a", "Return", "Left",     "F1",
                 "F9",     "eacute",    "EuroSign", "Shift_L", "alt+x",  "KP_Begin", "KP_Home",
                 "Delete", "BackSpace", "Escape",   "ctrl+c",  "F10",    "z"}),
            0);
  std::vector<int> expected{97,   98, 65, 13, 0,  75, 0,  59, 0,  67, -23,
                            -128, 0,  76, 0,  71, 0,  83, 8,  27, 3};
  EXPECT_EQ(ReadKeysUntilZ(), expected);
  closegraph();
}

TEST(X11Keyboard, KeysSentToTheWindowAreAccepted) {
  int n = initwindow(200, 100, "Sent keys test", 500, 250);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("Sent keys test");
  // xdotool --window sends synthetic events (time 0, no focus needed).
  ASSERT_EQ(Xdo({"key", "--window", Id(w), "x", "Up", "z"}), 0);
  EXPECT_EQ(ReadKeysUntilZ(), (std::vector<int>{'x', 0, 72}));
  closegraph();
}

// ---- Mouse ---------------------------------------------------------------------------------

std::mutex g_events_lock;
std::vector<std::tuple<unsigned, int, int>> g_events;
template <unsigned Kind>
void Record(int x, int y) {
  std::lock_guard<std::mutex> hold(g_events_lock);
  g_events.emplace_back(Kind, x, y);
}
std::vector<std::tuple<unsigned, int, int>> Events() {
  std::lock_guard<std::mutex> hold(g_events_lock);
  return g_events;
}
void ClearEvents() {
  std::lock_guard<std::mutex> hold(g_events_lock);
  g_events.clear();
}

TEST(X11Mouse, MovesClicksDoubleClicksAndTheWheelAreRecorded) {
  int n = initwindow(300, 200, "Mouse test", 200, 300);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("Mouse test");
  int wx, wy, ww, wh;
  ASSERT_TRUE(o.geometry(w, &wx, &wy, &ww, &wh));

  ASSERT_EQ(Xdo({"mousemove", "--window", Id(w), "10", "20"}), 0);
  EXPECT_TRUE(Eventually([] { return mousex() == 10 && mousey() == 20; }));

  // A handler runs once per event, after the recording.
  registermousehandler(WM_MOUSEMOVE, Record<WM_MOUSEMOVE>);
  setmousequeuestatus(WM_MOUSEMOVE);
  clearmouseclick(WM_MOUSEMOVE);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(Xdo({"mousemove", "--window", Id(w), std::to_string(10 + i), "25"}), 0);
  }
  ASSERT_TRUE(Eventually([] { return Events().size() >= 3; }));
  ASSERT_TRUE(vektest::wait_idle(n));
  EXPECT_EQ(Events(), (std::vector<std::tuple<unsigned, int, int>>{
                          {WM_MOUSEMOVE, 11, 25}, {WM_MOUSEMOVE, 12, 25}, {WM_MOUSEMOVE, 13, 25}}));
  int x, y;
  for (int i = 1; i <= 3; ++i) {
    getmouseclick(WM_MOUSEMOVE, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10 + i, 25));
  }
  EXPECT_FALSE(ismouseclick(WM_MOUSEMOVE));
  registermousehandler(WM_MOUSEMOVE, nullptr);
  setmousequeuestatus(WM_MOUSEMOVE, false);

  // A double click: down, up, double click, up, all at the same place. The
  // second click follows the first at once, so that only a stall of the
  // whole machine could part them by the double-click time.
  ClearEvents();
  registermousehandler(WM_LBUTTONDOWN, Record<WM_LBUTTONDOWN>);
  registermousehandler(WM_LBUTTONUP, Record<WM_LBUTTONUP>);
  registermousehandler(WM_LBUTTONDBLCLK, Record<WM_LBUTTONDBLCLK>);
  ASSERT_EQ(Xdo({"mousemove", "--window", Id(w), "50", "60", "click", "--repeat", "2", "--delay",
                 "0", "1"}),
            0);
  ASSERT_TRUE(Eventually([] { return Events().size() >= 4; }));
  EXPECT_EQ(Events(), (std::vector<std::tuple<unsigned, int, int>>{{WM_LBUTTONDOWN, 50, 60},
                                                                   {WM_LBUTTONUP, 50, 60},
                                                                   {WM_LBUTTONDBLCLK, 50, 60},
                                                                   {WM_LBUTTONUP, 50, 60}}));
  getmouseclick(WM_LBUTTONDBLCLK, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(50, 60));
  getmouseclick(WM_LBUTTONDBLCLK, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1, -1));

  // The other buttons, each a press and a release at the pointer.
  struct Case {
    const char* button;
    unsigned down, up;
  };
  for (const Case& c :
       {Case{"3", WM_RBUTTONDOWN, WM_RBUTTONUP}, Case{"2", WM_MBUTTONDOWN, WM_MBUTTONUP},
        Case{"8", WM_XBUTTONDOWN, WM_XBUTTONUP}}) {
    clearmouseclick(c.down);
    clearmouseclick(c.up);
    ASSERT_EQ(Xdo({"mousemove", "--window", Id(w), "70", "80", "click", c.button}), 0);
    EXPECT_TRUE(Eventually([&] { return ismouseclick(c.down) && ismouseclick(c.up); }))
        << "button " << c.button;
    getmouseclick(c.down, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(70, 80)) << "button " << c.button;
  }

  // The wheel reports screen coordinates, up and down alike.
  setmousequeuestatus(WM_MOUSEWHEEL);
  clearmouseclick(WM_MOUSEWHEEL);
  ASSERT_EQ(Xdo({"mousemove", "--window", Id(w), "90", "100", "click", "4", "click", "5"}), 0);
  ASSERT_TRUE(Eventually([] {
    int x, y;
    getmouseclick(WM_MOUSEWHEEL, x, y);
    return x != -1;
  }));
  EXPECT_TRUE(ismouseclick(WM_MOUSEWHEEL));
  getmouseclick(WM_MOUSEWHEEL, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(wx + 90, wy + 100));
  closegraph();
}

TEST(X11Window, WindowsOpenAndCloseFromSeveralThreadsAtOnce) {
  // Window threads set up and tear down their connections side by side.
  constexpr int kThreads = 4, kRounds = 5;
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&refused, t] {
      for (int i = 0; i < kRounds; ++i) {
        const int n = initwindow(60, 40, "Crowd", 70 * t, 50 * i);
        if (n < 0) {
          ++refused;
        } else {
          closegraph(n);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(refused.load(), 0);
}

}  // namespace
