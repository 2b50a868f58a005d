// A program that ends while its windows are still open and busy: by
// returning from main, or by exit() from a thread of its own. Either way the
// process must end with the program's status (3), without crash or hang.
#include <cstdlib>
#include <cstring>
#include <thread>

#include "graphics/winvek.h"
#include "graphics/winvek_internal.h"
#include "graphics/winvek_testing.h"

using namespace platform;

namespace {

// Keeps a window painting: a refresh per pixel drawn.
void Scribble(int count) {
  for (int i = 0; i < count; ++i) {
    vek::WithPages([&](vek::WindowData&, vek::PageLock& lock) {
      SetPixelV(lock.dc(), i % 100, (i / 100) % 80, RGB(255, i & 0xFF, 0));
    });
    refreshvek(i % 100, (i / 100) % 80, i % 100 + 1, (i / 100) % 80 + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_exit = argc > 1 && std::strcmp(argv[1], "exit") == 0;
  initwindow(100, 80, "first", 0, 0, false, true);
  Scribble(500);
  const int second = initwindow(100, 80, "second", 0, 0, true, false);
  vektest::inject_char(second, 'q');
  Scribble(2000);
  if (by_exit) {
    std::thread([] { std::exit(3); }).detach();
    for (;;) Scribble(100);
  }
  return 3;
}
