// The X server's limits and its loss, each case in a probe process of its
// own on a server of its own: a window the server refuses makes initwindow
// give -1 and leaves the program and its windows going, also when several
// threads open windows at once; killing the server while a program draws
// leaves its pages working, and ends a program whose windows have the close
// flag, with one window and with several. Run under ThreadSanitizer.
// Depends on the test kit and the probe helper.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/x11/testkit.h"

using namespace x11test;

namespace {

TEST(X11Server, WindowsPastTheClientLimitAreRefusedWithMinusOne) {
  // Every window holds a connection of its own; 64 is the smallest limit
  // the server takes.
  XServer own(false, {"-maxclients", "64"});
  ASSERT_TRUE(own.ok());
  Child probe({HelperPath("x11_probe"), "many"}, {"DISPLAY=" + own.display()});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, 60000));
  ASSERT_EQ(line.rfind("opened ", 0), 0u) << line;
  const int opened = std::stoi(line.substr(7));
  EXPECT_GT(opened, 10);
  EXPECT_LT(opened, 64);
  ASSERT_TRUE(probe.read_line(line, 20000)) << "status " << probe.wait(5000);
  EXPECT_EQ(line, "drawn 1");
  EXPECT_EQ(probe.wait(20000), 0);
}

TEST(X11Server, WindowsOpenedAndClosedFromSeveralThreadsAtOnce) {
  // Four threads ask for 80 windows at once, with openbox. On a server
  // taking 64 clients every call gives a window or -1; on one with room,
  // each thread also closes every fourth of its windows again at once
  // (not past the limit: a refused window's error box could then find a
  // free place and wait for a click). Either way the program draws on in
  // the windows it has. Under ThreadSanitizer a report ends the probe with
  // a status of its own.
  struct Case {
    std::vector<std::string> server;
    const char* close;
    bool refusals;
  };
  for (const Case& c : {Case{{"-maxclients", "64"}, "", true}, Case{{}, "close", false}}) {
    SCOPED_TRACE(c.close);
    XServer own(true, c.server);
    ASSERT_TRUE(own.ok());
    Child probe({HelperPath("x11_probe"), "threads", "4", "20", c.close},
                {"DISPLAY=" + own.display()});
    std::string line;
    ASSERT_TRUE(probe.read_line(line, 60000)) << "status " << probe.wait(5000);
    int opened = -1, refused = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "opened %d refused %d", &opened, &refused), 2) << line;
    EXPECT_EQ(opened + refused, 80);
    EXPECT_GT(opened, 10);
    EXPECT_EQ(refused > 0, c.refusals) << refused;
    ASSERT_TRUE(probe.read_line(line, 20000)) << "status " << probe.wait(5000);
    EXPECT_EQ(line, "drawn 1");
    EXPECT_EQ(probe.wait(20000), 0);
  }
}

// Runs `probe <mode> <windows>` on a server of its own, kills the server
// once the probe is ready, and hands the probe to `then`.
void KillServerUnder(const char* mode, const char* windows,
                     const std::function<void(Child&)>& then) {
  XServer own;
  ASSERT_TRUE(own.ok());
  Child probe({HelperPath("x11_probe"), mode, windows}, {"DISPLAY=" + own.display()});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, 20000)) << windows;
  ASSERT_EQ(line, "ready") << windows;
  own.kill_server();
  then(probe);
}

TEST(X11Server, DrawingGoesOnWhenTheServerDies) {
  for (const char* windows : {"1", "8"}) {
    KillServerUnder("draw", windows, [&](Child& probe) {
      ::kill(probe.pid(), SIGUSR1);
      std::string line;
      ASSERT_TRUE(probe.read_line(line, 20000))
          << windows << " windows, status " << probe.wait(5000);
      EXPECT_EQ(line, "survived 1") << windows;
      EXPECT_EQ(probe.wait(20000), 0) << windows;
    });
  }
}

TEST(X11Server, LossOfTheServerClosesWindowsWithTheCloseFlag) {
  // The program waits in getch on a desktop that has gone: the loss is a
  // close request, and the close flag ends the program with status 0.
  for (const char* windows : {"1", "8"}) {
    KillServerUnder("wait", windows, [&](Child& probe) {
      EXPECT_EQ(probe.wait(20000), 0) << windows;
      std::string line;
      EXPECT_FALSE(probe.read_line(line, 100)) << windows << ": " << line;
    });
  }
}

}  // namespace
