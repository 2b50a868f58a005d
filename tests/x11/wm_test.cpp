// Real windows under Xvfb with openbox: the caption and frame metrics follow
// the window manager's frame and the client area lands exactly; a window
// without caption gets no decorations and moves when its frame is dragged;
// the window manager's close request ends a program whose close flag is
// set; the window menu still opens from the keyboard.
// Depends on the library, the test kit, the probe helper and xdotool.
#include <gtest/gtest.h>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "platform/user/user.h"
#include "tests/x11/server_environment.h"
#include "tests/x11/testkit.h"

using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(true));

TEST(X11WithWindowManager, MetricsFollowTheFrameAndTheClientAreaIsExact) {
  const int fx = platform::GetSystemMetrics(platform::SM_CXDLGFRAME);
  const int fy = platform::GetSystemMetrics(platform::SM_CYDLGFRAME);
  const int cap = platform::GetSystemMetrics(platform::SM_CYCAPTION);
  int n = initwindow(400, 300, "WM place test", 100, 150);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("WM place test");
  ASSERT_NE(w, 0u);
  std::vector<long> extents;  // left, right, top, bottom
  // The window manager may set the property more than once while it
  // decorates the window (zeros first); wait for the frame it settles on.
  Eventually([&] {
    extents = o.cardinals(w, "_NET_FRAME_EXTENTS");
    return extents.size() == 4 && extents[0] == fx && extents[3] == fy && extents[2] == cap + fy;
  });
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_EQ(fx, extents[0]);
  EXPECT_EQ(fy, extents[3]);
  EXPECT_EQ(cap + fy, extents[2]);
  int x, y, width, height;
  ASSERT_TRUE(Eventually([&] {
    return o.geometry(w, &x, &y, &width, &height) && x == 100 + fx && y == 150 + cap + fy;
  })) << x
      << "," << y;
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);

  setfillstyle(SOLID_FILL, COLOR(0, 0, 255));
  bar(0, 0, 400, 300);
  putpixel(399, 299, COLOR(255, 0, 0));
  EXPECT_TRUE(Eventually([&] {
    return o.grab(w, 0, 0, 1, 1)[0] == 0x0000FFu && o.grab(w, 399, 299, 1, 1)[0] == 0xFF0000u;
  }));
  closegraph();
}

TEST(X11WithWindowManager, CaptionlessWindowIsUndecoratedAndDraggedByItsFrame) {
  int n = initwindow(200, 100, "", 300, 200);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find_if([&](Window c) {
    int x, y, width, height;
    return o.viewable(c) && !o.cardinals(c, "_NET_WM_PID").empty() &&
           o.geometry(c, &x, &y, &width, &height) && width == 206 && height == 106;
  });
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(Eventually([&] {
    return o.cardinals(w, "_NET_FRAME_EXTENTS") == std::vector<long>{0, 0, 0, 0};
  }));
  int x, y, width, height;
  ASSERT_TRUE(o.geometry(w, &x, &y, &width, &height));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  // Press on the frame's top-left pixels, drag, release.
  ASSERT_EQ(Xdo({"mousemove", "301", "201", "mousedown", "1"}), 0);
  ASSERT_EQ(Xdo({"mousemove", "351", "231"}), 0);
  ASSERT_EQ(Xdo({"mousemove", "401", "261", "mouseup", "1"}), 0);
  EXPECT_TRUE(Eventually([&] {
    return o.geometry(w, &x, &y, &width, &height) && x == 400 && y == 260;
  })) << x
      << "," << y;
  closegraph();
}

TEST(X11WithWindowManager, WindowManagersCloseEndsTheProgram) {
  Child probe({HelperPath("x11_probe"), "close", "1"});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, kLongWaitMs));
  Observer o(ProcessServer().display());
  Window w = o.find_of("Probe close", probe.pid());
  ASSERT_NE(w, 0u);
  // What a pager or taskbar asks the window manager for.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(o.dpy(), "_NET_CLOSE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[1] = 2;
  XSendEvent(o.dpy(), DefaultRootWindow(o.dpy()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  o.sync();
  EXPECT_EQ(probe.wait(kLongWaitMs), 0);
}

TEST(X11WithWindowManager, WindowMenuOpensFromTheKeyboard) {
  int n = initwindow(240, 160, "WM menu test", 500, 300);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  Window w = o.find("WM menu test");
  ASSERT_NE(w, 0u);
  ASSERT_EQ(Xdo({"windowactivate", "--sync", Id(w)}), 0);
  ASSERT_EQ(Xdo({"key", "Menu"}), 0);
  Window popup = o.popup();
  ASSERT_NE(popup, 0u);
  ASSERT_EQ(Xdo({"key", "Escape"}), 0);
  EXPECT_TRUE(Eventually([&] { return !o.viewable(popup); }));
  closegraph();
}

}  // namespace
