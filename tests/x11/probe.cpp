// A small program of the library's users, run by the X11 tests in a process
// of its own where the test needs the process to end (or the server to die):
//   probe close 0|1   opens "Probe close" with that close flag, prints
//                     "ready", then echoes keys as "key N" until 'q'
//   probe nowindow    draws with no window open (the error box, then exit)
//   probe show        opens "Probe show" filled red, prints "ready", waits
//                     for a key
//   probe draw        opens "Probe draw", prints "ready", draws for 1.5 s
//                     (the test kills the server meanwhile), checks a pixel
//                     and prints "survived 1" when the pages still work
// Depends on the public interface only.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "graphics/winvek.h"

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

int Draw() {
  initwindow(320, 240, "Probe draw", 60, 60);
  std::printf("ready\n");
  std::fflush(stdout);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int i = 0;
  while (std::chrono::steady_clock::now() < end) {
    setcolor(i % 15 + 1);
    line(0, i % 240, 319, 239 - i % 240);
    putpixel(i % 320, (i * 7) % 240, YELLOW);
    ++i;
  }
  putpixel(5, 5, COLOR(12, 34, 56));
  bool ok = getpixel(5, 5) == COLOR(12, 34, 56);
  std::printf("survived %d\n", ok ? 1 : 0);
  std::fflush(stdout);
  closegraph();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2][0] == '1');
  if (argc >= 2 && std::strcmp(argv[1], "nowindow") == 0) return NoWindow();
  if (argc >= 2 && std::strcmp(argv[1], "show") == 0) return Show();
  if (argc >= 2 && std::strcmp(argv[1], "draw") == 0) return Draw();
  std::fprintf(stderr, "usage: probe close 0|1 | nowindow | show | draw\n");
  return 2;
}
