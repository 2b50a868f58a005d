// Bitmap files: placeholder bodies while the routines are built.
#include "graphics/winvek.h"

int SaveDIB(HANDLE dib, const char*) {
  return dib == nullptr ? 20 : 4;
}
HANDLE ReadDIBFile(HANDLE) {
  return nullptr;
}
HANDLE LoadDIB(const char*) {
  return nullptr;
}
int DestroyDIB(HANDLE dib) {
  GlobalFree(dib);
  return 0;
}
