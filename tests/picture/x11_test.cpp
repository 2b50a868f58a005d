// readimagefile with no name on a desktop: under a private Xvfb, the real
// zenity asks, xdotool chooses the file, and the picture is drawn on the
// window. Depends on the public header, the X11 tests' kit and GoogleTest.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "graphics/winvek.h"
#include "tests/x11/testkit.h"

namespace {

using namespace std::chrono_literals;

TEST(ReadImageFileDesktop, ZenityChoosesTheFileThatIsDrawn) {
  if (x11test::RunCommand({"sh", "-c", "command -v zenity && command -v xdotool"}) != 0) {
    GTEST_SKIP() << "zenity or xdotool is not installed";
  }
  x11test::UseServerForProcess(false);
  ASSERT_TRUE(x11test::ProcessServer().ok()) << "no Xvfb";
  ASSERT_GE(initwindow(160, 120, "pictures on a desktop"), 0);

  // The dialog is modal for the thread that asks: ask on another one.
  auto reading = std::async(std::launch::async, [] { readimagefile(nullptr, 0, 0, 99, 49); });
  x11test::Observer look(x11test::ProcessServer().display());
  const Window dialog = look.find("Open", 15000);
  ASSERT_NE(dialog, 0u) << "no zenity window";
  ASSERT_TRUE(x11test::Eventually(
      [&] {
        return look.viewable(dialog) &&
               x11test::Xdo({"windowfocus", "--sync", x11test::Id(dialog)}) == 0;
      },
      5000));
  std::this_thread::sleep_for(400ms);
  // Typing in the list searches; ctrl+l opens the path field.
  x11test::Xdo({"key", "ctrl+l"});
  x11test::Xdo({"type", "--delay", "20", VEK_PICTURE_DATA "/quad.png"});
  std::this_thread::sleep_for(300ms);  // a key right after typing may be lost
  x11test::Xdo({"key", "Return"});
  ASSERT_EQ(reading.wait_for(20s), std::future_status::ready);
  reading.get();

  EXPECT_EQ(converttorgb(getpixel(0, 0)), 0x0000FF);
  EXPECT_EQ(converttorgb(getpixel(99, 0)), 0x00FF00);
  EXPECT_EQ(converttorgb(getpixel(99, 49)), 0xFFFFFF);
  EXPECT_EQ(getpixel(100, 50), BLACK);
  closegraph();
}

}  // namespace
