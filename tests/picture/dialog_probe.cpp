// A program for the scripted dialog test: opens a window, reads a picture
// asking for its name (the script's answer step gives it) and ends with 0
// when the picture was drawn upright into 100 x 50 pixels, 1 otherwise.
// Depends on the public header.
#include "graphics/winvek.h"

int main() {
  initwindow(160, 120, "picture probe");
  readimagefile(nullptr, 0, 0, 99, 49);
  const bool drawn = converttorgb(getpixel(0, 0)) == 0x0000FF &&
                     converttorgb(getpixel(99, 49)) == 0xFFFFFF && getpixel(100, 0) == BLACK;
  closegraph();
  return drawn ? 0 : 1;
}
