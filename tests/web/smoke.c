/* The browser smoke test's program, built for the desktop and for a page:
   shapes in several pens and fills, then a key, a special key (its two-step
   code) and a click each leave a mark before closegraph ends the run. */
#include <graphics.h>

int main(void) {
  int star[] = {160, 20, 190, 100, 120, 50, 200, 50, 130, 100};
  int key, special, x = 0, y = 0;

  initwindow(320, 240, "smoke");
  setbkcolor(BLUE);
  cleardevice();
  setcolor(YELLOW);
  rectangle(10, 10, 310, 230);
  setlinestyle(DASHED_LINE, 0, 3);
  line(20, 220, 300, 140);
  setlinestyle(SOLID_LINE, 0, 1);
  setfillstyle(HATCH_FILL, LIGHTGREEN);
  fillellipse(80, 150, 50, 30);
  setfillstyle(SOLID_FILL, RED);
  fillpoly(5, star);
  setcolor(WHITE);
  arc(240, 60, 30, 300, 40);
  circle(240, 160, 25);
  setfillstyle(XHATCH_FILL, MAGENTA);
  floodfill(240, 160, WHITE);

  key = getch();
  special = getch();
  if (special == 0) special = 1000 + getch();
  setfillstyle(SOLID_FILL, key == 'g' ? GREEN : DARKGRAY);
  bar(20, 20, 60, 40);
  setfillstyle(SOLID_FILL, special == 1077 ? CYAN : DARKGRAY);
  bar(70, 20, 110, 40);

  while (!ismouseclick(WM_LBUTTONDOWN)) delay(10);
  getmouseclick(WM_LBUTTONDOWN, &x, &y);
  setfillstyle(SOLID_FILL, WHITE);
  bar(x - 5, y - 5, x + 6, y + 6);
  closegraph();
  return 0;
}
