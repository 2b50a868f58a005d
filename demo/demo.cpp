// The animation demo: a yellow face, captioned and framed, hops to random
// places every 300 ms by exclusive-or image puts until a key is pressed.
// Uses only the public interface of the library (graphics/winvek.h).
#include <cstdio>
#include <cstdlib>

#include <winvek.h>

namespace {

void DrawFace() {
  setcolor(YELLOW);
  circle(50, 100, 25);
  setfillstyle(SOLID_FILL, YELLOW);
  floodfill(50, 100, YELLOW);

  setcolor(BLACK);
  setfillstyle(SOLID_FILL, BLACK);
  fillellipse(44, 85, 2, 6);
  fillellipse(56, 85, 2, 6);
  // Three arcs one pixel apart in height make a mouth three pixels thick.
  ellipse(50, 100, 205, 335, 20, 9);
  ellipse(50, 100, 205, 335, 20, 10);
  ellipse(50, 100, 205, 335, 20, 11);
}

}  // namespace

int main() {
  int x = 25, y = 75;
  initwindow(640, 480, "Quorvel", 0, 0, false, true);

  DrawFace();
  const unsigned size = imagesize(25, 75, 75, 125);
  void* buffer = std::malloc(size);
  if (!buffer) {
    std::fprintf(stderr, "vekdemo: not enough memory for the face's image (%u bytes)\n", size);
    closegraph(WINDOW_ALL);
    return 1;
  }

  setcolor(WHITE);
  settextstyle(3, HORIZ_DIR, 2);
  outtextxy(180, 451, "Quorvel Animation");
  setcolor(BLUE);
  rectangle(0, 0, 639, 449);

  // The generator is never seeded: every run visits the same places. The
  // face's block stays within columns 1..638 and rows 1..430, inside the
  // frame and above the caption.
  while (!kbhit()) {
    const int nx = std::rand() % 588 + 1;
    const int ny = std::rand() % 380 + 1;
    getimage(x, y, x + 50, y + 50, buffer);
    putimage(x, y, buffer, XOR_PUT);    // the block over itself: black, face gone
    putimage(nx, ny, buffer, XOR_PUT);  // erase first, so an overlap shows it whole
    delay(300);
    x = nx;
    y = ny;
  }

  getch();
  closegraph(WINDOW_ALL);
  std::free(buffer);
  return 0;
}
