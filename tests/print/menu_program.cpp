// menu_program.cpp: a program for the window-menu tests: opens a 640 by 480
// window titled "Menu page", draws a frame and a red block, and waits for a
// key, as a user's program would while its window menu is used.
#include "graphics/winvek.h"

int main() {
  initwindow(640, 480, "Menu page", 0, 0, false, false);
  setcolor(WHITE);
  rectangle(0, 0, 639, 479);
  setfillstyle(SOLID_FILL, RED);
  bar(100, 100, 200, 150);
  getch();
  closegraph();
  return 0;
}
