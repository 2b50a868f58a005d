// The drawing lock's take and release beside a bare re-entrant timed mutex;
// one invalidation beside a bare lock and rectangle union; and the number of
// paints that a burst of 10,000 small refreshes costs (a counter: the design
// promises a handful, not one per refresh); and the resident memory after
// 100 and after 10,000 windows opened and closed (counters: a closed
// window's record, pages, objects and thread are freed, so the two stay
// within 1 MB). Runs on the headless backend.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"

using namespace platform;

namespace {

int Window() {
  static const int window = initwindow(640, 480, "bench", 0, 0, false, false);
  return window;
}

void BM_DrawingLock(benchmark::State& state) {
  Window();
  for (auto _ : state) {
    vek::WithPages(
        [](vek::WindowData&, vek::PageLock& lock) { benchmark::DoNotOptimize(lock.dc()); });
  }
}
BENCHMARK(BM_DrawingLock);

// Reference: the standard library's re-entrant timed mutex, taken and
// released the same way.
void BM_DrawingLockReference(benchmark::State& state) {
  std::recursive_timed_mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
}
BENCHMARK(BM_DrawingLockReference);

void BM_Invalidate(benchmark::State& state) {
  const HWND hwnd = vek::WindowHandle(Window());
  int i = 0;
  for (auto _ : state) {
    const RECT r{i % 600, i % 400, i % 600 + 10, i % 400 + 10};
    InvalidateRect(hwnd, &r, FALSE);
    ++i;
  }
  vektest::wait_idle(Window());
}
BENCHMARK(BM_Invalidate);

// Reference: what an invalidation must do at least, a lock and a union.
void BM_InvalidateReference(benchmark::State& state) {
  std::mutex lock;
  RECT update{0, 0, 0, 0};
  int i = 0;
  for (auto _ : state) {
    const RECT r{i % 600, i % 400, i % 600 + 10, i % 400 + 10};
    {
      std::lock_guard<std::mutex> hold(lock);
      update = RECT{std::min(update.left, r.left), std::min(update.top, r.top),
                    std::max(update.right, r.right), std::max(update.bottom, r.bottom)};
    }
    benchmark::DoNotOptimize(update);
    ++i;
  }
}
BENCHMARK(BM_InvalidateReference);

// The whole refresh of a drawing operation: lock, convert, release,
// invalidate.
void BM_RefreshRectangle(benchmark::State& state) {
  Window();
  int i = 0;
  for (auto _ : state) {
    const RECT r{i % 600, i % 400, i % 600 + 10, i % 400 + 10};
    vek::RefreshWindow(*vek::VEK__GetWindowDataPtr(), &r);
    ++i;
  }
  vektest::wait_idle(Window());
}
BENCHMARK(BM_RefreshRectangle);

void BM_PaintsForBurstOf10000(benchmark::State& state) {
  const int window = Window();
  long paints = 0;
  for (auto _ : state) {
    vektest::wait_idle(window);
    const long before = vektest::paint_count(window);
    for (int i = 0; i < 10000; ++i) {
      const RECT r{i % 600, i % 400, i % 600 + 4, i % 400 + 4};
      vek::RefreshWindow(*vek::VEK__GetWindowDataPtr(), &r);
    }
    vektest::wait_idle(window);
    paints += vektest::paint_count(window) - before;
  }
  state.counters["paints_per_burst"] =
      benchmark::Counter(static_cast<double>(paints) / state.iterations());
}
BENCHMARK(BM_PaintsForBurstOf10000)->Unit(benchmark::kMillisecond);

// Resident memory in KiB, from /proc.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens and closes `count` windows, then lets their threads finish.
void OpenAndClose(int count) {
  for (int i = 0; i < count; ++i) closegraph(initwindow(32, 24, "soak", 0, 0, false, false));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void BM_OpenCloseSoak(benchmark::State& state) {
  const int keep = Window();
  for (auto _ : state) {
    OpenAndClose(100);
    const long after_100 = ResidentKiB();
    OpenAndClose(9900);
    const long after_10000 = ResidentKiB();
    state.counters["rss_kib_after_100"] = benchmark::Counter(after_100);
    state.counters["rss_kib_after_10000"] = benchmark::Counter(after_10000);
    state.counters["growth_kib"] = benchmark::Counter(after_10000 - after_100);
  }
  setcurrentwindow(keep);
}
BENCHMARK(BM_OpenCloseSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("VEK_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  closegraph(WINDOW_ALL);
  return 0;
}
