// Drawing with the mouse: hold the left button and move to draw, click the
// right button to clear. Keys 1 to 9 choose a colour; Escape or q ends.
// The mouse handlers run on the window's own thread, one event at a time in
// the order they happen, so a stroke follows the pointer exactly.
#include <winvek.h>

namespace {

bool drawing = false;  // touched by the handlers only, on the window's thread

void press(int x, int y) {
  drawing = true;
  moveto(x, y);
  lineto(x, y);  // a click alone leaves a dot
}

void drag(int x, int y) {
  if (drawing) lineto(x, y);
}

void release(int x, int y) {
  drag(x, y);
  drawing = false;
}

void clear(int, int) {
  cleardevice();
}

}  // namespace

int main() {
  initwindow(480, 360, "Mouse drawing");
  registermousehandler(WM_LBUTTONDOWN, press);
  registermousehandler(WM_MOUSEMOVE, drag);
  registermousehandler(WM_LBUTTONUP, release);
  registermousehandler(WM_RBUTTONDOWN, clear);
  for (;;) {
    const int key = getch();
    if (key == 0) {
      getch();  // a special key sends 0 and a second code: skip both
    } else if (key == 27 || key == 'q') {
      break;
    } else if (key >= '1' && key <= '9') {
      setcolor(key - '0');
    }
  }
  closegraph();
  return 0;
}
