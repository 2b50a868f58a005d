/* mem.h: memset, memcpy and the other memory functions under their old
 * header name.
 * Depends on <string.h>. */
#ifndef VEK_COMPAT_MEM_H
#define VEK_COMPAT_MEM_H
#include <string.h>
#endif
