// The X11 backend's speed under a private Xvfb, each figure beside its
// reference in the same run:
//   DrawToServer      putpixel until the pixel is read back from the server
//                     (median, 99th percentile) beside the same read-back of
//                     a bare XPutImage, and one 60 Hz frame
//   FullWindowPaint   whole-window paints through the backend per second
//                     beside bare XShmPutImage + XSync of the same size on
//                     the screen, at scale 1 and at scale 2 (VEK_SCALE, a
//                     child process each)
//   PutpixelShown     a putpixel loop with its window shown beside the same
//                     loop on the headless backend (child processes)
// Depends on the public interface, the testing header, the window and
// surface services, Xlib with MIT-SHM,
// the X11 test kit and Google Benchmark.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/x11/testkit.h"

using namespace x11test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kW = 640, kH = 480;

double Us(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// Waits until the server shows `rgb` at (x, y) of `w`, reading it back.
void AwaitPixel(Observer& o, Window w, int x, int y, std::uint32_t rgb) {
  auto end = Clock::now() + std::chrono::seconds(2);
  while (o.grab(w, x, y, 1, 1)[0] != rgb && Clock::now() < end) {
  }
}

struct Shown {
  int number = -1;
  Window xid = 0;
};

Shown OpenShown(Observer& o, const char* title) {
  Shown s;
  s.number = initwindow(kW, kH, title, 20, 20);
  s.xid = o.find(title);
  return s;
}

void DrawToServer(benchmark::State& state) {
  Observer o(ProcessServer().display());
  Shown win = OpenShown(o, "Latency bench");
  GC gc = XCreateGC(o.dpy(), win.xid, 0, nullptr);
  std::vector<double> ours, bare;
  const int samples = 400;
  for (auto _ : state) {
    for (int i = 0; i < samples; ++i) {
      const int x = (i * 37) % kW, y = (i * 53) % kH;
      const std::uint32_t rgb = (i & 1) ? 0x10E020 : 0xE02010;
      auto t0 = Clock::now();
      putpixel(x, y, COLOR((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
      AwaitPixel(o, win.xid, x, y, rgb);
      ours.push_back(Us(Clock::now() - t0));

      // The reference: the pixel put by hand on our own connection, then
      // the same read-back.
      const std::uint32_t other = rgb ^ 0x0F0F0F;
      t0 = Clock::now();
      XSetForeground(o.dpy(), gc, other);
      XDrawPoint(o.dpy(), win.xid, gc, x, y);
      XFlush(o.dpy());
      AwaitPixel(o, win.xid, x, y, other);
      bare.push_back(Us(Clock::now() - t0));
    }
  }
  XFreeGC(o.dpy(), gc);
  closegraph();
  state.counters["ours_median_us"] = Percentile(ours, 0.5);
  state.counters["ours_p99_us"] = Percentile(ours, 0.99);
  state.counters["bare_median_us"] = Percentile(bare, 0.5);
  state.counters["bare_p99_us"] = Percentile(bare, 0.99);
  state.counters["frame_60hz_us"] = 1e6 / 60;
}
BENCHMARK(DrawToServer)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bare XShmPutImage + XSync of a whole window (width by height on the
// screen), alternating two images.
double BareShmFramesPerSecond(Display* dpy, Window w, int width, int height, int frames) {
  Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  int depth = DefaultDepth(dpy, DefaultScreen(dpy));
  XShmSegmentInfo seg[2]{};
  XImage* img[2]{};
  for (int i = 0; i < 2; ++i) {
    img[i] = XShmCreateImage(dpy, visual, depth, ZPixmap, nullptr, &seg[i], width, height);
    seg[i].shmid = shmget(IPC_PRIVATE, img[i]->bytes_per_line * height, IPC_CREAT | 0600);
    seg[i].shmaddr = img[i]->data = static_cast<char*>(shmat(seg[i].shmid, nullptr, 0));
    seg[i].readOnly = False;
    std::fill_n(reinterpret_cast<std::uint32_t*>(img[i]->data), width * height,
                i ? 0x2040C0u : 0xC04020u);
    XShmAttach(dpy, &seg[i]);
  }
  XSync(dpy, False);
  for (int i = 0; i < 2; ++i) shmctl(seg[i].shmid, IPC_RMID, nullptr);
  GC gc = XCreateGC(dpy, w, 0, nullptr);
  auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f) {
    XShmPutImage(dpy, w, gc, img[f & 1], 0, 0, 0, 0, width, height, False);
    XSync(dpy, False);
  }
  double seconds = Us(Clock::now() - t0) / 1e6;
  XFreeGC(dpy, gc);
  for (int i = 0; i < 2; ++i) {
    XShmDetach(dpy, &seg[i]);
    img[i]->data = nullptr;
    XDestroyImage(img[i]);
    shmdt(seg[i].shmaddr);
  }
  XSync(dpy, False);
  return frames / seconds;
}

// The backend's paint path alone, driven by UpdateWindow on the window's own
// thread: the message loop lets a window paint at most once every few milliseconds,
// which would measure that pacing instead.
platform::HDC g_pages[2];
int g_shown = 0;

platform::LRESULT PagePaintProc(platform::HWND hwnd, platform::UINT message,
                                platform::WPARAM wparam, platform::LPARAM lparam) {
  using namespace platform;
  if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, g_pages[g_shown], ps.rcPaint.left, ps.rcPaint.top,
         SRCCOPY);
  EndPaint(hwnd, &ps);
  return 0;
}

// Child: full-window paints per second through the backend at the scale
// VEK_SCALE gives, and bare XShmPutImage of the window's size on the
// screen; prints "ours bare scale", medians of three rounds.
int PaintChild() {
  using namespace platform;
  Observer o(std::getenv("DISPLAY"));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PagePaintProc;
  wc.lpszClassName = "PaintBench";
  RegisterClassExA(&wc);
  const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  const int cap = GetSystemMetrics(SM_CYCAPTION);
  HWND hwnd = CreateWindowExA(0, "PaintBench", "Paint bench", WS_CAPTION, 20, 20, kW + 2 * fx,
                              kH + cap + 2 * fy, nullptr, nullptr, nullptr, nullptr);
  const COLORREF colours[2] = {RGB(192, 64, 32), RGB(32, 64, 192)};
  HBITMAP old[2];
  for (int i = 0; i < 2; ++i) {
    g_pages[i] = CreateCompatibleDC(nullptr);
    old[i] = reinterpret_cast<HBITMAP>(SelectObject(
        g_pages[i], reinterpret_cast<HGDIOBJ>(CreateCompatibleBitmap(nullptr, kW, kH))));
    HBRUSH brush = CreateSolidBrush(colours[i]);
    RECT all{0, 0, kW, kH};
    FillRect(g_pages[i], &all, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
  }
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  ::Window xid = o.find("Paint bench");
  int x, y, width = 0, height = 0;
  o.geometry(xid, &x, &y, &width, &height);
  // Three rounds, ours and the reference in turn, medians kept: the shared
  // machine's load moves both figures a lot.
  const int frames = 600;
  std::vector<double> ours, bare;
  for (int round = 0; round < 3; ++round) {
    auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) {
      g_shown = (f + 1) & 1;
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
    }
    // The last frame has reached the server once its colour reads back.
    AwaitPixel(o, xid, width - 1, height - 1, (frames & 1) ? 0x2040C0u : 0xC04020u);
    ours.push_back(frames / (Us(Clock::now() - t0) / 1e6));
    bare.push_back(BareShmFramesPerSecond(o.dpy(), xid, width, height, frames));
  }
  DestroyWindow(hwnd);
  for (int i = 0; i < 2; ++i) {
    DeleteObject(SelectObject(g_pages[i], reinterpret_cast<HGDIOBJ>(old[i])));
    DeleteDC(g_pages[i]);
  }
  std::printf("%.0f %.0f %d\n", Percentile(ours, 0.5), Percentile(bare, 0.5), width / kW);
  return 0;
}

void FullWindowPaint(benchmark::State& state) {
  // A screen that holds the window at scale 2 (1280 by 960).
  XServer big(false, {"-screen", "0", "2560x1600x24"});
  if (!big.ok()) state.SkipWithError("could not start a large Xvfb");
  double at_scale[3] = {};
  for (auto _ : state) {
    for (const char* scale : {"1", "2"}) {
      Child c({"/proc/self/exe", "--paint-child"},
              {"DISPLAY=" + big.display(), std::string("VEK_SCALE=") + scale});
      std::string line;
      double ours = 0, bare = 0;
      int shown = 0;
      if (c.read_line(line, 60000)) std::sscanf(line.c_str(), "%lf %lf %d", &ours, &bare, &shown);
      c.wait(5000);
      const std::string at = std::string("s") + scale + "_";
      state.counters[at + "frames_per_s"] = ours;
      state.counters[at + "bare_shm_frames_per_s"] = bare;
      state.counters[at + "ratio"] = bare > 0 ? ours / bare : 0;
      // A scale the server's resources or a bad setting overrode.
      if (shown != std::atoi(scale)) state.SkipWithError("the window was not at the scale asked");
      at_scale[std::atoi(scale)] = ours;
    }
  }
  state.counters["s2_over_s1"] = at_scale[1] > 0 ? at_scale[2] / at_scale[1] : 0;
}
BENCHMARK(FullWindowPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

// Child: putpixel for a while with a window of the backend in VEK_BACKEND,
// printing the calls per second.
int PutpixelChild() {
  initwindow(kW, kH, "Putpixel bench", 40, 40);
  vektest::wait_idle(0);
  const auto span = std::chrono::milliseconds(1200);
  long calls = 0;
  unsigned seed = 99;
  auto t0 = Clock::now();
  while (Clock::now() - t0 < span) {
    for (int i = 0; i < 256; ++i) {
      seed = seed * 1103515245u + 12345u;
      putpixel(static_cast<int>((seed >> 8) % kW), static_cast<int>((seed >> 3) % kH),
               static_cast<int>(seed >> 16) & 15);
    }
    calls += 256;
  }
  double rate = calls / (Us(Clock::now() - t0) / 1e6);
  closegraph();
  std::printf("%.0f\n", rate);
  return 0;
}

double ChildRate(const std::string& backend) {
  Child c({"/proc/self/exe", "--putpixel-child"}, {"VEK_BACKEND=" + backend});
  std::string line;
  if (!c.read_line(line, 20000)) return 0;
  c.wait(5000);
  return std::atof(line.c_str());
}

void PutpixelShown(benchmark::State& state) {
  std::vector<double> shown, headless;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      shown.push_back(ChildRate("x11"));
      headless.push_back(ChildRate("headless"));
    }
  }
  const double s = Percentile(shown, 0.5), h = Percentile(headless, 0.5);
  state.counters["x11_calls_per_s"] = s;
  state.counters["headless_calls_per_s"] = h;
  state.counters["ratio"] = h > 0 ? s / h : 0;
}
BENCHMARK(PutpixelShown)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--putpixel-child") == 0) return PutpixelChild();
  if (argc >= 2 && std::strcmp(argv[1], "--paint-child") == 0) return PaintChild();
  UseServerForProcess(false);
  if (!ProcessServer().ok()) {
    std::fprintf(stderr, "bench_x11: could not start Xvfb\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
