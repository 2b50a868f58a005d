// The window thread and the window procedure: creating a window with its
// four pages and drawing lock, the message loop, painting the visual page,
// close requests, releasing the pages, keys and the recording of mouse
// events; also the registry globals (the palette lives with the colour
// functions) and the record's constructor.
// Depends on winvek_internal.h and the platform layer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "graphics/winvek_internal.h"
#include "platform/kernel/no_destructor.h"

using namespace platform;

// ---- Registry -----------------------------------------------------------------
namespace {
NoDestructor<std::vector<HWND>> window_table;
}  // namespace
std::vector<HWND>& VEK__WindowTable = *window_table;
std::int32_t VEK__WindowCount = 0;
std::int32_t VEK__CurrentWindow = WINDOW_NONE;
HINSTANCE VEK__hInstance = nullptr;
// The palette VEK__Colors is defined with the colour functions (misc.cpp).

namespace {

struct PublishedWindows {
  std::mutex lock;
  std::vector<HWND> handles;
};
PublishedWindows& Published() {
  static NoDestructor<PublishedWindows> published;
  return *published;
}

constexpr const char* kClassName = "VEKLibrary";
constexpr DWORD kCaptionStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kCaptionlessStyle = WS_POPUP | WS_DLGFRAME;

struct SpecialKey {
  WPARAM vk;
  signed char code;
};
// Keys without a character: queued as 0 and the key's PC scan code.
constexpr SpecialKey kSpecialKeys[] = {
    {VK_CLEAR, 76},  {VK_PRIOR, 73}, {VK_NEXT, 81},  {VK_END, 79},  {VK_HOME, 71},
    {VK_LEFT, 75},   {VK_UP, 72},    {VK_RIGHT, 77}, {VK_DOWN, 80}, {VK_INSERT, 82},
    {VK_DELETE, 83}, {VK_F1, 59},    {VK_F2, 60},    {VK_F3, 61},   {VK_F4, 62},
    {VK_F5, 63},     {VK_F6, 64},    {VK_F7, 65},    {VK_F8, 66},   {VK_F9, 67},
};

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
void ReleasePage(WindowData* data, int i) {
  HDC page = data->pageDC[i];
  if (page == nullptr) return;
  DeleteObject(SelectObject(page, GetStockObject(WHITE_PEN)));
  DeleteObject(SelectObject(page, GetStockObject(WHITE_BRUSH)));
  if (data->oldPageBitmap[i] != nullptr) {
    DeleteObject(SelectObject(page, reinterpret_cast<HGDIOBJ>(data->oldPageBitmap[i])));
  }
  DeleteDC(page);
  data->pageDC[i] = nullptr;
  data->oldPageBitmap[i] = nullptr;
}

// Four pages of the client size. A window of no pixels keeps the device
// contexts' own bitmaps. False (with every page released again) when memory
// runs out: the window is then not made at all.
bool CreatePages(WindowData* data, HDC pattern) {
  const bool has_pixels = data->width > 0 && data->height > 0;
  for (int i = 0; i < 4; ++i) {
    data->pageDC[i] = CreateCompatibleDC(pattern);
    if (data->pageDC[i] == nullptr) break;
    HBITMAP bitmap = CreateCompatibleBitmap(pattern, data->width, data->height);
    if (bitmap == nullptr && has_pixels) {
      DeleteDC(data->pageDC[i]);
      data->pageDC[i] = nullptr;
      break;
    }
    data->oldPageBitmap[i] =
        reinterpret_cast<HBITMAP>(SelectObject(data->pageDC[i], reinterpret_cast<HGDIOBJ>(bitmap)));
  }
  if (data->pageDC[3] != nullptr) return true;
  for (int i = 0; i < 4; ++i) ReleasePage(data, i);
  return false;
}

void Paint(HWND hwnd, WindowData* data) {
  WaitForSingleObject(data->dcMutex, INFINITE);
  PAINTSTRUCT ps{};
  HDC screen = BeginPaint(hwnd, &ps);
  HDC page = data->pageDC[data->visualPage.load()];
  // The page may carry a viewport origin; the copy takes the page pixels
  // under the update rectangle all the same.
  POINT from{ps.rcPaint.left, ps.rcPaint.top};
  DPtoLP(page, &from, 1);
  BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, page, from.x, from.y, SRCCOPY);
  EndPaint(hwnd, &ps);
  ReleaseMutex(data->dcMutex);
}

void Destroy(WindowData* data) {
  VEK__LockPages(data);
  for (int i = 0; i < 4; ++i) ReleasePage(data, i);
  VEK__UnlockPages(data);
  CloseHandle(data->keyEvent);
  CloseHandle(data->readyEvent);
  data->keyEvent = nullptr;
  data->readyEvent = nullptr;
  // Messages still queued behind the destroy find no record and so never
  // reach the released pages or the closed events.
  SetWindowLongPtrA(data->hwnd, GWLP_USERDATA, 0);
  PostQuitMessage(0);
}

void OnKeyDown(HWND hwnd, WindowData* data, WPARAM vk, LPARAM lparam) {
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.vk != vk) continue;
    {
      std::lock_guard<std::mutex> hold(data->keyLock);
      data->keyQueue.push_back(0);
      data->keyQueue.push_back(key.code);
    }
    SetEvent(data->keyEvent);
    break;
  }
  DefWindowProcA(hwnd, WM_KEYDOWN, vk, lparam);
}

void RecordMouse(WindowData* data, UINT message, LPARAM lparam) {
  const unsigned kind = message - WM_MOUSEFIRST;
  const MousePoint point{static_cast<std::int16_t>(lparam & 0xFFFF),
                         static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
  MouseHandler handler;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    if (!data->mouseQueueAll[kind]) data->mouseQueue[kind].clear();
    data->mouseQueue[kind].push_back(point);
    data->mouseX = point.x;
    data->mouseY = point.y;
    handler = data->mouseHandler[kind];
  }
  // Called outside the lock, so that a handler may use the mouse functions.
  if (handler != nullptr) handler(point.x, point.y);
}

}  // namespace

