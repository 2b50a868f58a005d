// The smallest program a user builds against the installed library.
#include <winvek.h>

int main() {
  initwindow(100, 80, "hello");
  setcolor(YELLOW);
  circle(50, 40, 30);
  const bool drawn = getpixel(80, 40) == YELLOW;
  closegraph();
  return drawn ? 0 : 1;
}
