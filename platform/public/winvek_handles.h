// winvek_handles.h: the handles of the library's objects as programs hold
// them: pointers to incomplete structs under the library's own prefix, so
// that nothing of the library's inside shows in a program's types or in the
// shared library's symbols. Programs pass them back unchanged. Depends on
// nothing; installed beside winvek.h, which includes it.
#ifndef WINVEK_HANDLES_H
#define WINVEK_HANDLES_H

struct vek_kernel_object;  // threads, events, movable memory blocks, open files
struct vek_window;
struct vek_dc;  // a device context: a window's or a memory bitmap's drawing state
struct vek_bitmap;
struct vek_palette;

typedef struct vek_kernel_object* HANDLE;
typedef HANDLE HGLOBAL;
typedef struct vek_window* HWND;
typedef struct vek_dc* HDC;
typedef struct vek_bitmap* HBITMAP;
typedef struct vek_palette* HPALETTE;

#endif  // WINVEK_HANDLES_H
