// Finding a window's record, the no-current-window error, the drawing lock,
// the refresh policy after drawing, and the page operations.
// Depends on winvek_internal.h and the platform layer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics/winvek_internal.h"
#include "platform/user/inspect.h"

using namespace platform;

namespace {

// Resolves a window handle, or the current window when the handle is null, to the record kept in
// the window's user data, and guards that record's page DCs with its mutex. Drawing goes to the
// active page while the window shows the visual one, so a refresh invalidates the window only when
// the two are the same page. Rectangles arrive in logical coordinates and are converted under the
// lock before they reach InvalidateRect.
constexpr DWORD kLockWait = 5000;

WindowData* RecordOf(HWND hwnd) {
  return hwnd != nullptr ? reinterpret_cast<WindowData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))
                         : VEK__GetWindowDataPtr();
}

// Device coordinates of a rectangle in the active page's logical ones.
RECT ToDevice(WindowData* data, const RECT& rect) {
  // The viewport origin shifts the result: with the origin at (100, 50), logical (10, 20) becomes
  // device (110, 70). The lock keeps setviewport from moving that origin during the conversion.
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  VEK__LockPages(data);
  LPtoDP(data->pageDC[data->activePage], corners, 2);
  VEK__UnlockPages(data);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void RepaintIfShown(const WindowData* data, const RECT* rect) {
  if (data->visualPage == data->activePage) InvalidateRect(data->hwnd, rect, FALSE);
}

}  // namespace

// ---- Records ----------------------------------------------------------------------

WindowData* VEK__GetWindowDataPtr(HWND hwnd) {
  ParkIfExiting();
  if (hwnd != nullptr) {
    return reinterpret_cast<WindowData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  // Copied once, so the range check and the table index use the same value.
  const int n = VEK__CurrentWindow;
  if (n < 0 || n >= VEK__WindowCount) VEK__NoCurrentWindow();
  HWND h = VEK__WindowTable[n];
  if (h == nullptr) VEK__NoCurrentWindow();
  return reinterpret_cast<WindowData*>(GetWindowLongPtrA(h, GWLP_USERDATA));
}

// Does not return: callers go on to use the index or handle they checked without a test of their
// own.
void VEK__NoCurrentWindow() {
  showerrorbox("Drawing operation was attempted when there was no current window.");
  std::exit(0);
}

// ---- The drawing lock -----------------------------------------------------------------

// The pages are never used by two threads at once: after 5000 ms the wait
// goes on without limit, and says once that it does.
void VEK__LockPages(WindowData* data) {
  ParkIfExiting();
  if (WaitForSingleObject(data->dcMutex, kLockWait) == WAIT_OBJECT_0) return;
  std::fprintf(stderr,
               "vek: the drawing lock of window \"%s\" has been held for %u ms; still waiting\n",
               data->title.c_str(), static_cast<unsigned>(kLockWait));
  WaitForSingleObject(data->dcMutex, INFINITE);
}

void VEK__UnlockPages(WindowData* data) {
  ReleaseMutex(data->dcMutex);
}

// Returns with the lock held, so each non-null result needs a VEK__ReleaseWinvekDC with the same
// handle. On null nothing was locked.
HDC VEK__GetWinvekDC(HWND hwnd) {
  WindowData* data = RecordOf(hwnd);
  if (data == nullptr) return nullptr;
  VEK__LockPages(data);
  return data->pageDC[data->activePage];
}

// Looks the record up again: after a get with a null handle, the current window must still be the
// same one here.
void VEK__ReleaseWinvekDC(HWND hwnd) {
  WindowData* data = RecordOf(hwnd);
  if (data != nullptr) VEK__UnlockPages(data);
}

// ---- Refreshing ------------------------------------------------------------------------

void RefreshWindow(const RECT* rect) {
  WindowData* data = VEK__GetWindowDataPtr();
  // A null rectangle repaints the whole window even when refreshing is off; the flag holds back
  // only partial repaints.
  if (rect == nullptr) {
    RepaintIfShown(data, nullptr);
    return;
  }
  const RECT device = ToDevice(data, *rect);
  if (!data->refreshing) return;
  RepaintIfShown(data, &device);
}

void refreshvek(int x1, int y1, int x2, int y2) {
  WindowData* data = VEK__GetWindowDataPtr();
  // Corners may come in any order: (50, 40, 10, 20) gives left 10, top 20, right 50, bottom 40.
  const RECT rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  const RECT device = ToDevice(data, rect);
  RepaintIfShown(data, &device);
}

void refreshallvek() {
  RepaintIfShown(VEK__GetWindowDataPtr(), nullptr);
}

bool getrefreshingvek() {
  return VEK__GetWindowDataPtr()->refreshing;
}

void setrefreshingvek(bool value) {
  VEK__GetWindowDataPtr()->refreshing = value;
}

// ---- Pages ---------------------------------------------------------------------------------

int getactivepage() {
  return VEK__GetWindowDataPtr()->activePage;
}

void setactivepage(int page) {
  WindowData* data = VEK__GetWindowDataPtr();
  // Other page numbers are ignored, which keeps the index into pageDC valid.
  if (page >= 0 && page <= 3) data->activePage = page;
}

int getvisualpage() {
  return VEK__GetWindowDataPtr()->visualPage;
}

void setvisualpage(int page) {
  WindowData* data = VEK__GetWindowDataPtr();
  if (page < 0 || page > 3) return;
  data->visualPage = page;
  InvalidateRect(data->hwnd, nullptr, FALSE);
}

void swapbuffers() {
  WindowData* data = VEK__GetWindowDataPtr();
  // Any active page but 0 takes the else branch: active 2 with visual 3 becomes active 0 with
  // visual 1.
  if (data->activePage == 0) {
    data->activePage = 1;
    data->visualPage = 0;
  } else {
    data->activePage = 0;
    data->visualPage = 1;
  }
  InvalidateRect(data->hwnd, nullptr, FALSE);
}
