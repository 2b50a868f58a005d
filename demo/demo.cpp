// The animation demo: a window that waits for a key (the full animation
// comes with the drawing and text work).
#include "graphics/winvek.h"

int main() {
  initwindow(640, 480, "Quorvel", 0, 0, false, true);
  getch();
  closegraph(WINDOW_ALL);
  return 0;
}
