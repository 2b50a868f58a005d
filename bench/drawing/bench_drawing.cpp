// Drawing primitives and image blocks through the public interface (headless
// window, shown, refreshing on) beside the same drawing done with the
// surface services on a memory page of the same size, in the same run.
// Depends on the public and internal headers, the platform layer, Google Benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"

using namespace platform;

namespace {

// Times the same small drawing operations twice, through the library's own window and straight on
// a memory page, so that the two rates show what the library adds. Both sides walk the same
// precomputed tables of positions, which are built before the timed loop and kept for the whole
// run. The window side shares one window, opened on first use, and resets its drawing state before
// timing; the memory side builds a fresh page for each run and frees it at the end. An index
// wrapped by a mask steps through the tables, so the loops contain no random numbers and little
// besides the drawing call.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The loops wrap with & (kPositions - 1), which is a remainder only for a power of two: 4095 + 1 =
// 4096, and 4096 & 4095 = 0.
constexpr int kPositions = 4096;  // a power of two

struct Point {
  int x, y;
};

// Fixed pseudo-random positions, the same for every figure.
const std::vector<Point>& positions(int margin) {
  // One table per margin, filled on first request. The margin is the array index, so it must lie
  // in 0..127. The array never moves, so references handed out earlier stay valid while other
  // margins are filled.
  static std::vector<Point> table[128];
  std::vector<Point>& t = table[margin];
  if (t.empty()) {
    unsigned seed = 12345;
    for (int i = 0; i < kPositions; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The low 8 bits of the generator are dropped because they repeat with short periods. With
      // margin 50 the remainder by 540 gives x in 50..589, so a figure reaching 50 pixels either
      // way stays in 0..639.
      const int x = margin + static_cast<int>((seed >> 8) % (kWidth - 2 * margin));
      seed = seed * 1103515245u + 12345u;
      const int y = margin + static_cast<int>((seed >> 8) % (kHeight - 2 * margin));
      t.push_back({x, y});
    }
  }
  return t;
}

// 100-pixel segments at angles of a fixed table, centred on the positions.
struct Segment {
  int x1, y1, x2, y2;
};
const std::vector<Segment>& segments() {
  static std::vector<Segment> table;
  if (table.empty()) {
    const std::vector<Point>& p = positions(50);
    for (int i = 0; i < kPositions; ++i) {
      // 37 shares no factor with 360, so 360 consecutive entries take each whole degree once, and
      // neighbouring entries differ much in slope.
      const double a = (i * 37 % 360) * 3.141592653589793 / 180.0;
      // Half the length goes to either side of the centre. For i = 1 the angle is 37 degrees, dx =
      // 40 and dy = 30, so the segment runs from (x - 40, y - 30) to (x + 40, y + 30). Margin 50
      // in the positions keeps both ends on the page.
      const int dx = static_cast<int>(std::lround(std::cos(a) * 50));
      const int dy = static_cast<int>(std::lround(std::sin(a) * 50));
      table.push_back({p[i].x - dx, p[i].y - dy, p[i].x + dx, p[i].y + dy});
    }
  }
  return table;
}

// The library's window, opened once.
void open_window() {
  static const bool opened = [] {
    // The final 0 keeps a VEK_BACKEND already set in the environment, so another backend can be
    // chosen from outside. It must be set before initwindow runs.
    setenv("VEK_BACKEND", "headless", 0);
    return initwindow(kWidth, kHeight, "bench", 0, 0, false, false) >= 0;
  }();
  if (!opened) std::abort();
  // Set on every call, not just on opening, because the window outlives a benchmark and would
  // otherwise carry over whatever state the previous one left.
  setcolor(YELLOW);
  setfillstyle(SOLID_FILL, LIGHTBLUE);
  setlinestyle(SOLID_LINE, 0, 1);
  setwritemode(COPY_PUT);
}

// A memory page set up as the library sets up its pages.
class MemoryPage {
 public:
  MemoryPage() : dc_(CreateCompatibleDC(nullptr)) {
    bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
    old_bitmap_ = SelectObject(dc_, bitmap_);
    // A dash list of 16 on and 0 off leaves no gaps, so the user-styled pen draws a solid line.
    const DWORD solid[2] = {16, 0};
    old_pen_ = SelectObject(dc_, ExtCreatePen(0x11107, 1, RGB(255, 255, 0), 2, solid));
    old_brush_ = SelectObject(dc_, CreateSolidBrush(RGB(128, 128, 255)));
  }
  ~MemoryPage() {
    // SelectObject returns the object it displaces, here the page's own pen, so putting the old
    // one back and deleting ours takes one step. The bitmap likewise has to leave the context
    // before it is deleted, and the context goes last.
    DeleteObject(SelectObject(dc_, old_pen_));
    DeleteObject(SelectObject(dc_, old_brush_));
    SelectObject(dc_, old_bitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_, old_pen_, old_brush_;
};

// ---- putpixel ---------------------------------------------------------------------

void BM_putpixel(benchmark::State& state) {
  open_window();
  const std::vector<Point>& p = positions(0);
  int i = 0;
  for (auto _ : state) {
    putpixel(p[i].x, p[i].y, i & 15);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, not CPU time, sets the iteration count and the rate; the surface twins use it
// too, so the figures compare directly.
BENCHMARK(BM_putpixel)->UseRealTime();

void BM_putpixel_surface(benchmark::State& state) {
  MemoryPage page;
  const std::vector<Point>& p = positions(0);
  int i = 0;
  for (auto _ : state) {
    // The multiplier changes all three colour bytes from one pixel to the next. The largest
    // product, 4095 * 0x010203, is about 270 million and fits an int.
    SetPixelV(page.dc(), p[i].x, p[i].y, static_cast<COLORREF>(i * 0x010203));
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putpixel_surface)->UseRealTime();

// ---- line ---------------------------------------------------------------------------

void BM_line100(benchmark::State& state) {
  open_window();
  const std::vector<Segment>& s = segments();
  int i = 0;
  for (auto _ : state) {
    line(s[i].x1, s[i].y1, s[i].x2, s[i].y2);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_line100)->UseRealTime();

// The position has to be set before each LineTo, since LineTo starts at the current position and
// moves it to its end point. The library's line takes all four coordinates in one call.
void BM_line100_surface(benchmark::State& state) {
  MemoryPage page;
  const std::vector<Segment>& s = segments();
  int i = 0;
  for (auto _ : state) {
    MoveToEx(page.dc(), s[i].x1, s[i].y1, nullptr);
    LineTo(page.dc(), s[i].x2, s[i].y2);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_line100_surface)->UseRealTime();

// ---- bar ------------------------------------------------------------------------------

void BM_bar100(benchmark::State& state) {
  open_window();
  const std::vector<Point>& p = positions(50);
  int i = 0;
  for (auto _ : state) {
    bar(p[i].x - 50, p[i].y - 50, p[i].x + 50, p[i].y + 50);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_bar100)->UseRealTime();

void BM_bar100_surface(benchmark::State& state) {
  MemoryPage page;
  const std::vector<Point>& p = positions(50);
  // Borrowed from the page, which still owns and deletes it. Fetching it before the loop keeps the
  // lookup out of the timing.
  HBRUSH brush = static_cast<HBRUSH>(GetCurrentObject(page.dc(), OBJ_BRUSH));
  int i = 0;
  for (auto _ : state) {
    // FillRect leaves out the right and bottom edges, so this rectangle covers 100 by 100 pixels.
    const RECT r{p[i].x - 50, p[i].y - 50, p[i].x + 50, p[i].y + 50};
    FillRect(page.dc(), &r, brush);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_bar100_surface)->UseRealTime();

// ---- fillellipse --------------------------------------------------------------------

void BM_fillellipse50(benchmark::State& state) {
  open_window();
  // A margin one more than the radius keeps the whole ellipse at least a pixel inside the page.
  const std::vector<Point>& p = positions(51);
  int i = 0;
  for (auto _ : state) {
    fillellipse(p[i].x, p[i].y, 50, 50);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fillellipse50)->UseRealTime();

void BM_fillellipse50_surface(benchmark::State& state) {
  MemoryPage page;
  const std::vector<Point>& p = positions(51);
  int i = 0;
  for (auto _ : state) {
    Ellipse(page.dc(), p[i].x - 50, p[i].y - 50, p[i].x + 50, p[i].y + 50);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_fillellipse50_surface)->UseRealTime();

// ---- image blocks 51 by 51 --------------------------------------------------------------

void BM_putimage51_xor(benchmark::State& state) {
  open_window();
  // The corners are inclusive: 0..50 is 51 pixels a side, the same size as the block captured from
  // 100..150 below. The buffer must be sized by imagesize for that extent.
  std::vector<unsigned char> block(imagesize(0, 0, 50, 50));
  getimage(100, 100, 150, 150, block.data());
  const std::vector<Point>& p = positions(60);
  int i = 0;
  for (auto _ : state) {
    putimage(p[i].x - 25, p[i].y - 25, block.data(), XOR_PUT);
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putimage51_xor)->UseRealTime();

// The least a surface needs for the same put: one exclusive-or blit from a
// memory surface that already holds the block.
void BM_putimage51_xor_surface(benchmark::State& state) {
  MemoryPage page;
  HDC block = CreateCompatibleDC(page.dc());
  HBITMAP bitmap = CreateCompatibleBitmap(page.dc(), 51, 51);
  HGDIOBJ old = SelectObject(block, bitmap);
  // Filled before timing starts, so the loop measures just the exclusive-or blit.
  BitBlt(block, 0, 0, 51, 51, page.dc(), 100, 100, SRCCOPY);
  const std::vector<Point>& p = positions(60);
  int i = 0;
  for (auto _ : state) {
    BitBlt(page.dc(), p[i].x - 25, p[i].y - 25, 51, 51, block, 0, 0, SRCINVERT);
    i = (i + 1) & (kPositions - 1);
  }
  // The block's bitmap is deselected before deletion. The page is destroyed after this, when the
  // function returns.
  SelectObject(block, old);
  DeleteObject(bitmap);
  DeleteDC(block);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putimage51_xor_surface)->UseRealTime();

void BM_getimage51(benchmark::State& state) {
  open_window();
  std::vector<unsigned char> block(imagesize(0, 0, 50, 50));
  const std::vector<Point>& p = positions(60);
  int i = 0;
  for (auto _ : state) {
    getimage(p[i].x - 25, p[i].y - 25, p[i].x + 25, p[i].y + 25, block.data());
    benchmark::DoNotOptimize(block.data());
    i = (i + 1) & (kPositions - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getimage51)->UseRealTime();

// The least a surface needs for the same capture: a blit into a memory
// surface of the block's size and a copy of its rows out.
void BM_getimage51_surface(benchmark::State& state) {
  MemoryPage page;
  HDC block = CreateCompatibleDC(page.dc());
  HBITMAP bitmap = CreateCompatibleBitmap(page.dc(), 51, 51);
  HGDIOBJ old = SelectObject(block, bitmap);
  std::vector<std::uint32_t> rows(51 * 51);
  const std::vector<Point>& p = positions(60);
  int i = 0;
  for (auto _ : state) {
    BitBlt(block, 0, 0, 51, 51, page.dc(), p[i].x - 25, p[i].y - 25, SRCCOPY);
    // The byte count assumes four bytes a pixel: 51 * 51 * 4 = 10,404, exactly the size of the
    // rows buffer.
    GetBitmapBits(bitmap, 51 * 51 * 4, rows.data());
    benchmark::DoNotOptimize(rows.data());
    i = (i + 1) & (kPositions - 1);
  }
  SelectObject(block, old);
  DeleteObject(bitmap);
  DeleteDC(block);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getimage51_surface)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
