// dib_pending.h: the three bitmap-file routines saving needs, until the
// bitmap-file module provides them: a 24-bit DIB of a bitmap, the file
// written from it, and its release. Depends on the platform layer.
#pragma once

#include "platform/types.h"

platform::HGLOBAL BitmapToDIB(platform::HBITMAP bitmap, platform::HPALETTE palette);
int SaveDIB(platform::HGLOBAL dib, const char* fileName);
int DestroyDIB(platform::HGLOBAL dib);