WindowData::WindowData()
    : width(0),
      height(0),
      initLeft(0),
      initTop(0),
      arcX(0),
      arcY(0),
      arcXStart(0),
      arcYStart(0),
      arcXEnd(0),
      arcYEnd(0),
      fillStyle(0),
      fillColor(0),
      fillPattern{},
      lineStyle(0),
      linePattern(0),
      lineThickness(0),
      textFont(0),
      textDirection(0),
      textCharSize(0),
      textHorizJustify(0),
      textVertJustify(0),
      viewLeft(0),
      viewTop(0),
      viewRight(0),
      viewBottom(0),
      viewClip(0),
      hwnd(nullptr),
      pageDC{},
      oldPageBitmap{},
      visualPage(0),
      activePage(0),
      doubleBuffer(false),
      closeFlag(false),
      drawColor(0),
      bkColor(0),
      keyEvent(nullptr),
      readyEvent(nullptr),
      errorCode(0),
      aspectX(0),
      aspectY(0),
      userMultX(0),
      userDivX(0),
      userMultY(0),
      userDivY(0),
      textAlignMode(0),
      mouseX(0),
      mouseY(0),
      mouseQueueAll{},
      mouseHandler{},
      refreshing(false),
      dcMutex(nullptr) {}

void VEK__PublishWindow(int number, HWND hwnd) {
  PublishedWindows& p = Published();
  std::lock_guard<std::mutex> hold(p.lock);
  if (number < 0) return;
  if (static_cast<std::size_t>(number) >= p.handles.size()) p.handles.resize(number + 1);
  p.handles[number] = hwnd;
}

HWND VEK__WindowHandle(int number) {
  PublishedWindows& p = Published();
  std::lock_guard<std::mutex> hold(p.lock);
  if (number < 0 || static_cast<std::size_t>(number) >= p.handles.size()) return nullptr;
  return p.handles[number];
}

DWORD VEK__ThreadInitWindow(void* record) {
  auto* data = static_cast<WindowData*>(record);
  const int caption = data->title.empty() ? 0 : GetSystemMetrics(SM_CYCAPTION);
  const int frame_x = GetSystemMetrics(SM_CXDLGFRAME);
  const int frame_y = GetSystemMetrics(SM_CYDLGFRAME);
  HWND hwnd = CreateWindowExA(WS_EX_LEFT, kClassName, data->title.c_str(),
                              data->title.empty() ? kCaptionlessStyle : kCaptionStyle,
                              data->initLeft, data->initTop, data->width + 2 * frame_x,
                              data->height + caption + 2 * frame_y, nullptr, nullptr,
                              VEK__hInstance, nullptr);
  if (hwnd == nullptr) {
    showerrorbox(nullptr);
    return 0;
  }
  AppendSystemMenu(hwnd);
  data->hwnd = hwnd;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
  data->activePage = 0;
  data->visualPage = 0;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    for (int k = 0; k < VEK_MOUSE_KINDS; ++k) {
      data->mouseHandler[k] = nullptr;
      data->mouseQueueAll[k] = false;
    }
  }

  HDC pattern = GetDC(hwnd);
  data->dcMutex = CreateMutexA(nullptr, FALSE, nullptr);
  WaitForSingleObject(data->dcMutex, 5000);
  const bool pages = CreatePages(data, pattern);
  ReleaseMutex(data->dcMutex);
  ReleaseDC(hwnd, pattern);
  if (!pages) {
    // Deliberately more than the platform did (it did not look): without its
    // pages a window cannot work, so it is not made and the opener hears why.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
    CloseHandle(data->dcMutex);
    data->dcMutex = nullptr;
    char text[160];
    std::snprintf(text, sizeof text, "Not enough memory for the pages of a %d by %d window.",
                  data->width, data->height);
    showerrorbox(text);
    return 0;
  }

  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetEvent(data->readyEvent);

  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The loop has ended after the destroy message: the record is ours to free.
  CloseHandle(data->dcMutex);
  std::unique_ptr<WindowData> done(data);
  return static_cast<DWORD>(msg.wParam);
}

LRESULT WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowData* data = VEK__GetWindowDataPtr(hwnd);
  if (data != nullptr && message - WM_MOUSEFIRST <= WM_MOUSELAST - WM_MOUSEFIRST) {
    RecordMouse(data, message, lparam);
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
      if (data != nullptr) OnKeyDown(hwnd, data, wparam, lparam);
      return 0;
    case WM_SYSCOMMAND: {
      const int id = static_cast<int>(wparam & 0xFFFF);
      if (id < 1 || id > 4) return DefWindowProcA(hwnd, message, wparam, lparam);
      if (data != nullptr) VEK__SystemCommand(data, id);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      return 1;
    case WM_PAINT:
      if (data == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
      Paint(hwnd, data);
      return 0;
    case WM_CLOSE:
      if (data != nullptr && data->closeFlag) std::exit(0);
      return 1;
    case WM_DESTROY:
      if (data != nullptr) Destroy(data);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void cls_OnChar(HWND hwnd, char ch, int repeat) {
  WindowData* data = VEK__GetWindowDataPtr(hwnd);
  if (data == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(data->keyLock);
    data->keyQueue.push_back(static_cast<signed char>(ch));
  }
  SetEvent(data->keyEvent);
  DefWindowProcA(hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<LONG_PTR>(ch)),
                 static_cast<LPARAM>(repeat & 0xFFFF));
}
