/* Standard C built with pkg-config: the palette calls change the entries
 * behind the colour numbers for what is drawn next. Bars left to right:
 * entry 1 after setrgbpalette, entry 2 after setpalette(EGA_WHITE), entry
 * 1 again after setallpalette(getdefaultpalette()). */
#include <graphics.h>
#include <stdio.h>

static void bar_in(int n, int color) {
  setfillstyle(SOLID_FILL, color);
  bar(10 + 40 * n, 10, 40 + 40 * n, 40);
}

int main(void) {
  struct palettetype pal;
  initwindow(200, 50, "palette");
  setrgbpalette(1, 200, 100, 50);
  bar_in(0, 1);
  setpalette(2, EGA_WHITE);
  bar_in(1, 2);
  getpalette(&pal);
  printf("size %d entry2 %d entry1 %d\n", pal.size, pal.colors[2], pal.colors[1]);
  setallpalette(getdefaultpalette());
  bar_in(2, 1);
  getpalette(&pal);
  printf("entry2 %d of %d\n", pal.colors[2], getpalettesize());
  fflush(stdout);
  getch();
  closegraph();
  return 0;
}
