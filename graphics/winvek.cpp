// Opening and closing windows, the current window, the window class and the
// library's error box, the start-up routine of a shared build, and the
// keyboard functions getch and kbhit, and delay.
// Depends on winvek_internal.h, drawing_internal.h (the new-window reset)
// and the platform layer.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "graphics/drawing_internal.h"
#include "graphics/winvek_internal.h"

using namespace platform;

namespace {

// Set by the first initwindow or DllMain_KPL: the class registration has
// been tried, whatever came of it.
bool called = false;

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
  showerrorbox(text);
  return true;
}

void CloseWindowNumber(int window) {
  if (window < 0 || window >= VEK__WindowCount) return;
  HWND h = VEK__WindowTable[window];
  if (h == nullptr) return;
  SendMessageA(h, WM_DESTROY, 0, 0);
  VEK__WindowTable[window] = nullptr;
  VEK__PublishWindow(window, nullptr);
  if (window == VEK__CurrentWindow) VEK__CurrentWindow = WINDOW_NONE;
}

void DiscardRecord(std::unique_ptr<WindowData> data) {
  CloseHandle(data->keyEvent);
  CloseHandle(data->readyEvent);
}

}  // namespace

// ---- Opening and closing --------------------------------------------------------

int initwindow(int width, int height, const char* title, int left, int top, bool dbflag,
               bool closeflag) {
  if (SizeRefused(width, height)) return -1;
  if (!called) {
    called = true;
    VEK__hInstance = nullptr;
    WNDCLASSEXA wc = WindowClass();
    if (RegisterClassExA(&wc) == 0) {
      showerrorbox(nullptr);
      return -1;
    }
  }

  auto data = std::make_unique<WindowData>();
  data->keyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  data->readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  data->width = width;
  data->height = height;
  data->initLeft = left;
  data->initTop = top;
  data->title = title != nullptr ? title : "";
  // Stored before the thread starts rather than after the window is ready:
  // the window thread reads the close flag as soon as a close request comes.
  data->closeFlag = closeflag;
  data->doubleBuffer = dbflag;

  HANDLE thread = CreateThread(nullptr, 0, VEK__ThreadInitWindow, data.get(), 0, nullptr);
  if (thread == nullptr) {
    showerrorbox(nullptr);
    DiscardRecord(std::move(data));
    return -1;
  }
  HANDLE ends[2] = {thread, data->readyEvent};
  const DWORD woke = WaitForMultipleObjects(2, ends, FALSE, INFINITE);
  CloseHandle(thread);
  if (woke != WAIT_OBJECT_0 + 1) {
    // The window thread has ended without a window and has said why.
    DiscardRecord(std::move(data));
    return -1;
  }

  WindowData* record = data.release();  // the window thread owns it from here
  const int n = VEK__WindowCount;
  ++VEK__WindowCount;
  VEK__WindowTable.push_back(record->hwnd);
  VEK__PublishWindow(n, record->hwnd);
  VEK__CurrentWindow = n;
  VEK__ResetNewWindow();
  return n;
}

void closegraph(int window) {
  if (window == WINDOW_CURRENT) window = VEK__CurrentWindow;
  if (window == WINDOW_ALL) {
    for (int i = 0; i < VEK__WindowCount; ++i) CloseWindowNumber(i);
    return;
  }
  CloseWindowNumber(window);
}

int getcurrentwindow() {
  return VEK__CurrentWindow;
}

void setcurrentwindow(int window) {
  if (window >= 0 && window < VEK__WindowCount && VEK__WindowTable[window] != nullptr) {
    VEK__CurrentWindow = window;
  }
}

// ---- Error box, class, shared-library start-up -------------------------------------

void showerrorbox(const char* message) {
  if (message != nullptr) {
    MessageBoxA(nullptr, message, "Error", MB_ICONERROR);
    return;
  }
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<char*>(&text), 0, nullptr);
  MessageBoxA(nullptr, text != nullptr ? text : "", "Error", MB_ICONERROR);
  LocalFree(text);
}

bool registerWindowClass() {
  WNDCLASSEXA wc = WindowClass();
  if (RegisterClassExA(&wc) != 0) return true;
  showerrorbox(nullptr);
  return false;
}

BOOL unregisterWindowClass() {
  return UnregisterClassA("VEKLibrary", VEK__hInstance);
}

bool DllMain_KPL(HINSTANCE instance, unsigned long reason, void* reserved) {
  constexpr unsigned long kProcessAttach = 1, kProcessDetach = 0;
  if (called) return true;
  called = true;
  if (reason == kProcessAttach) {
    VEK__hInstance = instance;
    return registerWindowClass();
  }
  if (reason == kProcessDetach) unregisterWindowClass();
  return true;
}

// ---- Keyboard and delay ------------------------------------------------------------------

int getch() {
  WindowData* data = VEK__GetWindowDataPtr();
  std::unique_lock<std::mutex> hold(data->keyLock);
  if (data->keyQueue.empty()) {
    do {
      hold.unlock();
      WaitForSingleObject(data->keyEvent, INFINITE);
      hold.lock();
    } while (data->keyQueue.empty());
  } else {
    // A signal left over from keys already queued must not end a later wait.
    ResetEvent(data->keyEvent);
  }
  const signed char key = data->keyQueue.front();
  data->keyQueue.pop_front();
  return key;
}

int kbhit() {
  WindowData* data = VEK__GetWindowDataPtr();
  std::lock_guard<std::mutex> hold(data->keyLock);
  return data->keyQueue.empty() ? 0 : 1;
}

// A negative time is no delay.
void delay(int milliseconds) {
  if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}
