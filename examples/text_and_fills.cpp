// A showcase of text and fills: the twelve fill styles, a flood-filled
// shape, pie slices, and the eleven fonts with their justifications.
// Press a key to end.
#include <winvek.h>

int main() {
  initwindow(640, 480, "Text and fills");

  // The fill styles 0 to 11, each in a framed box with its number under it.
  settextstyle(0, HORIZ_DIR, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  for (int style = EMPTY_FILL; style <= CLOSE_DOT_FILL; ++style) {
    const int left = 10 + style * 52;
    setfillstyle(style, 1 + style % 15);
    bar(left, 10, left + 45, 60);
    setcolor(WHITE);
    rectangle(left, 10, left + 45, 60);
    vekout << style;
    outstreamxy(left + 23, 66);
  }

  // A star outline filled up to its border, and two pie slices.
  const int star[] = {90,  100, 108, 150, 160, 150, 118, 180, 134, 230, 90,
                      200, 46,  230, 62,  180, 20,  150, 72,  150, 90,  100};
  setcolor(YELLOW);
  drawpoly(11, star);
  setfillstyle(SOLID_FILL, LIGHTBLUE);
  floodfill(90, 170, YELLOW);
  setfillstyle(SOLID_FILL, LIGHTGREEN);
  pieslice(260, 165, 30, 330, 60);
  setfillstyle(HATCH_FILL, LIGHTMAGENTA);
  pieslice(275, 165, 330, 360, 60);
  pieslice(275, 165, 0, 30, 60);

  // The fonts, each written with its own number, left-justified.
  settextjustify(LEFT_TEXT, TOP_TEXT);
  for (int font = 0; font <= 10; ++font) {
    setcolor(font == 0 ? LIGHTGRAY : 9 + font % 6);
    settextstyle(font, HORIZ_DIR, 1);
    vekout << "Font " << font << ": Quick fox";
    outstreamxy(360, 100 + font * 23);
  }

  // One point, three justifications: left, centre and right of x = 320.
  setcolor(WHITE);
  settextstyle(4, HORIZ_DIR, 2);
  const char* names[] = {"left", "centre", "right"};
  for (int h = LEFT_TEXT; h <= RIGHT_TEXT; ++h) {
    settextjustify(h, TOP_TEXT);
    outtextxy(320, 370 + h * 30, names[h]);
  }
  line(320, 360, 320, 460);  // after the text, whose cells are opaque

  getch();
  closegraph();
  return 0;
}
