// Window services: window classes, windows with a user-data slot, per-thread
// message queues and the message loop, invalidation and painting, system
// menus, message boxes, system metrics, cursors.
// Depends on platform/types.h, platform/gdi/gdi.h (paint device contexts).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/types.h"

#ifndef VEK_MOUSE_MESSAGES_DEFINED
#define VEK_MOUSE_MESSAGES_DEFINED
constexpr unsigned int WM_MOUSEMOVE = 0x0200;
constexpr unsigned int WM_LBUTTONDOWN = 0x0201;
constexpr unsigned int WM_LBUTTONUP = 0x0202;
constexpr unsigned int WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned int WM_RBUTTONDOWN = 0x0204;
constexpr unsigned int WM_RBUTTONUP = 0x0205;
constexpr unsigned int WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned int WM_MBUTTONDOWN = 0x0207;
constexpr unsigned int WM_MBUTTONUP = 0x0208;
constexpr unsigned int WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned int WM_MOUSEWHEEL = 0x020A;
constexpr unsigned int WM_XBUTTONDOWN = 0x020B;
constexpr unsigned int WM_XBUTTONUP = 0x020C;
constexpr unsigned int WM_XBUTTONDBLCLK = 0x020D;
#endif

namespace platform {

// ---- Message numbers ------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEFIRST = 0x0200;
// The mouse message numbers are shared with the public header, which names
// them at global scope for the mouse functions; both refer to one entity.
using ::WM_MOUSEMOVE;
using ::WM_LBUTTONDOWN;
using ::WM_LBUTTONUP;
using ::WM_LBUTTONDBLCLK;
using ::WM_RBUTTONDOWN;
using ::WM_RBUTTONUP;
using ::WM_RBUTTONDBLCLK;
using ::WM_MBUTTONDOWN;
using ::WM_MBUTTONUP;
using ::WM_MBUTTONDBLCLK;
using ::WM_MOUSEWHEEL;
using ::WM_XBUTTONDOWN;
using ::WM_XBUTTONUP;
using ::WM_XBUTTONDBLCLK;
constexpr UINT WM_MOUSELAST = 0x020D;
constexpr UINT WM_USER = 0x0400;

// Hit-test codes.
constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2;
// System commands of the platform's own (ours are 1 to 4).
constexpr WPARAM SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060;

// Key-down wParam for mouse messages (MK_*).
constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8,
                 MK_MBUTTON = 0x10, MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;

// Virtual keys the library and the backends use.
constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
                 VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
                 VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                 VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                 VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
                 VK_APPS = 0x5D, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73,
                 VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78,
                 VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90;

constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  // Ours: the Windows-1252 character a key-down carries, or -1. The backend
  // fills it; TranslateMessage turns it into a WM_CHAR.
  int character = -1;
};

// ---- Classes and windows --------------------------------------------------
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(const char* class_name, HINSTANCE instance);

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_EX_LEFT = 0;

// Creates the window hidden on the calling thread, which then owns it and
// must run its message loop. Returns null with the last error set when the
// class is unknown or the window system refuses.
HWND CreateWindowExA(DWORD ex_style, const char* class_name, const char* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
constexpr int GWLP_USERDATA = -21;
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);  // paints at once when the update region is not empty
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // outer rectangle, screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);
HDC GetDC(HWND hwnd);  // null: the screen
int ReleaseDC(HWND hwnd, HDC dc);

// ---- System menu -----------------------------------------------------------
constexpr UINT MF_STRING = 0x0000, MF_SEPARATOR = 0x0800;
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text);

// ---- Messages ---------------------------------------------------------------
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);  // 0 on WM_QUIT
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1;
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Runs the window procedure on the window's thread and returns its result;
// from another thread, waits until that thread has handled the message.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int code);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Painting --------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
// Unions `rect` (client coordinates; null: all) into the update region. A
// WM_PAINT is produced when the thread's queue is empty and the region is
// not, so a burst of invalidations costs one paint. Any thread may call it.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- Message boxes, metrics, cursors ------------------------------------------
constexpr UINT MB_OK = 0x0, MB_ICONERROR = 0x10;
constexpr int IDOK = 1;
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17;
int GetSystemMetrics(int index);

extern const char* const IDC_ARROW;
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace platform
