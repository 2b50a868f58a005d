/* Preloaded into a program under test: malloc fails, as when memory runs
   out, for every request of the size given in VEK_FAIL_MALLOC_SIZE. */
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);

static size_t fail_size;

__attribute__((constructor)) static void read_size(void) {
  const char* text = getenv("VEK_FAIL_MALLOC_SIZE");
  if (text != NULL) fail_size = strtoul(text, NULL, 10);
}

void* malloc(size_t size) {
  if (fail_size != 0 && size == fail_size) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}
