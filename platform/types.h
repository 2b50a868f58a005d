// Basic types and handle types of the platform layer.
// Depends on the standard library and the public handles
// (platform/public/winvek_handles.h). Every handle is a pointer to an object
// of ours; the names are those the library modules are written in.
#pragma once

#include <cstdint>

#include "platform/public/winvek_handles.h"

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;
// An RGB value: red in bits 0..7, green in 8..15, blue in 16..23.
using COLORREF = std::uint32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
// Half-open: right and bottom are one past the last column and row.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// The objects behind the handles programs hold are the global structs of
// winvek_handles.h; the layer's code knows them by these names.
using KernelObject = ::vek_kernel_object;
using Window = ::vek_window;
using DeviceContext = ::vek_dc;
using Bitmap = ::vek_bitmap;
using Palette = ::vek_palette;

// Kernel objects (threads, events, mutexes, memory blocks).
using HANDLE = KernelObject*;
using HGLOBAL = HANDLE;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Window objects.
using HWND = Window*;
struct Menu;
using HMENU = Menu*;
struct Cursor;
using HCURSOR = Cursor*;
using HICON = Cursor*;
using HINSTANCE = void*;

// Drawing objects.
using HDC = DeviceContext*;
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HBITMAP = Bitmap*;
struct Pen;
using HPEN = Pen*;
struct Brush;
using HBRUSH = Brush*;
struct Font;
using HFONT = Font*;
struct Region;
using HRGN = Region*;
using HPALETTE = Palette*;

}  // namespace platform
