// The browser test of the dialogs' program, built for the desktop and for a
// page: a picture chosen in the open dialog is drawn and a cancelled one
// draws nothing; the page is saved through the save dialog and by name,
// printed, and a save into a missing folder shows the error box. It ends
// after a key, so that the window menu can be used before.
#include <graphics.h>

int main() {
  initwindow(200, 150, "dialogs");
  setbkcolor(BLUE);
  cleardevice();
  readimagefile(nullptr, 10, 10, 109, 89);
  readimagefile(nullptr, 100, 50, 199, 149);
  setcolor(YELLOW);
  circle(150, 75, 40);
  writeimagefile();
  writeimagefile("named.bmp", 0, 0, 99, 74);
  printimage("Printed by the test", 2.5, 1.0, 0.5, 0, 0, 199, 149);
  writeimagefile("/missing/folder/picture.bmp");
  getch();
  closegraph();
  return 0;
}
