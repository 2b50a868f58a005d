// Small programs of the library's users that close windows in the middle of
// things, run as child processes by lifetime_test.cpp (one case per run,
// named by the first argument):
//   close-drawing MODE [self]  a window with the close flag, drawing for ever
//                              with MODE (text, pixel, line, bar, image,
//                              mixed); "self" sends the close request itself,
//                              otherwise it comes from outside (a script,
//                              the window manager); prints "ready" first
//   handler-closegraph         a mouse handler closes the window while the
//                              program waits in getch
//   closegraph-while-drawing   one thread draws, the main thread closes
//   draw-while-opening         one thread writes text while the main thread
//                              opens 20 more windows and closes them all
//   query-while-opening        one thread asks getmaxx while the main thread
//                              opens 300 windows
//   record WAY                 draws a red bar with refreshing off and ends
//                              by WAY: closegraph, return, exit, closebox,
//                              signal (prints "ready" and waits for one)
//   position                   windows placed near the integer limits
//   stress MS                  threads drawing, one opening and closing
//                              windows, close requests and clicks, for MS
//                              milliseconds; then a close request ends it
// Depends on the public interface and the testing interface only.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "graphics/winvek.h"
#include "graphics/winvek_testing.h"

namespace {

void Ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

// One step of drawing in the given way; i varies what is drawn.
void DrawStep(const std::string& mode, int i, std::vector<char>& block) {
  const int x = i % 180, y = (i * 7) % 130;
  if (mode == "text" || (mode == "mixed" && i % 5 == 0)) {
    outtextxy(x, y, "closing?");
  } else if (mode == "pixel" || (mode == "mixed" && i % 5 == 1)) {
    putpixel(x, y, i % 16);
  } else if (mode == "line" || (mode == "mixed" && i % 5 == 2)) {
    setcolor(i % 15 + 1);
    line(0, y, 199, 149 - y);
  } else if (mode == "bar" || (mode == "mixed" && i % 5 == 3)) {
    setfillstyle(SOLID_FILL, i % 16);
    bar(x, y, x + 20, y + 15);
  } else {
    if (block.empty()) block.resize(imagesize(0, 0, 19, 19));
    getimage(0, 0, 19, 19, block.data());
    putimage(x, y, block.data(), XOR_PUT);
  }
}

int CloseDrawing(const std::string& mode, bool self) {
  const int n = initwindow(200, 150, "Lifetime close", 40, 40, false, true);
  std::vector<char> block;
  for (int i = 0; i < 50; ++i) DrawStep(mode, i, block);
  vektest::wait_idle(n);
  Ready();
  if (self) {
    std::thread([n] {
      delay(30);
      vektest::inject_close(n);
    }).detach();
  }
  for (int i = 0;; ++i) DrawStep(mode, i, block);
}

void CloseOnClick(int, int) {
  closegraph();
}

int HandlerClosegraph() {
  const int n = initwindow(100, 80, "Lifetime handler");
  registermousehandler(WM_LBUTTONDOWN, CloseOnClick);
  std::thread([n] {
    delay(30);
    vektest::inject_mouse(n, WM_LBUTTONDOWN, 10, 10);
  }).detach();
  getch();  // ends as a getch after the close: no current window
  return 3;
}

int ClosegraphWhileDrawing() {
  initwindow(200, 150, "Lifetime drawn");
  std::atomic<bool> started{false};
  std::thread([&started] {
    std::vector<char> block;
    for (int i = 0;; ++i) {
      DrawStep("mixed", i, block);
      started = true;
    }
  }).detach();
  while (!started) delay(1);
  std::srand(static_cast<unsigned>(getpid()));
  delay(std::rand() % 20);
  closegraph();
  // The drawing thread meets the closed window and ends the process (the
  // test's bound turns a hang into a failure).
  for (;;) delay(100);
}

int DrawWhileOpening() {
  initwindow(200, 150, "Lifetime A");
  std::thread([] {
    for (int i = 0;; ++i) {
      outtextxy(i % 150, i % 120, "A");
      outtext("b");
      moveto(i % 100, 5);
      moverel(1, 1);
      textwidth("x");
      getpixel(getx(), gety());
      setwritemode(i % 2);
      setfillstyle(SOLID_FILL, i % 16);
    }
  }).detach();
  for (int i = 0; i < 20; ++i) initwindow(60, 40, "Lifetime more");
  closegraph();
  for (;;) delay(100);  // as above: the text thread ends the process
}

int QueryWhileOpening() {
  initwindow(50, 40, "Lifetime first");
  std::atomic<bool> stop{false};
  std::atomic<long> sum{0};
  std::thread asker([&] {
    while (!stop) sum += getmaxx() + getcurrentwindow();
  });
  for (int i = 0; i < 300; ++i) initwindow(20 + i % 7, 20, "Lifetime many");
  stop = true;
  asker.join();
  return sum > 0 ? 0 : 4;
}

// The recorded picture must be the visual page as it stands at the end:
// with refreshing off nothing of the bar is painted before then.
int Record(const std::string& way) {
  const int n = initwindow(64, 48, "Lifetime record", 0, 0, false, true);
  vektest::wait_idle(n);
  setrefreshingvek(false);
  setfillstyle(SOLID_FILL, RED);
  bar(8, 8, 56, 40);
  if (way == "closegraph") {
    closegraph();
    return 0;
  }
  if (way == "return") return 0;
  if (way == "exit") std::exit(0);
  if (way == "closebox") {
    std::thread([n] { vektest::inject_close(n); }).detach();
    for (;;) delay(10);
  }
  if (way == "signal") {
    Ready();
    for (;;) delay(10);
  }
  return 2;
}

int Position() {
  const int corners[][2] = {{INT_MAX - 50, INT_MAX - 50}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
  for (const auto& c : corners) {
    if (initwindow(100, 100, "t", c[0], c[1]) < 0) return 4;
    putpixel(5, 5, YELLOW);
    if (getpixel(5, 5) != YELLOW) return 5;
  }
  closegraph();
  return 0;
}

void DrawOnClick(int x, int y) {
  putpixel(x, y, WHITE);
}

// Two threads draw on whatever window is current; one opens and closes
// windows (never the first, which stays current when no other is); the
// windows get clicks (whose handler draws) and close requests they ignore.
// At the end a close request to the first window ends the process.
int Stress(int ms) {
  const int base = initwindow(120, 90, "Lifetime base", 0, 0, false, true);
  registermousehandler(WM_LBUTTONDOWN, DrawOnClick);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::atomic<int> newest{base};
  for (int t = 0; t < 2; ++t) {
    std::thread([t] {
      std::vector<char> block;
      for (int i = t;; i += 2) {
        DrawStep("mixed", i, block);
        if (i % 64 == 0) kbhit();
        if (i % 97 == 0) refreshallvek();
      }
    }).detach();
  }
  std::thread poker([&] {
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      const int target = i % 2 == 0 ? base : newest.load();
      vektest::inject_mouse(target, WM_LBUTTONDOWN, i % 100, i % 80);
      if (i % 3 == 0 && target != base) vektest::inject_close(target);
      if (i % 5 == 0) vektest::inject_char(target, 'k');
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    const int n = initwindow(50 + i % 20, 40, "Lifetime other", 0, 0, i % 2 == 1, false);
    registermousehandler(WM_LBUTTONDOWN, DrawOnClick);
    newest = n;
    setfillstyle(SOLID_FILL, i % 16);
    bar(0, 0, 30, 30);
    setcurrentwindow(base);
    closegraph(n);
  }
  poker.join();
  vektest::inject_close(base);
  for (;;) delay(100);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  if (what == "close-drawing")
    return CloseDrawing(arg, argc > 3 && std::strcmp(argv[3], "self") == 0);
  if (what == "handler-closegraph") return HandlerClosegraph();
  if (what == "closegraph-while-drawing") return ClosegraphWhileDrawing();
  if (what == "draw-while-opening") return DrawWhileOpening();
  if (what == "query-while-opening") return QueryWhileOpening();
  if (what == "record") return Record(arg);
  if (what == "position") return Position();
  if (what == "stress") return Stress(arg.empty() ? 1500 : std::atoi(arg.c_str()));
  std::fprintf(stderr, "lifetime_program: unknown case \"%s\"\n", what.c_str());
  return 2;
}
