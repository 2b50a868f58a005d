// Device-independent bitmaps: placeholder bodies while the routines are built.
#include "graphics/winvek.h"

HANDLE CreateDIB(std::uint32_t, std::uint32_t, std::uint16_t) {
  return nullptr;
}
char* FindDIBBits(char*) {
  return nullptr;
}
int DIBWidth(char*) {
  return 0;
}
int DIBHeight(char*) {
  return 0;
}
std::uint16_t PaletteSize(char*) {
  return 0;
}
std::uint32_t DIBNumColors(char*) {
  return 0;
}
HPALETTE CreateDIBPalette(HANDLE) {
  return nullptr;
}
HBITMAP DIBToBitmap(HANDLE, HPALETTE) {
  return nullptr;
}
HANDLE BitmapToDIB(HBITMAP, HPALETTE) {
  return nullptr;
}
int PalEntriesOnDevice(HDC) {
  return 0;
}
HPALETTE GetSystemPalette() {
  return nullptr;
}
HANDLE AllocRoomForDIB(BITMAPINFOHEADER, HBITMAP) {
  return nullptr;
}
HANDLE ChangeDIBFormat(HANDLE, std::uint16_t, std::uint32_t) {
  return nullptr;
}
HANDLE ChangeBitmapFormat(HBITMAP, std::uint16_t, std::uint32_t, HPALETTE) {
  return nullptr;
}
int DeleteObject(HBITMAP) {
  return 0;
}
int DeleteObject(HPALETTE) {
  return 0;
}
int GetObjectA(HBITMAP, int, void*) {
  return 0;
}
int GetObjectA(HPALETTE, int, void*) {
  return 0;
}
