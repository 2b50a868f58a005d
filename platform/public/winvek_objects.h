// winvek_objects.h: deleting and describing bitmaps and palettes, as
// programs call them (DeleteObject, GetObjectA with a bitmap or a palette).
// Declared once here, defined by the drawing layer (platform/gdi/
// dib_objects.cpp) and exported; winvek.h includes this file. Kept out of
// the drawing layer's own headers, whose DeleteObject and GetObjectA take
// any object. Depends on winvek_handles.h; installed beside winvek.h.
#ifndef WINVEK_OBJECTS_H
#define WINVEK_OBJECTS_H

#ifndef VEK_API
#define VEK_API __attribute__((visibility("default")))
#endif

#include "winvek_handles.h"

// Free a bitmap or palette: 1 when done, 0 for a null or unknown one (or
// one still selected into a device context).
VEK_API int DeleteObject(HBITMAP bitmap);
VEK_API int DeleteObject(HPALETTE palette);
// Fill a BITMAP (32 bytes) for a bitmap, or the number of entries (16 bits)
// for a palette; with a null `out`, give the size they would write. 0 on
// failure.
VEK_API int GetObjectA(HBITMAP bitmap, int size, void* out);
VEK_API int GetObjectA(HPALETTE palette, int size, void* out);

#endif  // WINVEK_OBJECTS_H
