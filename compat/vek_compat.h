/* vek_compat.h: what every header of the compatibility folder shares: which
 * form of the interface a translation unit gets, and the few names that
 * several of the old headers declare (colours, getch, kbhit, delay).
 * Depends on winvek.h from C++11 on, on nothing from C and C++98. */
#ifndef VEK_COMPAT_H
#define VEK_COMPAT_H

/* From C++11 on a program gets the library's own C++ interface (winvek.h)
 * plus the old extras; C and C++98 get entry points with C linkage, named
 * vek_c_<name> in the library so that no common word such as `line` or
 * `itoa` is taken from the program's own symbols. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define VEK_COMPAT_CXX 1
#include <winvek.h>
#else
#define VEK_COMPAT_CXX 0
#endif

#ifdef __cplusplus
#define VEK_C_BEGIN extern "C" {
#define VEK_C_END }
#define VEK_C_DEFAULT(value) = value
#else
#define VEK_C_BEGIN
#define VEK_C_END
#define VEK_C_DEFAULT(value)
#endif

/* Ends the declaration of an entry point with C linkage: its symbol in the
 * library is vek_c_<name>. */
#define VEK_C_AS(name) __asm__("vek_c_" #name) __attribute__((visibility("default")))

#if !VEK_COMPAT_CXX

#ifndef VEK_COMPAT_COLORS_DEFINED
#define VEK_COMPAT_COLORS_DEFINED
enum VekColor {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
#endif

VEK_C_BEGIN
int getch(void) VEK_C_AS(getch);
int kbhit(void) VEK_C_AS(kbhit);
void delay(int milliseconds) VEK_C_AS(delay);
VEK_C_END

#endif /* !VEK_COMPAT_CXX */

#endif /* VEK_COMPAT_H */
