/* Lines of text in five faces at three sizes, drawn by the browser build and
   the desktop build, to measure how far their glyphs differ. Prints each
   line's box (x0,y0,x1,y1: its cell and the gap below) on stdout and ends by itself. */
#include <graphics.h>
#include <stdio.h>

int main(void) {
  static const int fonts[] = {0, 1, 4, 5, 8};
  static const int sizes[] = {1, 2, 4};
  const char* text = "Quick brown fox 0123";
  int f, s, y = 2;

  initwindow(640, 470, "text");
  setcolor(WHITE);
  for (f = 0; f < 5; ++f) {
    for (s = 0; s < 3; ++s) {
      settextstyle(fonts[f], HORIZ_DIR, sizes[s]);
      outtextxy(4, y, (char*)text);
      printf("%d,%d,%d,%d\n", 0, y, 640, y + textheight((char*)text) + 2);
      y += textheight((char*)text) + 2;
    }
  }
  closegraph();
  return 0;
}
