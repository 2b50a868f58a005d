// Keys held through the X11 backend: xdotool presses a key on a window of
// ours under a private Xvfb and releases it later; GetAsyncKeyState sees it
// held in between and not after.
// Depends on the library, the compatibility headers, the X11 test kit and
// xdotool.
#include "tests/x11/server_environment.h"

#include "compat/windows.h"

namespace {

using namespace x11test;

testing::Environment* const kEnv = testing::AddGlobalTestEnvironment(new ServerEnvironment(false));

bool Held(int vk) {
  return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

TEST(CompatX11, KeyHeldWithXdotoolIsSeenUntilReleased) {
  ASSERT_TRUE(ProcessServer().ok());
  const int n = initwindow(200, 100, "Held keys test", 100, 100);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  const Window w = o.find("Held keys test");
  ASSERT_NE(w, 0u);
  EXPECT_FALSE(Held(VK_LEFT));
  ASSERT_EQ(Xdo({"keydown", "--window", Id(w), "Left"}), 0);
  EXPECT_TRUE(Eventually([] { return Held(VK_LEFT); }));
  ASSERT_EQ(Xdo({"keydown", "--window", Id(w), "Shift_L"}), 0);
  EXPECT_TRUE(Eventually([] { return Held(VK_SHIFT) && Held(VK_LSHIFT); }));
  EXPECT_TRUE(Held(VK_LEFT)) << "both held at once";
  ASSERT_EQ(Xdo({"keyup", "--window", Id(w), "Left"}), 0);
  EXPECT_TRUE(Eventually([] { return !Held(VK_LEFT); }));
  EXPECT_TRUE(Held(VK_SHIFT));
  ASSERT_EQ(Xdo({"keyup", "--window", Id(w), "Shift_L"}), 0);
  EXPECT_TRUE(Eventually([] { return !Held(VK_SHIFT); }));
  closegraph();
}

// Released elsewhere, a key would stay held for ever: losing the keyboard
// lets go of everything.
TEST(CompatX11, KeysHeldAreLetGoWhenTheWindowLosesTheKeyboard) {
  ASSERT_TRUE(ProcessServer().ok());
  const int n = initwindow(200, 100, "Focus keys test", 100, 300);
  ASSERT_GE(n, 0);
  Observer o(ProcessServer().display());
  const Window w = o.find("Focus keys test");
  ASSERT_NE(w, 0u);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(w)}), 0);
  ASSERT_EQ(Xdo({"keydown", "Right"}), 0);
  EXPECT_TRUE(Eventually([] { return Held(VK_RIGHT); }));
  const Window other = o.cover(600, 600, 50, 50);
  ASSERT_EQ(Xdo({"windowfocus", "--sync", Id(other)}), 0);
  EXPECT_TRUE(Eventually([] { return !Held(VK_RIGHT); }));
  Xdo({"keyup", "Right"});
  closegraph();
}

}  // namespace
