// A ball bouncing in a box, drawn with double buffering: every frame is
// drawn on the hidden page and swapbuffers shows it whole, so the screen
// never shows a cleared page. Any key ends it.
#include <winvek.h>

int main() {
  initwindow(400, 300, "Bouncing ball", 0, 0, true);  // true: double buffering
  const int r = 15;
  int x = 60, y = 80, dx = 5, dy = 3;
  while (!kbhit()) {
    cleardevice();  // the hidden page only
    setcolor(WHITE);
    rectangle(0, 0, getmaxx(), getmaxy());
    setcolor(LIGHTRED);
    setfillstyle(SOLID_FILL, LIGHTRED);
    fillellipse(x, y, r, r);
    swapbuffers();  // show what was drawn; draw the next frame on the other page

    if (x + dx - r < 1 || x + dx + r > getmaxx() - 1) dx = -dx;
    if (y + dy - r < 1 || y + dy + r > getmaxy() - 1) dy = -dy;
    x += dx;
    y += dy;
    delay(20);
  }
  getch();
  closegraph();
  return 0;
}
