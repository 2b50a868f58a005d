/* dos.h: the DOS services old programs call: delay, sleep, sound and
 * nosound, and int86 for the mouse service (interrupt 0x33) and the
 * keyboard service (interrupt 0x16), answered from the current window.
 * sound plays a square wave of its frequency through the desktop's sound
 * server until nosound; without one it is silent.
 * Depends on vek_compat.h. */
#ifndef VEK_COMPAT_DOS_H
#define VEK_COMPAT_DOS_H

#include "vek_compat.h"

/* The registers of a service call. The byte registers overlay the low and
 * high halves of ax, bx, cx and dx. */
struct WORDREGS {
  unsigned short ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
  unsigned char al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
  struct WORDREGS x;
  struct BYTEREGS h;
};
struct SREGS {
  unsigned short es, cs, ss, ds;
};

VEK_C_BEGIN
/* Mouse (0x33): ax 0 reset (ax 0xFFFF, bx buttons), 1 show, 2 hide, 3 state
 * (bx buttons: 1 left, 2 right, 4 middle; cx, dx position), 4 set position
 * (cx, dx), 5 and 6 presses and releases of button bx since the last call
 * (bx count, cx, dx where the last one was), 7 and 8 ranges (accepted).
 * Keyboard (0x16): ah 0 or 0x10 read a key (al character, ah scan code),
 * 1 or 0x11 key waiting (zero flag clear and ax the key when there is one),
 * 2 or 0x12 shift state in al. Returns ax; other services return with the
 * carry flag set and the registers unchanged. */
int int86(int number, union REGS* in, union REGS* out) VEK_C_AS(int86);
int int86x(int number, union REGS* in, union REGS* out, struct SREGS* segments) VEK_C_AS(int86x);
void sound(unsigned frequency) VEK_C_AS(sound);
void nosound(void) VEK_C_AS(nosound);
/* The C library's own. */
unsigned int sleep(unsigned int seconds);
VEK_C_END

#endif /* VEK_COMPAT_DOS_H */
