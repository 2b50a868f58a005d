// winvek_internal.h: the hub of the graphics layer: the per-window record,
// the registry of windows, the lookup of the current window with its
// no-current-window error, the drawing lock with the frame of a drawing
// operation, and the palette. Every graphics module depends on it (and on
// window_state.cpp behind it); it depends on no other graphics module.
// Not installed; everything here lives in namespace vek.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/winvek.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "platform/user/user.h"

namespace vek {

constexpr int kMouseKinds = 14;

struct MousePoint {
  std::int16_t x;
  std::int16_t y;
};
using MouseHandler = void (*)(int x, int y);

// One window's whole state. Built by initwindow, shared by the registry (while
// the window is open), the window thread (while it runs) and every call in
// progress on it; freed when the last of them lets go. Every field starts
// here at the value a window has before graphdefaults (defaults.cpp) gives
// it its drawing state.
struct WindowData {
  WindowData() = default;
  WindowData(const WindowData&) = delete;
  WindowData& operator=(const WindowData&) = delete;
  ~WindowData();  // closes the events and the drawing lock

  // Set by initwindow before the window thread starts; never changed.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t initLeft = 0;
  std::int32_t initTop = 0;
  std::string title;
  bool doubleBuffer = false;
  bool closeFlag = false;

  std::deque<signed char> keyQueue;  // under keyLock
  // A getch is blocked on the empty queue (counted for scripts that wait
  // for the program; cleared by whoever ends that state first).
  bool keyAwaited = false;  // under keyLock
  std::int32_t arcX = 0, arcY = 0, arcXStart = 0, arcYStart = 0, arcXEnd = 0, arcYEnd = 0;
  std::int32_t fillStyle = 0;
  std::int32_t fillColor = 0;
  std::uint8_t fillPattern[8] = {};
  std::int32_t lineStyle = 0;
  std::uint32_t linePattern = 0;
  std::int32_t lineThickness = 0;
  std::int32_t textFont = 0;
  std::int32_t textDirection = 0;
  std::int32_t textCharSize = 0;
  std::int32_t textHorizJustify = 0;
  std::int32_t textVertJustify = 0;
  std::int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
  std::int32_t viewClip = 0;
  platform::HWND hwnd = nullptr;
  platform::HDC pageDC[4] = {};
  platform::HBITMAP oldPageBitmap[4] = {};
  // Written by the program's thread without the lock and read by the window
  // thread while painting: atomic, so that the read is never torn or raced.
  std::atomic<std::int32_t> visualPage{0};
  std::atomic<std::int32_t> activePage{0};
  std::int32_t drawColor = 0;
  std::int32_t bkColor = 0;
  platform::HANDLE keyEvent = nullptr;
  platform::HANDLE readyEvent = nullptr;
  std::int32_t errorCode = 0;
  std::int32_t aspectX = 0, aspectY = 0;
  std::int32_t userMultX = 0, userDivX = 0, userMultY = 0, userDivY = 0;
  std::int32_t textAlignMode = 0;
  std::int16_t mouseX = 0, mouseY = 0;             // under mouseLock
  // The buttons held as of the same message (bit 0 left, 1 right, 2
  // middle), so that a reader gets a position and buttons that went together.
  std::uint8_t mouseButtons = 0;                   // under mouseLock
  std::deque<MousePoint> mouseQueue[kMouseKinds];  // under mouseLock
  bool mouseQueueAll[kMouseKinds] = {};            // under mouseLock
  MouseHandler mouseHandler[kMouseKinds] = {};     // under mouseLock
  std::atomic<bool> refreshing{false};
  platform::HANDLE dcMutex = nullptr;
  // Under the drawing lock: the bounding box (device pixels, inside the
  // page) of what has been invalidated since the last paint copied the
  // visual page. That paint is still to come, and it copies under the lock,
  // so a box inside this one needs no invalidation of its own: drawing in a
  // tight loop then takes the message queue's lock once per paint instead of
  // once per call. The paint empties it.
  platform::RECT pendingRefresh{0, 0, 0, 0};

