/* windows.h: the few Win32 names that old programs of this interface use:
 * GetAsyncKeyState and GetKeyState with VK_ codes (answered from the keys
 * and mouse buttons held down in the program's windows), GetSystemMetrics
 * with SM_CXSCREEN and SM_CYSCREEN, GetCursorPos (screen coordinates) and
 * Sleep. Nothing else of the platform's header is here; graphics.h brings
 * these names in too.
 * Depends on vek_compat.h (and so on winvek.h from C++11 on, which names
 * the handle types). */
#ifndef VEK_COMPAT_WINDOWS_H
#define VEK_COMPAT_WINDOWS_H

#include "vek_compat.h"

/* Virtual keys: letters and digits are their upper-case characters. */
enum VekVirtualKey {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
  VK_XBUTTON1 = 0x05, VK_XBUTTON2 = 0x06, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C,
  VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
  VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD1 = 0x61, VK_NUMPAD2 = 0x62, VK_NUMPAD3 = 0x63,
  VK_NUMPAD4 = 0x64, VK_NUMPAD5 = 0x65, VK_NUMPAD6 = 0x66, VK_NUMPAD7 = 0x67, VK_NUMPAD8 = 0x68,
  VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73,
  VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
  VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5
};

enum VekSystemMetric { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

#ifndef VEK_COMPAT_POINT_DEFINED
#define VEK_COMPAT_POINT_DEFINED
typedef struct tagPOINT {
  long x;
  long y;
} POINT;
#endif

VEK_C_BEGIN
/* 0x8000 while the key is down; the low bit when it went down since the
 * previous call for the same key. */
short GetAsyncKeyState(int key) VEK_C_AS(GetAsyncKeyState);
/* 0x8000 while the key is down; the low bit toggles with each press (Caps
 * Lock and the like). */
short GetKeyState(int key) VEK_C_AS(GetKeyState);
int GetSystemMetrics(int index) VEK_C_AS(GetSystemMetrics);
/* The pointer's last position over the current window, in screen
 * coordinates; 0 when there is no window. */
int GetCursorPos(POINT* point) VEK_C_AS(GetCursorPos);
void Sleep(unsigned long milliseconds) VEK_C_AS(Sleep);
VEK_C_END

#endif /* VEK_COMPAT_WINDOWS_H */
