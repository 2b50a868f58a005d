// winvek_internal.h: the per-window record and the routines shared between
// the library's modules (prefix VEK__). Not installed.
// Depends on winvek.h and the platform layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/winvek.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "platform/user/user.h"

constexpr int VEK_MOUSE_KINDS = 14;

struct MousePoint {
  std::int16_t x;
  std::int16_t y;
};
using MouseHandler = void (*)(int x, int y);

// One window's whole state. Built by initwindow, owned by the window thread
// from the moment the window exists, freed by it after its loop has ended.
struct WindowData {
  WindowData();

  std::int32_t width;
  std::int32_t height;
  std::int32_t initLeft;
  std::int32_t initTop;
  std::string title;
  std::deque<signed char> keyQueue;
  std::int32_t arcX, arcY, arcXStart, arcYStart, arcXEnd, arcYEnd;
  std::int32_t fillStyle;
  std::int32_t fillColor;
  std::uint8_t fillPattern[8];
  std::int32_t lineStyle;
  std::uint32_t linePattern;
  std::int32_t lineThickness;
  std::int32_t textFont;
  std::int32_t textDirection;
  std::int32_t textCharSize;
  std::int32_t textHorizJustify;
  std::int32_t textVertJustify;
  std::int32_t viewLeft, viewTop, viewRight, viewBottom;
  std::int32_t viewClip;
  platform::HWND hwnd;
  platform::HDC pageDC[4];
  platform::HBITMAP oldPageBitmap[4];
  // Written by the program's thread without the lock and read by the window
  // thread while painting: atomic, so that the read is never torn or raced.
  std::atomic<std::int32_t> visualPage;
  std::atomic<std::int32_t> activePage;
  bool doubleBuffer;
  bool closeFlag;
  std::int32_t drawColor;
  std::int32_t bkColor;
  platform::HANDLE keyEvent;
  platform::HANDLE readyEvent;
  std::int32_t errorCode;
  std::int32_t aspectX, aspectY;
  std::int32_t userMultX, userDivX, userMultY, userDivY;
  std::int32_t textAlignMode;
  std::int16_t mouseX, mouseY;
  std::deque<MousePoint> mouseQueue[VEK_MOUSE_KINDS];
  bool mouseQueueAll[VEK_MOUSE_KINDS];
  MouseHandler mouseHandler[VEK_MOUSE_KINDS];
  bool refreshing;
  platform::HANDLE dcMutex;

  // Ours: the key queue has one producer (the window thread) and one
  // consumer (the program's thread); the mouse queues, flags and handlers
  // are read by the program's thread through the mouse functions.
  std::mutex keyLock;
  std::mutex mouseLock;
};

// ---- Registry (program's thread only) ---------------------------------------
// A reference to storage that is never destroyed: a program thread still
// drawing while another thread runs exit() must not meet a freed table.
extern std::vector<platform::HWND>& VEK__WindowTable;
extern std::int32_t VEK__WindowCount;
extern std::int32_t VEK__CurrentWindow;
extern platform::HINSTANCE VEK__hInstance;
// The palette: sixteen RGB values, filled by graphdefaults.
extern platform::COLORREF VEK__Colors[16];

// Window numbers to handles for other threads (the testing interface): the
// registry belongs to the program's thread, so initwindow and closegraph
// publish each change here too. Null for a closed or unknown number.
void VEK__PublishWindow(int number, platform::HWND hwnd);
platform::HWND VEK__WindowHandle(int number);

// Record of a window, or of the current window when hwnd is null (raising
// the no-current-window error when there is none).
WindowData* VEK__GetWindowDataPtr(platform::HWND hwnd = nullptr);
// Shows the no-current-window message and ends the process with status 0.
[[noreturn]] void VEK__NoCurrentWindow();

// ---- Drawing lock and refresh -------------------------------------------------
// Takes the drawing lock (5000 ms waits, then keeps waiting and says so once)
// and returns the active page's device context.
platform::HDC VEK__GetWinvekDC(platform::HWND hwnd = nullptr);
void VEK__ReleaseWinvekDC(platform::HWND hwnd = nullptr);
// Takes a record's drawing lock directly, waiting as the program's thread does.
void VEK__LockPages(WindowData* data);
void VEK__UnlockPages(WindowData* data);
// Rectangle refresh (half-open, viewport coordinates) or, with null, the
// whole window.
void RefreshWindow(const platform::RECT* rect);

// ---- Window thread --------------------------------------------------------------
platform::DWORD VEK__ThreadInitWindow(void* record);
platform::LRESULT WndProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                          platform::LPARAM lparam);
void cls_OnChar(platform::HWND hwnd, char ch, int repeat);
bool registerWindowClass();
platform::BOOL unregisterWindowClass();
bool DllMain_KPL(platform::HINSTANCE instance, unsigned long reason, void* reserved);

// System-menu commands 1 to 4 (print 2", 4.5", 7" wide; save), on the
// window thread.
void VEK__SystemCommand(WindowData* data, int command);

// ---- Drawing state (misc, drawing) ---------------------------------------------------
void CreateNewPen();
struct DashList {
  std::int32_t count;
  std::int32_t lengths[16];
};
DashList CreateUserStyle();
void CenterToBox(int x, int y, int xradius, int yradius, int* left, int* top, int* right,
                 int* bottom);
void ArcEndPoints(int x, int y, int xradius, int yradius, int start, int end, int* xstart,
                  int* ystart, int* xend, int* yend);

// ---- Text ---------------------------------------------------------------------------
void set_font();
