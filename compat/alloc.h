/* alloc.h: the memory functions under their old header name.
 * Depends on <stdlib.h>. */
#ifndef VEK_COMPAT_ALLOC_H
#define VEK_COMPAT_ALLOC_H
#include <stdlib.h>
#endif
