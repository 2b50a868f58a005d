/* The browser's C library's rand() and srand(), linked into the desktop
   build of a program whose pictures depend on the generator (the demo), so
   that both builds of the same run draw the same places. */
#include <stdint.h>
#include <stdlib.h>

static uint64_t seed;

void srand(unsigned s) {
  seed = s - 1;
}

int rand(void) {
  seed = 6364136223846793005ULL * seed + 1;
  return (int)(seed >> 33);
}
