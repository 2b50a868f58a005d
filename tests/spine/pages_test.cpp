// Pages and refreshing, seen on the window's screen: hidden pages show
// nothing until shown, page numbers out of range are ignored, rectangle
// refreshes obey the refreshing flag while whole-window ones do not, and a
// paint copies the visual page pixel for pixel, viewport origin or not.
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "spine_helpers.h"

using namespace platform;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class Pages : public testing::Test {
 protected:
  void Open(bool double_buffer = false) {
    window_ = initwindow(64, 48, "pages", 0, 0, double_buffer, false);
    ASSERT_GE(window_, 0);
    ASSERT_TRUE(vektest::wait_idle(window_));
  }
  void TearDown() override { closegraph(WINDOW_ALL); }
  unsigned Shown(int x, int y) {
    EXPECT_TRUE(vektest::wait_idle(window_));
    return vektest::screen_pixel(window_, x, y);
  }
  int window_ = -1;
};

TEST_F(Pages, HiddenPageShowsNothingUntilMadeVisual) {
  Open();
  setactivepage(2);
  spine::FillBox(0, 0, 10, 10, kRed);
  EXPECT_EQ(Shown(5, 5), 0u);
  setvisualpage(2);
  EXPECT_EQ(Shown(5, 5), kRed);
  EXPECT_EQ(Shown(20, 20), 0u) << "page 2 was never cleared, but a new bitmap is black";
  setvisualpage(0);
  EXPECT_EQ(Shown(5, 5), 0u) << "page contents survive switching";
}

TEST_F(Pages, DoubleBufferShowsTheDrawingOnlyAfterSwapbuffers) {
  Open(true);
  EXPECT_EQ(getactivepage(), 1);
  EXPECT_EQ(getvisualpage(), 0);
  spine::FillBox(0, 0, 10, 10, kRed);
  EXPECT_EQ(Shown(5, 5), 0u);
  swapbuffers();
  EXPECT_EQ(Shown(5, 5), kRed);
  EXPECT_EQ(getactivepage(), 0);
  swapbuffers();
  EXPECT_EQ(getactivepage(), 1);
  EXPECT_EQ(getvisualpage(), 0);
}

TEST_F(Pages, PageNumbersOutsideZeroToThreeAreIgnored) {
  Open();
  setactivepage(3);
  for (int page : {4, -1, 7}) {
    setactivepage(page);
    setvisualpage(page);
  }
  EXPECT_EQ(getactivepage(), 3);
  EXPECT_EQ(getvisualpage(), 0);
  swapbuffers();
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_EQ(getvisualpage(), 1);
}

TEST_F(Pages, RefreshingOffStopsRectangleRefreshesOnly) {
  Open();
  setrefreshingvek(false);
  EXPECT_FALSE(getrefreshingvek());
  spine::FillBox(0, 0, 10, 10, kRed);
  EXPECT_EQ(Shown(5, 5), 0u) << "rectangle refresh suppressed";
  vek::RefreshWindow(*vek::VEK__GetWindowDataPtr(), nullptr);
  EXPECT_EQ(Shown(5, 5), kRed) << "whole-window refresh goes on";

  spine::FillBox(20, 20, 30, 30, kGreen);
  EXPECT_EQ(Shown(25, 25), 0u);
  refreshallvek();
  EXPECT_EQ(Shown(25, 25), kGreen);
}

TEST_F(Pages, RefreshvekRepaintsTheOrderedRectangleWithoutTheEdgeExtension) {
  Open();
  setrefreshingvek(false);
  spine::FillBox(0, 0, 40, 40, kRed);
  refreshvek(20, 20, 10, 10);
  EXPECT_EQ(Shown(10, 10), kRed);
  EXPECT_EQ(Shown(19, 19), kRed);
  EXPECT_EQ(Shown(20, 20), 0u);
  EXPECT_EQ(Shown(9, 9), 0u);
}

TEST_F(Pages, RefreshAndPaintFollowTheViewportOrigin) {
  Open();
  {
    vek::PageLock lock(*vek::VEK__GetWindowDataPtr());
    for (HDC page : vek::VEK__GetWindowDataPtr()->pageDC) SetViewportOrgEx(page, 30, 20, nullptr);
  }
  spine::FillBox(0, 0, 4, 4, kRed);  // viewport (0, 0) is page (30, 20)
  EXPECT_EQ(Shown(30, 20), kRed);
  EXPECT_EQ(Shown(33, 23), kRed);
  EXPECT_EQ(Shown(2, 2), 0u);
}

TEST_F(Pages, AfterAPaintTheScreenEqualsTheVisualPage) {
  Open();
  vek::WindowData* data = vek::VEK__GetWindowDataPtr();
  std::optional<vek::PageLock> lock(std::in_place, *data);
  HDC page = data->pageDC[0];
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) SetPixelV(page, x, y, RGB(x * 4, y * 5, (x ^ y) & 0xFF));
  }
  for (HDC p : data->pageDC) SetViewportOrgEx(p, 7, 3, nullptr);
  lock.reset();
  refreshallvek();
  ASSERT_TRUE(vektest::wait_idle(window_));
  std::vector<unsigned> shown;
  ASSERT_TRUE(vektest::screen_rect(window_, 0, 0, 64, 48, shown));
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(shown[y * 64 + x], RGB(x * 4, y * 5, (x ^ y) & 0xFF)) << x << "," << y;
    }
  }
}

// A window paints at most once every 4 ms however fast the program asks:
// the paints of a burst are bounded by the time it took, whatever the
// machine's speed. The short pauses leave the window thread every chance
// to paint after each refresh.
TEST_F(Pages, ABurstOfSmallRefreshesCostsAFewPaints) {
  Open();
  ASSERT_TRUE(vektest::wait_idle(window_));
  const long before = vektest::paint_count(window_);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3000; ++i) {
    spine::FillBox(i % 60, i % 40, i % 60 + 2, i % 40 + 2, kRed);
    if (i % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  ASSERT_TRUE(vektest::wait_idle(window_));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  const long paints = vektest::paint_count(window_) - before;
  EXPECT_GE(paints, 1);
  EXPECT_LE(paints, took / 4 + 2) << "in " << took << " ms";
  EXPECT_EQ(Shown(60, 40), kRed) << "the last refresh is shown";
}

}  // namespace
