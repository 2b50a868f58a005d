// Endings of a user program under Xvfb (no window manager), each in a probe
// process of its own: a close request ends it with status 0 when the close
// flag is set and is ignored otherwise; the no-current-window error box
// waits until it is dismissed, after which the program ends with status 0;
// painting falls back to plain images where shared memory does not attach.
// Depends on the test kit, the probe and sendclose helpers, and xdotool.
#include <gtest/gtest.h>

#include "tests/x11/server_environment.h"
#include "tests/x11/testkit.h"

using namespace x11test;

namespace {

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(false));

TEST(X11Process, CloseRequestEndsTheProgramWhenTheCloseFlagIsSet) {
  Child probe({HelperPath("x11_probe"), "close", "1"});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, kLongWaitMs));
  ASSERT_EQ(line, "ready");
  Observer o(ProcessServer().display());
  Window w = o.find_of("Probe close", probe.pid());
  ASSERT_NE(w, 0u);
  ASSERT_EQ(RunCommand({HelperPath("sendclose"), Id(w)}), 0);
  EXPECT_EQ(probe.wait(kLongWaitMs), 0);
}

TEST(X11Process, CloseRequestIsIgnoredWithoutTheCloseFlag) {
  Child probe({HelperPath("x11_probe"), "close", "0"});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, kLongWaitMs));
  Observer o(ProcessServer().display());
  Window w = o.find_of("Probe close", probe.pid());
  ASSERT_NE(w, 0u);
  ASSERT_EQ(RunCommand({HelperPath("sendclose"), Id(w)}), 0);
  // The close request reaches the window before the key sent after it, so
  // the key's echo shows that the program went on past the request. (Its
  // window may be gone before xdotool sends the key's release, so xdotool's
  // own status tells nothing.)
  Xdo({"key", "--window", Id(w), "q"});
  ASSERT_TRUE(probe.read_line(line, kLongWaitMs));
  EXPECT_EQ(line, "key 113");
  EXPECT_EQ(probe.wait(kLongWaitMs), 0);
}

TEST(X11Process, NoCurrentWindowErrorBoxWaitsUntilDismissed) {
  struct Case {
    const char* how;
    std::function<void(Observer&, Window)> dismiss;
  };
  const Case cases[] = {
      {"Enter",
       [](Observer&, Window) {
         Xdo({"key", "Return"});
       }},
      {"Escape",
       [](Observer&, Window) {
         Xdo({"key", "Escape"});
       }},
      {"Space",
       [](Observer&, Window) {
         Xdo({"key", "space"});
       }},
      {"close box",
       [](Observer&, Window w) {
         RunCommand({HelperPath("sendclose"), Id(w)});
       }},
      {"click on OK",
       [](Observer& o, Window w) {
         int x, y, width, height;
         o.geometry(w, &x, &y, &width, &height);
         // The button is centred at the bottom, 23 high, 12 from the edge.
         Xdo({"mousemove", "--window", Id(w), std::to_string(width / 2),
              std::to_string(height - 12 - 11), "click", "1"});
       }},
  };
  for (const Case& c : cases) {
    Child probe({HelperPath("x11_probe"), "nowindow"});
    Observer o(ProcessServer().display());
    Window box = o.find_of("Error", probe.pid());
    ASSERT_NE(box, 0u) << c.how;
    // Shown, then given the keyboard focus: keys sent before that go elsewhere.
    ASSERT_TRUE(Eventually([&] { return o.viewable(box) && o.focus() == box; })) << c.how;
    EXPECT_TRUE(probe.running()) << c.how;  // waiting for the user
    c.dismiss(o, box);
    EXPECT_EQ(probe.wait(kLongWaitMs), 0) << c.how;
    std::string line;
    EXPECT_FALSE(probe.read_line(line, 100)) << c.how << ": " << line;
  }
}

TEST(X11Process, PaintsWithoutSharedMemoryWhereItCannotAttach) {
  // In an IPC namespace of its own the program's shared memory is not the
  // server's: the attach fails on the server's side and plain images serve.
  if (RunCommand({"unshare", "--ipc", "true"}) != 0) GTEST_SKIP() << "unshare --ipc refused";
  Child probe({"unshare", "--ipc", HelperPath("x11_probe"), "show"});
  std::string line;
  ASSERT_TRUE(probe.read_line(line, kLongWaitMs));
  ASSERT_EQ(line, "ready");
  Observer o(ProcessServer().display());
  Window w = o.find("Probe show");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(Eventually([&] {
    return o.grab(w, 0, 0, 1, 1)[0] == 0xFF0000u && o.grab(w, 119, 89, 1, 1)[0] == 0xFF0000u;
  }));
  Xdo({"key", "--window", Id(w), "q"});
  EXPECT_EQ(probe.wait(kLongWaitMs), 0);
}

}  // namespace
