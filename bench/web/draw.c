/* A drawing benchmark for the browser build beside the desktop's: the same
   program draws the same shapes on both, times itself and prints the time
   (bench/web/run builds and runs it both ways and prints the ratio). */
#include <graphics.h>
#include <stdio.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(void) {
  const int rounds = 400;
  int i;
  double start, ms;
  initwindow(640, 480, "draw");
  start = now_ms();
  for (i = 0; i < rounds; ++i) {
    int x = (i * 37) % 560 + 40, y = (i * 53) % 400 + 40;
    setcolor(i % 15 + 1);
    setfillstyle(i % 12, (i + 3) % 15 + 1);
    fillellipse(x, y, 40, 30);
    bar(x - 30, y - 30, x + 10, y + 10);
    line(0, y, 639, 479 - y);
    circle(x, y, 35);
    setlinestyle(SOLID_LINE, 0, 3);
    rectangle(x - 20, y - 20, x + 20, y + 20);
    setlinestyle(SOLID_LINE, 0, 1);
  }
  ms = now_ms() - start;
  printf("draw: %d rounds in %.1f ms\n", rounds, ms);
  fflush(stdout);
  closegraph();
  return 0;
}
