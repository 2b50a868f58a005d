// The drawing lock under load: one thread draws into a window and asks for
// repaints as fast as it can, so that the window paints all the time, while
// the program's thread opens, draws in and closes other windows. Run under
// ThreadSanitizer (label threading): any unguarded page access shows.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "spine_helpers.h"

using namespace platform;

namespace {

TEST(DrawingLockStress, DrawingWhilePaintingAndOpeningAndClosingWindows) {
  const int shown = initwindow(80, 60, "busy", 0, 0, false, false);
  ASSERT_GE(shown, 0);
  const std::shared_ptr<vek::WindowData> record = vek::WindowRecord(shown);
  std::atomic<bool> stop{false};
  std::atomic<long> drawn{0};

  // Draws on its own window's record, whatever window is current.
  std::thread drawer([&] {
    int i = 0;
    while (!stop) {
      vek::PageLock lock(*record);
      SetPixelV(lock.dc(), i % 80, (i / 80) % 60, RGB(i & 0xFF, 0, 255));
      const RECT changed{i % 80, (i / 80) % 60, i % 80 + 1, (i / 80) % 60 + 1};
      lock.refresh_device_box(changed);
      ++i;
      ++drawn;
    }
  });

  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int round = 0; round < 20 || std::chrono::steady_clock::now() < until; ++round) {
    const int other = initwindow(40, 30, "other", 0, 0, round % 2 == 1, round % 3 == 0);
    ASSERT_GE(other, 0);
    spine::FillBox(0, 0, 20, 20, RGB(0, round * 10, 0));
    vektest::inject_char(other, 'k');
    if (round % 4 == 0) setvisualpage(1);
    closegraph(other);
  }
  stop = true;
  drawer.join();
  EXPECT_GT(drawn.load(), 0);
  EXPECT_GT(vektest::paint_count(shown), 1);

  setcurrentwindow(shown);
  ASSERT_TRUE(vektest::wait_idle(shown));
  // What the window shows is what its page holds.
  std::vector<unsigned> screen;
  ASSERT_TRUE(vektest::screen_rect(shown, 0, 0, 80, 60, screen));
  for (int y = 0; y < 60; y += 7) {
    for (int x = 0; x < 80; x += 5) ASSERT_EQ(screen[y * 80 + x], spine::PagePixel(0, x, y));
  }
  closegraph(WINDOW_ALL);
}

}  // namespace
