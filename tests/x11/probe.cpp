// A small program of the library's users, run by the X11 tests in a process
// of its own where the test needs the process to end (or the server to die):
//   probe close 0|1   opens "Probe close" with that close flag, prints
//                     "ready", then echoes keys as "key N" until 'q'
//   probe nowindow    draws with no window open (the error box, then exit)
//   probe show        opens "Probe show" filled red, prints "ready", waits
//                     for a key
//   probe draw N      opens N windows "Probe draw" without the close flag,
//                     prints "ready", draws in them until SIGUSR1 (the test
//                     kills the server meanwhile), then prints "survived 1"
//                     when every page still works, and closes them
//   probe wait N      opens N windows "Probe wait" with the close flag,
//                     prints "ready" and waits in getch (the test kills the
//                     server: the close request ends the program)
//   probe many        opens windows until one is refused, prints "opened N",
//                     draws in the first and prints "drawn 1" when that
//                     works, closes them all
//   probe threads T N [close]
//                     T threads open N windows "Probe threads" each at
//                     once (with close, each closes every fourth of its
//                     own again at once); prints
//                     "opened K refused R" and then "drawn 1" when every
//                     window still open takes a pixel and gives it back,
//                     and closes them all
//   probe scale       opens "Probe scale" (24 by 16 at 30, 40) with the
//                     pattern ScalePattern, prints "ready W H M S": its size,
//                     getmaxwidth(), and 1 when the screen read back through
//                     the testing interface is the page; then echoes left
//                     presses as "down X Y" and the wheel as "wheel X Y"
//                     until 'q'
// Depends on the public interface only.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"
#include "tests/x11/scale_pattern.h"

namespace {

int Close(bool flag) {
  initwindow(200, 100, "Probe close", 40, 40, false, flag);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    int key = getch();
    std::printf("key %d\n", key);
    std::fflush(stdout);
    if (key == 'q') break;
  }
  closegraph();
  return 0;
}

int NoWindow() {
  getmaxx();  // never returns: the error box, then the end of the process
  std::printf("returned\n");
  return 3;
}

int Show() {
  initwindow(120, 90, "Probe show", 30, 30);
  setfillstyle(SOLID_FILL, COLOR(255, 0, 0));
  bar(0, 0, 120, 90);
  std::printf("ready\n");
  std::fflush(stdout);
  getch();
  closegraph();
  return 0;
}

volatile std::sig_atomic_t g_stop = 0;

void DrawIn(int window, int i) {
  setcurrentwindow(window);
  setcolor(i % 15 + 1);
  line(0, i % 240, 319, 239 - i % 240);
  putpixel(i % 320, (i * 7) % 240, YELLOW);
}

int Draw(int count) {
  std::signal(SIGUSR1, [](int) { g_stop = 1; });
  std::vector<int> windows;
  for (int k = 0; k < count; ++k)
    windows.push_back(initwindow(320, 240, "Probe draw", 20 * k, 20 * k, false, false));
  for (int n : windows) DrawIn(n, 0);
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 1; !g_stop; ++i) DrawIn(windows[i % count], i);
  bool ok = true;
  for (int n : windows) {
    setcurrentwindow(n);
    putpixel(5, 5, COLOR(12, 34, n));
    ok = ok && getpixel(5, 5) == COLOR(12, 34, n);
  }
  std::printf("survived %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  closegraph(WINDOW_ALL);
  return 0;
}

int Wait(int count) {
  for (int k = 0; k < count; ++k) initwindow(160, 120, "Probe wait", 20 * k, 20 * k, false, true);
  std::printf("ready\n");
  std::fflush(stdout);
  int key = getch();
  std::printf("key %d\n", key);
  return 3;
}

int Many() {
  std::vector<int> windows;
  for (;;) {
    int n = initwindow(40, 30, "Probe many", 10, 10);
    if (n < 0 || windows.size() == 1000) break;
    windows.push_back(n);
  }
  std::printf("opened %zu\n", windows.size());
  std::fflush(stdout);
  if (windows.empty()) return 1;
  // The windows already open go on working.
  setcurrentwindow(windows[0]);
  putpixel(3, 3, COLOR(1, 2, 3));
  std::printf("drawn %d\n", getpixel(3, 3) == COLOR(1, 2, 3) ? 1 : 0);
  std::fflush(stdout);
  closegraph(WINDOW_ALL);
  return 0;
}