  // The key queue has one producer (the window thread) and one consumer
  // (the program's thread); the mouse queues, flags and handlers are read by
  // the program's thread through the mouse functions.
  std::mutex keyLock;
  std::mutex mouseLock;
  // Set under the drawing lock when the window's pages are released: from
  // then on nothing draws on them and nothing uses `hwnd`, whose window goes
  // when its thread ends.
  std::atomic<bool> closed{false};
};

// ---- Registry ----------------------------------------------------------------
// Window numbers, records and the current window, process-wide and safe to
// use from any thread. Numbers count from 0 and are never given out twice.

// Enters an open window: returns its number, which becomes the current one.
int RegisterWindow(std::shared_ptr<WindowData> record);
// Takes window `number` out (null when it is not open); when it was the
// current window there is no current window afterwards.
std::shared_ptr<WindowData> UnregisterWindow(int number);
int WindowCount();
int CurrentWindowNumber();
// Makes an open window current; any other number is ignored.
void SetCurrentWindow(int number);
// The record or the window of an open window; null otherwise.
std::shared_ptr<WindowData> WindowRecord(int number);
platform::HWND WindowHandle(int number);
// The window class is registered once per process, whatever comes of it:
// the first caller runs `first` (and gets its result); every other caller
// gets true, after waiting until that first run is done.
bool OnFirstClassRegistration(const std::function<bool()>& first);
// Under which instance the window class is registered and windows are made.
extern platform::HINSTANCE VEK__hInstance;

// ---- Lookup -----------------------------------------------------------------------
// With a window: the record in the window's user-data slot (null before the
// window thread has attached it and after the window's destroy). Without:
// the current window's record, raising the no-current-window error when
// there is none. The record stays valid until the calling thread looks the
// current window up again: a public entry point does so once per call.
WindowData* VEK__GetWindowDataPtr(platform::HWND hwnd = nullptr);
// The library's error box: the text given, or the text of the last error.
void ShowErrorBox(const char* message);
// Shows the no-current-window message and ends the process with status 0.
[[noreturn]] void NoCurrentWindow();

// ---- Palette ----------------------------------------------------------------------
// Sixteen RGB values, process-wide, filled by graphdefaults.
extern std::atomic<platform::COLORREF> VEK__Colors[16];

// The RGB value a colour value stands for: 0 to 15 (taken as unsigned) index
// the palette, anything else is an RGB value in its low 24 bits.
inline platform::COLORREF VEK__ToRGB(int color) {
  const unsigned value = static_cast<unsigned>(color);
  return value < 16 ? VEK__Colors[value].load(std::memory_order_relaxed) : (value & 0xFFFFFFu);
}

// The lowest palette index holding exactly `rgb`, or `rgb` with the marker
// 0x03000000 so that no RGB value reads back as an index.
int VEK__PaletteMatch(platform::COLORREF rgb);

// Coordinate arithmetic wraps around as the platform's 32-bit integers do:
// absurd figures reach the surfaces as they are, never as undefined sums.
constexpr int VEK__Add(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
constexpr int VEK__Sub(int a, int b) {
  return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

// ---- The drawing lock and the frame of a drawing operation ---------------------------

// Holds a window's drawing lock for one scope. Waits 5000 ms, then says once
// on stderr that it still waits, and waits on: the pages are never used by
// two threads at once. Re-entrant, as the platform's mutex is.
// Taking and letting go are inline: a pixel-by-pixel program pays the frame
// on every pixel.
class PageLock {
 public:
  explicit PageLock(WindowData& w) : w_(w) {
    if (platform::WaitForSingleObject(w.dcMutex, kFirstWait) != platform::WAIT_OBJECT_0) {
      wait_on();
    }
  }
  ~PageLock() { platform::ReleaseMutex(w_.dcMutex); }
  PageLock(const PageLock&) = delete;
  PageLock& operator=(const PageLock&) = delete;

  // False once the window's pages are released: nothing may be drawn then.
  bool open() const { return !w_.closed.load(std::memory_order_relaxed); }
  // The active page.
  platform::HDC dc() const { return w_.pageDC[w_.activePage.load(std::memory_order_relaxed)]; }
  // A half-open box of viewport coordinates in device coordinates, by the
  // active page's own viewport origin.
  platform::RECT device_box(const platform::RECT& box) const {
    platform::POINT o{0, 0};
    platform::GetViewportOrgEx(dc(), &o);
    return platform::RECT{VEK__Add(box.left, o.x), VEK__Add(box.top, o.y),
                          VEK__Add(box.right, o.x), VEK__Add(box.bottom, o.y)};
  }

  // The refresh policy, in one place. A rectangle refresh (half-open box in
  // viewport coordinates) repaints only when refreshing is on; a whole-window
  // refresh repaints whatever refreshing says. Both only when the active
  // page is the one shown. Made under the lock, which keeps the window alive.
  // A box inside what the coming paint copies anyway is done here, without
  // a call: the usual case of a program drawing in a loop.
  void refresh_box(const platform::RECT& box) const {
    if (!w_.refreshing.load(std::memory_order_relaxed)) return;
    const platform::RECT device = device_box(box);
    if (pending_covers(device)) return;
    refresh_device_box(device);
  }
  void refresh_device_box(const platform::RECT& device) const;
  void refresh_whole() const;
  // Repaints a box when the active page is shown, whatever refreshing says
  // (refreshvek).
  void show_box(const platform::RECT& box) const;
  // Repaints the whole window, whichever page is active (page switches).
  void repaint_whole() const;

 private:
  // Invalidates a box of device pixels (null: the whole window) unless the
  // paint still to come covers it already.
  void invalidate(const platform::RECT* device) const;
  bool pending_covers(const platform::RECT& device) const {
    const platform::RECT& p = w_.pendingRefresh;
    return device.left >= p.left && device.top >= p.top && device.right <= p.right &&
           device.bottom <= p.bottom && p.left < p.right && p.top < p.bottom;
  }
  // Waits on after the first wait has run out, saying so once on stderr.
  void wait_on() const;

  static constexpr platform::DWORD kFirstWait = 5000;
  WindowData& w_;
};

// The rectangle refresh, or the whole-window refresh with null, for code that drew
// under a lock it has already let go of.
void RefreshWindow(WindowData& w, const platform::RECT* rect);

// Takes a closed window that is still registered out of the registry, so
// that the next lookup does not find it again.
void UnregisterClosed(WindowData& w);

// The frame of a public operation on the pages: looks the current window up
// once, takes its drawing lock and runs op(window, lock). A window closed by
// another thread in between is found closed under the lock; the operation
// then starts again as if called after the close.
template <typename Op>
decltype(auto) WithPages(Op&& op) {
  for (;;) {
    WindowData& w = *VEK__GetWindowDataPtr();
    PageLock lock(w);
    if (lock.open()) return op(w, lock);
    UnregisterClosed(w);
  }
}

// Drawing with a rectangle refresh: op draws on lock.dc() and returns the
// half-open box it changed, in viewport coordinates.
template <typename Op>
void DrawBox(Op&& op) {
  WithPages([&](WindowData& w, PageLock& lock) { lock.refresh_box(op(w, lock)); });
}
// Drawing with a whole-window refresh.
template <typename Op>
void DrawWhole(Op&& op) {
  WithPages([&](WindowData& w, PageLock& lock) {
    op(w, lock);
    lock.refresh_whole();
  });
}

// ---- Routines of the window modules, named here for their users ----------------------
// (windows.cpp) initwindow without its public entry, for the legacy entry.
int OpenWindow(int width, int height, const char* title, int left, int top, bool dbflag,
               bool closeflag);
// (windows.cpp) The window class "VEKLibrary" on its own, and the start-up
// routine of a shared build (only its first call in a process acts).
bool registerWindowClass();
platform::BOOL unregisterWindowClass();
bool DllMain_KPL(platform::HINSTANCE instance, unsigned long reason, void* reserved);
// (window_thread.cpp) The window thread's routine and the window procedure.
platform::DWORD VEK__ThreadInitWindow(void* record);
platform::LRESULT WndProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wparam,
                          platform::LPARAM lparam);
// (system_menu.cpp) System-menu commands 1 to 4 (print 2", 4.5", 7" wide;
// save), on the window thread.
void VEK__SystemCommand(WindowData& data, int command);

}  // namespace vek
