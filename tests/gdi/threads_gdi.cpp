// Drawing from several threads at once, as every window's pages are: each
// thread creates, draws on and deletes its own contexts while sharing the
// stock objects and one pen, and gets the same pixels as a lone thread.
// Depends on gdi.h and the test fixture.
#include <thread>
#include <vector>

#include "tests/gdi/fixture.h"

namespace gditest {
namespace {

// A fixed scene touching every path that keeps per-thread scratch.
std::vector<std::uint32_t> Scene(HPEN shared_pen) {
  Page page(96, 64);
  HGDIOBJ old_pen = SelectObject(page.dc(), shared_pen);
  page.Brush(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 90, 0)));
  const POINT star[5] = {{48, 2}, {75, 60}, {5, 22}, {90, 22}, {20, 60}};
  Polygon(page.dc(), star, 5);
  SetROP2(page.dc(), R2_XORPEN);
  Ellipse(page.dc(), 10, 10, 80, 50);
  Pie(page.dc(), 20, 5, 70, 55, 70, 30, 45, 5);
  page.Pen(GeometricPen(5, RGB(200, 100, 0), {3, 4}));
  Polyline(page.dc(), star, 5);
  Arc(page.dc(), 0, 0, 95, 63, 95, 31, 0, 31);
  page.Brush(CreateSolidBrush(RGB(1, 2, 3)));
  FloodFill(page.dc(), 48, 32, RGB(200, 100, 0));
  std::vector<std::uint32_t> out = page.Pixels();
  SelectObject(page.dc(), old_pen);
  return out;
}

TEST(Threads, PagesDrawnOnManyThreadsMatchALoneThread) {
  HPEN shared = GeometricPen(1, RGB(0, 0, 0), {7, 4});
  const std::vector<std::uint32_t> want = Scene(shared);
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) mismatches[t] += Scene(shared) != want;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  EXPECT_TRUE(DeleteObject(shared)) << "every context has let the shared pen go";
}

}  // namespace
}  // namespace gditest