int Threads(int threads, int each, bool close_some) {
  std::mutex lock;
  std::vector<int> windows;
  std::atomic<int> opened{0}, refused{0};
  std::vector<std::thread> openers;
  for (int t = 0; t < threads; ++t) {
    openers.emplace_back([&, t] {
      for (int k = 0; k < each; ++k) {
        const int n = initwindow(40, 30, "Probe threads", 10 * t, 10 * k);
        if (n < 0) {
          ++refused;
          continue;
        }
        ++opened;
        if (close_some && k % 4 == 3) {
          // Closed again at once, while the other threads open theirs.
          closegraph(n);
          continue;
        }
        std::lock_guard<std::mutex> hold(lock);
        windows.push_back(n);
      }
    });
  }
  for (std::thread& t : openers) t.join();
  std::printf("opened %d refused %d\n", opened.load(), refused.load());
  std::fflush(stdout);
  bool ok = true;
  for (int n : windows) {
    setcurrentwindow(n);
    putpixel(3, 3, COLOR(1, 2, n % 256));
    ok = ok && getpixel(3, 3) == COLOR(1, 2, n % 256);
  }
  std::printf("drawn %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  closegraph(WINDOW_ALL);
  return 0;
}

void Echo(const char* what, int x, int y) {
  std::printf("%s %d %d\n", what, x, y);
  std::fflush(stdout);
}

int Scale() {
  const int n = initwindow(kScaleW, kScaleH, "Probe scale", 30, 40);
  for (int y = 0; y < kScaleH; ++y) {
    for (int x = 0; x < kScaleW; ++x) {
      const std::uint32_t rgb = ScalePattern(x, y);
      putpixel(x, y, COLOR(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
  }
  vektest::wait_idle(n);
  std::vector<unsigned> shown;
  bool same = vektest::screen_rect(n, 0, 0, kScaleW, kScaleH, shown);
  for (int i = 0; same && i < kScaleW * kScaleH; ++i) {
    // getpixel marks a colour outside the palette in its top byte.
    const unsigned c = static_cast<unsigned>(getpixel(i % kScaleW, i / kScaleW)) & 0xFFFFFF;
    same = shown[static_cast<std::size_t>(i)] == c;
  }
  std::printf("ready %d %d %d %d\n", getmaxx() + 1, getmaxy() + 1, getmaxwidth(), same ? 1 : 0);
  std::fflush(stdout);
  registermousehandler(WM_LBUTTONDOWN, [](int x, int y) { Echo("down", x, y); });
  registermousehandler(WM_MOUSEWHEEL, [](int x, int y) { Echo("wheel", x, y); });
  while (getch() != 'q') {
  }
  closegraph();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2][0] == '1');
  if (argc >= 2 && std::strcmp(argv[1], "nowindow") == 0) return NoWindow();
  if (argc >= 2 && std::strcmp(argv[1], "show") == 0) return Show();
  if (argc >= 3 && std::strcmp(argv[1], "draw") == 0) return Draw(std::atoi(argv[2]));
  if (argc >= 3 && std::strcmp(argv[1], "wait") == 0) return Wait(std::atoi(argv[2]));
  if (argc >= 2 && std::strcmp(argv[1], "many") == 0) return Many();
  if (argc >= 4 && std::strcmp(argv[1], "threads") == 0) {
    return Threads(std::atoi(argv[2]), std::atoi(argv[3]),
                   argc >= 5 && std::strcmp(argv[4], "close") == 0);
  }
  if (argc >= 2 && std::strcmp(argv[1], "scale") == 0) return Scale();
  std::fprintf(stderr,
               "usage: probe close 0|1 | nowindow | show | draw N | wait N | many | "
               "threads T N [close] | "
               "scale\n");
  return 2;
}
