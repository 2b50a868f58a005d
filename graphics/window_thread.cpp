// The window thread and the window procedure: creating a window with its
// four pages and drawing lock, the message loop, painting the visual page,
// close requests and the release of the pages when the window is destroyed.
// Depends on the hub, the window side of input (input_internal.h), the
// system-menu commands and the platform layer.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphics/input_internal.h"
#include "graphics/winvek_internal.h"

using namespace platform;

namespace vek {
namespace {

constexpr const char* kClassName = "VEKLibrary";
constexpr DWORD kCaptionStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kCaptionlessStyle = WS_POPUP | WS_DLGFRAME;

void AppendSystemMenu(HWND hwnd) {
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 4, "Save image as...");
  AppendMenuA(menu, MF_STRING, 1, "Print 2\" wide...");
  AppendMenuA(menu, MF_STRING, 2, "Print 4.5\" wide...");
  AppendMenuA(menu, MF_STRING, 3, "Print 7\" wide...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

// Puts the page's original bitmap back and deletes the page, its pen, brush
// and bitmap.
void ReleasePage(WindowData& w, int i) {
  HDC page = w.pageDC[i];
  if (page == nullptr) return;
  DeleteObject(SelectObject(page, GetStockObject(WHITE_PEN)));
  DeleteObject(SelectObject(page, GetStockObject(WHITE_BRUSH)));
  if (w.oldPageBitmap[i] != nullptr) {
    DeleteObject(SelectObject(page, reinterpret_cast<HGDIOBJ>(w.oldPageBitmap[i])));
  }
  DeleteDC(page);
  w.pageDC[i] = nullptr;
  w.oldPageBitmap[i] = nullptr;
}

// Four pages of the client size. A window of no pixels keeps the device
// contexts' own bitmaps. False (with every page released again) when memory
// runs out: the window is then not made at all.
bool CreatePages(WindowData& w, HDC pattern) {
  const bool has_pixels = w.width > 0 && w.height > 0;
  for (int i = 0; i < 4; ++i) {
    w.pageDC[i] = CreateCompatibleDC(pattern);
    if (w.pageDC[i] == nullptr) break;
    HBITMAP bitmap = CreateCompatibleBitmap(pattern, w.width, w.height);
    if (bitmap == nullptr && has_pixels) {
      DeleteDC(w.pageDC[i]);
      w.pageDC[i] = nullptr;
      break;
    }
    w.oldPageBitmap[i] =
        reinterpret_cast<HBITMAP>(SelectObject(w.pageDC[i], reinterpret_cast<HGDIOBJ>(bitmap)));
  }
  if (w.pageDC[3] != nullptr) return true;
  for (int i = 0; i < 4; ++i) ReleasePage(w, i);
  return false;
}

void Paint(HWND hwnd, WindowData& w) {
  PageLock lock(w);
  PAINTSTRUCT ps{};
  HDC screen = BeginPaint(hwnd, &ps);
  // The update region is taken: what is drawn from now on needs a new one.
  w.pendingRefresh = RECT{0, 0, 0, 0};
  if (lock.open()) {
    HDC page = w.pageDC[w.visualPage.load()];
    // The page may carry a viewport origin; the copy takes the page pixels
    // under the update rectangle all the same.
    POINT from{ps.rcPaint.left, ps.rcPaint.top};
    DPtoLP(page, &from, 1);
    BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, page, from.x, from.y, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

void Destroy(HWND hwnd, WindowData& w) {
  {
    PageLock lock(w);
    // The window's last picture is its visual page as it stands now, also
    // what was drawn since the last paint: shown once more before the pages
    // go (a recording keeps it).
    InvalidateRect(hwnd, nullptr, FALSE);
    Paint(hwnd, w);
    for (int i = 0; i < 4; ++i) ReleasePage(w, i);
    w.closed = true;
  }
  // Messages still queued behind the destroy find no record.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  // A getch waiting on this window wakes and finds it closed. The events
  // themselves stay with the record, which outlives every call that can
  // still reach it.
  SetEvent(w.keyEvent);
  PostQuitMessage(0);
}

// Deliberately more than the platform did (it did not look): without its
// pages a window cannot work, so it is not made and the opener hears why.
void RefusePages(HWND hwnd, const WindowData& w) {
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  char text[160];
  std::snprintf(text, sizeof text, "Not enough memory for the pages of a %d by %d window.", w.width,
                w.height);
  ShowErrorBox(text);
}

}  // namespace

DWORD VEK__ThreadInitWindow(void* record) {
  // The opener's reference for this thread, kept until the loop has ended.
  std::shared_ptr<WindowData> keep;
  {
    std::unique_ptr<std::shared_ptr<WindowData>> given(
        static_cast<std::shared_ptr<WindowData>*>(record));
    keep = std::move(*given);
  }
  WindowData& w = *keep;
  const int caption = w.title.empty() ? 0 : GetSystemMetrics(SM_CYCAPTION);
  const int frame_x = GetSystemMetrics(SM_CXDLGFRAME);
  const int frame_y = GetSystemMetrics(SM_CYDLGFRAME);
  HWND hwnd = CreateWindowExA(WS_EX_LEFT, kClassName, w.title.c_str(),
                              w.title.empty() ? kCaptionlessStyle : kCaptionStyle, w.initLeft,
                              w.initTop, w.width + 2 * frame_x, w.height + caption + 2 * frame_y,
                              nullptr, nullptr, VEK__hInstance, nullptr);
  if (hwnd == nullptr) {
    ShowErrorBox(nullptr);
    return 0;
  }
  AppendSystemMenu(hwnd);
  w.hwnd = hwnd;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w));

  HDC pattern = GetDC(hwnd);
  w.dcMutex = CreateMutexA(nullptr, FALSE, nullptr);
  bool pages;
  {
    PageLock lock(w);
    pages = CreatePages(w, pattern);
  }
  ReleaseDC(hwnd, pattern);
  if (!pages) {
    RefusePages(hwnd, w);
    return 0;
  }

  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetEvent(w.readyEvent);

  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<DWORD>(msg.wParam);
}

// The record is found through the window's slot, not through a lookup of the
// current window: the window thread keeps the record alive itself, and at
// process exit it must still paint rather than stop.
LRESULT WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowData* data = VEK__GetWindowDataPtr(hwnd);
  if (data != nullptr && message - WM_MOUSEFIRST <= WM_MOUSELAST - WM_MOUSEFIRST) {
    RecordMouse(*data, message, lparam);
  }
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT code = DefWindowProcA(hwnd, message, wparam, lparam);
      if (code == HTCLIENT || data == nullptr || !data->title.empty()) return code;
      return HTCAPTION;  // a window without caption is dragged by its frame
    }
    case WM_CHAR:
      cls_OnChar(hwnd, static_cast<char>(wparam & 0xFF),
                 static_cast<std::int16_t>(lparam & 0xFFFF));
      return 0;
    case WM_KEYDOWN:
      if (data != nullptr) OnKeyDown(hwnd, *data, wparam, lparam);
      return 0;
    case WM_SYSCOMMAND: {
      const int id = static_cast<int>(wparam & 0xFFFF);
      if (id < 1 || id > 4) return DefWindowProcA(hwnd, message, wparam, lparam);
      if (data != nullptr) VEK__SystemCommand(*data, id);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      return 1;
    case WM_PAINT:
      if (data == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
      Paint(hwnd, *data);
      return 0;
    case WM_CLOSE:
      // The platform's exit leaves this thread's windows standing, shows
      // every window's last picture and stops the other window threads
      // before anything is torn down: whatever the program's threads are
      // doing, none of them meets a released window.
      if (data != nullptr && data->closeFlag) std::exit(0);
      return 1;
    case WM_DESTROY:
      if (data != nullptr) Destroy(hwnd, *data);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace vek
