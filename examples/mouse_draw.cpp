// Drawing with the mouse: hold the left button and move to draw, click the
// right button to clear. Keys 1 to 9 choose a colour; Escape or q ends.
#include "graphics/winvek.h"

int main() {
  initwindow(480, 360, "Mouse drawing");
  int color = WHITE;
  bool drawing = false;
  int x, y;
  for (;;) {
    if (kbhit()) {
      const int key = getch();
      if (key == 0) {
        getch();  // a special key sends 0 and a second code: skip both
      } else if (key == 27 || key == 'q') {
        break;
      } else if (key >= '1' && key <= '9') {
        color = key - '0';
      }
    }
    setcolor(color);
    // Each kind of mouse event has a queue of its own; take them in the
    // order a stroke makes them: press, moves (mousex and mousey follow the
    // pointer), release.
    if (ismouseclick(WM_LBUTTONDOWN)) {
      getmouseclick(WM_LBUTTONDOWN, x, y);
      drawing = true;
      moveto(x, y);
      putpixel(x, y, color);
    }
    if (drawing && (mousex() != getx() || mousey() != gety())) lineto(mousex(), mousey());
    if (ismouseclick(WM_LBUTTONUP)) {
      getmouseclick(WM_LBUTTONUP, x, y);
      if (drawing) lineto(x, y);
      drawing = false;
    }
    if (ismouseclick(WM_RBUTTONDOWN)) {
      clearmouseclick(WM_RBUTTONDOWN);
      cleardevice();
    }
    delay(10);
  }
  closegraph();
  return 0;
}
