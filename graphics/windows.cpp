// Opening and closing windows, the current window, the window class and the
// library's error box, and the start-up routine of a shared build.
// Depends on the hub (winvek_internal.h), the window thread's routine, the
// new-window reset of defaults.cpp (drawing_internal.h) and the platform.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "graphics/drawing_internal.h"
#include "graphics/winvek_internal.h"
#include "platform/user/inspect.h"

using namespace platform;

namespace vek {
namespace {

// A side longer than this cannot be addressed by the 16-bit coordinates of
// mouse messages, and no window system makes such a window.
constexpr int kMaxSide = 32767;
// Pixels of one page at most (a gibibyte): what the surfaces accept.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

WNDCLASSEXA WindowClass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = WndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = VEK__hInstance;
  wc.hIcon = nullptr;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "VEKLibrary";
  wc.hIconSm = nullptr;
  return wc;
}

// Deliberate mend: the platform let a negative or enormous size through to
// a failure deep in the window thread, or to a crash. Such a size is refused
// here with a message that names the reason.
bool SizeRefused(int width, int height) {
  char text[200];
  if (width < 0 || height < 0) {
    std::snprintf(text, sizeof text,
                  "Cannot open a window of %d by %d pixels: a size cannot be negative.", width,
                  height);
  } else if (width > kMaxSide || height > kMaxSide) {
    std::snprintf(text, sizeof text,
                  "Cannot open a window of %d by %d pixels: a side can have at most %d pixels.",
                  width, height, kMaxSide);
  } else if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    std::snprintf(text, sizeof text,
                  "Cannot open a window of %d by %d pixels: a window can have at most %" PRIu64
                  " pixels.",
                  width, height, kMaxPixels);
  } else {
    // Four pages and the screen's copy, four bytes a pixel.
    const std::uint64_t needed = std::uint64_t{5} * 4 * static_cast<std::uint64_t>(width) *
                                 static_cast<std::uint64_t>(height);
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory) || needed <= memory.ullAvailPhys) return false;
    std::snprintf(text, sizeof text,
                  "Cannot open a window of %d by %d pixels: its pages need %" PRIu64
                  " MiB and only %" PRIu64 " MiB of memory are free.",
                  width, height, needed >> 20, memory.ullAvailPhys >> 20);
  }
  ShowErrorBox(text);
  return true;
}

void CloseWindowNumber(int window) {
  // Out of the registry first: no lookup finds the window while it closes.
  std::shared_ptr<WindowData> record = UnregisterWindow(window);
  if (record != nullptr) SendMessageA(record->hwnd, WM_DESTROY, 0, 0);
}

}  // namespace

// ---- Opening and closing --------------------------------------------------------

int OpenWindow(int width, int height, const char* title, int left, int top, bool dbflag,
               bool closeflag) {
  if (SizeRefused(width, height)) return -1;
  const bool registered = OnFirstClassRegistration([] {
    VEK__hInstance = nullptr;
    WNDCLASSEXA wc = WindowClass();
    if (RegisterClassExA(&wc) != 0) return true;
    ShowErrorBox(nullptr);
    return false;
  });
  if (!registered) return -1;

  auto record = std::make_shared<WindowData>();
  record->keyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  record->readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  record->width = width;
  record->height = height;
  record->initLeft = left;
  record->initTop = top;
  record->title = title != nullptr ? title : "";
  // Stored before the thread starts rather than after the window is ready:
  // the window thread reads the close flag as soon as a close request comes.
  record->closeFlag = closeflag;
  record->doubleBuffer = dbflag;

  // The window thread gets a reference of its own, which it keeps until its
  // loop has ended.
  auto for_thread = std::make_unique<std::shared_ptr<WindowData>>(record);
  HANDLE thread = CreateThread(nullptr, 0, VEK__ThreadInitWindow, for_thread.get(), 0, nullptr);
  if (thread == nullptr) {
    ShowErrorBox(nullptr);
    return -1;
  }
  for_thread.release();  // NOLINT: the thread owns it now
  HANDLE ends[2] = {thread, record->readyEvent};
  const DWORD woke = WaitForMultipleObjects(2, ends, FALSE, INFINITE);
  CloseHandle(thread);
  // Otherwise the window thread has ended without a window and has said why.
  if (woke != WAIT_OBJECT_0 + 1) return -1;

  const int n = RegisterWindow(record);
  ResetNewWindow(*record);
  return n;
}

}  // namespace vek

using namespace vek;

int initwindow(int width, int height, const char* title, int left, int top, bool dbflag,
               bool closeflag) {
  ParkIfExiting();
  return OpenWindow(width, height, title, left, top, dbflag, closeflag);
}

void closegraph(int window) {
  ParkIfExiting();
  if (window == WINDOW_CURRENT) window = CurrentWindowNumber();
  if (window == WINDOW_ALL) {
    const int count = WindowCount();
    for (int i = 0; i < count; ++i) CloseWindowNumber(i);
    return;
  }
  CloseWindowNumber(window);
}

int getcurrentwindow() {
  return CurrentWindowNumber();
}

void setcurrentwindow(int window) {
  SetCurrentWindow(window);
}

// ---- Error box ------------------------------------------------------------------------

void showerrorbox(const char* message) {
  ShowErrorBox(message);
}

// ---- Class registration, shared-library start-up ------------------------------------------

namespace vek {

bool registerWindowClass() {
  WNDCLASSEXA wc = WindowClass();
  if (RegisterClassExA(&wc) != 0) return true;
  ShowErrorBox(nullptr);
  return false;
}

BOOL unregisterWindowClass() {
  return UnregisterClassA("VEKLibrary", VEK__hInstance);
}

bool DllMain_KPL(HINSTANCE instance, unsigned long reason, void* reserved) {
  constexpr unsigned long kProcessAttach = 1, kProcessDetach = 0;
  return OnFirstClassRegistration([&] {
    if (reason == kProcessAttach) {
      VEK__hInstance = instance;
      return registerWindowClass();
    }
    if (reason == kProcessDetach) unregisterWindowClass();
    return true;
  });
}

}  // namespace vek
