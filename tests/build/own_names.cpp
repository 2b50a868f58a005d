// A program that defines functions of its own under names the library uses
// inside (CreateNewPen, WndProc, RefreshWindow, set_font), with the very
// signatures the library's routines of those names once had. Linked against
// the shared or the static library, it must build, never have its functions
// called by the library, and draw as any program does.
// Depends on the public headers only.
#include <winvek.h>
#include <winvek_testing.h>

#include <cstdint>
#include <cstdio>

namespace platform {
struct RECT;
}
struct WindowData;

int own_calls = 0;

void CreateNewPen() {
  ++own_calls;
}
void set_font() {
  ++own_calls;
}
void set_font(WindowData*) {
  ++own_calls;
}
void RefreshWindow(const platform::RECT*) {
  ++own_calls;
}
std::intptr_t WndProc(HWND, std::uint32_t, std::uintptr_t, std::intptr_t) {
  ++own_calls;
  return 0;
}

int main() {
  const int window = initwindow(80, 60, "own names");
  setcolor(RED);
  line(0, 10, 79, 10);
  setfillstyle(SOLID_FILL, BLUE);
  bar(10, 20, 30, 40);
  setcolor(YELLOW);
  outtextxy(40, 30, "A");
  if (!vektest::wait_idle(window)) {
    std::puts("the window never became idle");
    return 1;
  }
  const unsigned line_rgb = vektest::screen_pixel(window, 40, 10);
  const unsigned bar_rgb = vektest::screen_pixel(window, 20, 30);
  const unsigned red = static_cast<unsigned>(converttorgb(RED));
  const unsigned blue = static_cast<unsigned>(converttorgb(BLUE));
  closegraph();
  std::printf("line %06x (red %06x), bar %06x (blue %06x), own functions called %d times\n",
              line_rgb, red, bar_rgb, blue, own_calls);
  return line_rgb == red && bar_rgb == blue && red != blue && own_calls == 0 ? 0 : 1;
}
