/* bios.h: bioskey, the keyboard service of old programs, answered from the
 * current window's keys: bioskey(0) waits for a key and returns its scan
 * code in the high byte and its character in the low byte; bioskey(1)
 * returns the waiting key (0 when none) without taking it; bioskey(2) the
 * shift state (1 right Shift, 2 left Shift, 4 Ctrl, 8 Alt, 16 Scroll Lock,
 * 32 Num Lock, 64 Caps Lock, 128 Insert).
 * Depends on vek_compat.h. */
#ifndef VEK_COMPAT_BIOS_H
#define VEK_COMPAT_BIOS_H

#include "vek_compat.h"

VEK_C_BEGIN
int bioskey(int command) VEK_C_AS(bioskey);
VEK_C_END

#endif /* VEK_COMPAT_BIOS_H */
