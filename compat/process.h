/* process.h: exit and the other process functions under their old header
 * name.
 * Depends on <stdlib.h>. */
#ifndef VEK_COMPAT_PROCESS_H
#define VEK_COMPAT_PROCESS_H
#include <stdlib.h>
#endif
