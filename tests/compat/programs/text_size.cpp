// Standard C++ built with pkg-config: text at character size 20 is twice
// as large as at size 10. Writes "H" at size 20 in white from the top left
// and reports both heights.
#include <graphics.h>
#include <iostream.h>

int main() {
  initwindow(300, 300, "text");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
  int ten = textheight("H");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 20);
  int twenty = textheight("H");
  textsettingstype ts;
  gettextsettings(&ts);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(0, 0, "H");
  cout << "size " << ts.charsize << " heights " << ten << " " << twenty << endl;
  getch();
  closegraph();
  return 0;
}
