// Input: the window thread's side (characters and special keys into the key
// queue, mouse messages into the per-kind mouse queues and handlers) and the
// program's side (getch, kbhit, delay and the mouse functions). The two
// meet in the record's key and mouse queues, each under its own lock.
// Every read of input is noted for scripts that wait for the program
// (key_state.h). Depends on the hub and the platform's key-state table.
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>

#include "graphics/input_internal.h"
#include "platform/user/key_state.h"

using namespace platform;

namespace vek {
namespace {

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

void QueueKeys(WindowData& w, std::initializer_list<signed char> bytes) {
  {
    std::lock_guard<std::mutex> hold(w.keyLock);
    w.keyQueue.insert(w.keyQueue.end(), bytes);
    if (w.keyAwaited) {
      w.keyAwaited = false;
      NoteInputWaitEnds();
    }
  }
  SetEvent(w.keyEvent);
}

// Under the key lock: takes the next key, or notes the queue as awaited by
// a getch that is about to block and gives false.
bool TakeKeyOrAwait(WindowData& w, int* key) {
  if (w.keyQueue.empty()) {
    if (!w.keyAwaited) {
      w.keyAwaited = true;
      NoteInputWaitBegins();
    }
    return false;
  }
  *key = w.keyQueue.front();
  w.keyQueue.pop_front();
  NoteInputRead();
  return true;
}

// A getch that stops waiting without a key (its window closed).
void StopAwaiting(WindowData& w) {
  std::lock_guard<std::mutex> hold(w.keyLock);
  if (!w.keyAwaited) return;
  w.keyAwaited = false;
  NoteInputWaitEnds();
}

// Mouse handlers running on this thread: a handler runs on its window's
// thread, and a wait there must go on handling that thread's messages.
thread_local int handlersRunning = 0;

// How long a wait inside a handler sleeps between looks at its messages.
constexpr DWORD kHandlerPollMs = 2;

// Inside a handler: handles the messages waiting for this thread. False once
// the thread has been told to quit (the quit is kept for its own loop).
bool HandlePendingMessages() {
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

}  // namespace

// ---- The window thread's side ------------------------------------------------

void cls_OnChar(HWND hwnd, char ch, int repeat) {
  WindowData* data = VEK__GetWindowDataPtr(hwnd);
  if (data == nullptr) return;
  QueueKeys(*data, {static_cast<signed char>(ch)});
  DefWindowProcA(hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<LONG_PTR>(ch)),
                 static_cast<LPARAM>(repeat & 0xFFFF));
}

void OnKeyDown(HWND hwnd, WindowData& w, WPARAM vk, LPARAM lparam) {
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.vk != vk) continue;
    QueueKeys(w, {0, key.code});
    break;
  }
  DefWindowProcA(hwnd, WM_KEYDOWN, vk, lparam);
}

// The buttons held once a mouse message has happened: bit 0 left, 1 right,
// 2 middle, as the mouse service reports them.
std::uint8_t ButtonsAfter(std::uint8_t held, UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return held | 1;
    case WM_LBUTTONUP:
      return held & ~1u;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return held | 2;
    case WM_RBUTTONUP:
      return held & ~2u;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return held | 4;
    case WM_MBUTTONUP:
      return held & ~4u;
    default:
      return held;
  }
}

void RecordMouse(WindowData& w, UINT message, LPARAM lparam) {
  const unsigned kind = message - WM_MOUSEFIRST;
  const MousePoint point{static_cast<std::int16_t>(lparam & 0xFFFF),
                         static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
  MouseHandler handler;
  {
    std::lock_guard<std::mutex> hold(w.mouseLock);
    if (!w.mouseQueueAll[kind]) w.mouseQueue[kind].clear();
    w.mouseQueue[kind].push_back(point);
    w.mouseX = point.x;
    w.mouseY = point.y;
    w.mouseButtons = ButtonsAfter(w.mouseButtons, message);
    handler = w.mouseHandler[kind];
  }
  // Called outside the lock, so that a handler may use the mouse functions.
  if (handler != nullptr) {
    ++handlersRunning;
    handler(point.x, point.y);
    --handlersRunning;
  }
}

}  // namespace vek

using namespace vek;

// ---- Keyboard and delay ---------------------------------------------------------

namespace {

// getch inside a mouse handler: the window thread keeps handling its
// messages (its own keys arrive that way) while it waits for a key. 0 when
// the window closes or the thread is told to quit first.
int GetchInHandler(WindowData* w) {
  for (;;) {
    int key = 0;
    {
      std::lock_guard<std::mutex> hold(w->keyLock);
      if (TakeKeyOrAwait(*w, &key)) return key;
    }
    if (w->closed || !HandlePendingMessages()) {
      StopAwaiting(*w);
      return 0;
    }
    WaitForSingleObject(w->keyEvent, kHandlerPollMs);
  }
}

}  // namespace

// The wait ends on a key or on the window's close; a signal left over from
// keys read earlier only makes the loop look at the empty queue once more.
// When the window closes meanwhile, getch goes on as if called after the
// close: on the current window then, if there is one.
int getch() {
  WindowData* w = VEK__GetWindowDataPtr();
  if (handlersRunning > 0) return GetchInHandler(w);
  for (;;) {
    int key = 0;
    {
      std::lock_guard<std::mutex> hold(w->keyLock);
      if (TakeKeyOrAwait(*w, &key)) return key;
    }
    if (w->closed) {
      StopAwaiting(*w);
      UnregisterClosed(*w);
      w = VEK__GetWindowDataPtr();
      continue;
    }
    WaitForSingleObject(w->keyEvent, INFINITE);
  }
}

int kbhit() {
  if (handlersRunning > 0) HandlePendingMessages();
  WindowData* data = VEK__GetWindowDataPtr();
  int waiting;
  {
    std::lock_guard<std::mutex> hold(data->keyLock);
    waiting = data->keyQueue.empty() ? 0 : 1;
  }
  platform::NoteInputRead();
  return waiting;
}

// A negative time is no delay. Inside a mouse handler the window goes on
// handling its messages meanwhile.
void delay(int milliseconds) {
  if (milliseconds <= 0) return;
  if (handlersRunning == 0) {
    Sleep(static_cast<DWORD>(milliseconds));
    return;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!HandlePendingMessages()) {
      // Told to quit: the rest of the delay without the window.
      const auto left = end - std::chrono::steady_clock::now();
      if (left > left.zero())
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    Sleep(static_cast<DWORD>(std::min<long long>(left.count(), kHandlerPollMs)));
  }
}

// ---- Mouse -------------------------------------------------------------------------------

namespace {

// Index of a mouse message number in the record's per-kind arrays, or -1.
int KindIndex(int kind) {
  const unsigned index = static_cast<unsigned>(kind) - platform::WM_MOUSEFIRST;
  return index < static_cast<unsigned>(kMouseKinds) ? static_cast<int>(index) : -1;
}

}  // namespace

bool ismouseclick(int kind) {
  WindowData* data = VEK__GetWindowDataPtr();
  const int k = KindIndex(kind);
  if (k < 0) return false;
  bool any;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    any = !data->mouseQueue[k].empty();
  }
  platform::NoteInputRead();
  return any;
}

void getmouseclick(int kind, int& x, int& y) {
  WindowData* data = VEK__GetWindowDataPtr();
  x = -1;
  y = -1;
  const int k = KindIndex(kind);
  if (k < 0) return;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    auto& queue = data->mouseQueue[k];
    if (!queue.empty()) {
      x = queue.front().x;
      y = queue.front().y;
      queue.pop_front();
    }
  }
  platform::NoteInputRead();
}

void clearmouseclick(int kind) {
  WindowData* data = VEK__GetWindowDataPtr();
  const int k = KindIndex(kind);
  if (k < 0) return;
  std::lock_guard<std::mutex> hold(data->mouseLock);
  data->mouseQueue[k].clear();
}

int mousex() {
  WindowData* data = VEK__GetWindowDataPtr();
  int x;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    x = data->mouseX;
  }
  platform::NoteInputRead();
  return x;
}

int mousey() {
  WindowData* data = VEK__GetWindowDataPtr();
  int y;
  {
    std::lock_guard<std::mutex> hold(data->mouseLock);
    y = data->mouseY;
  }
  platform::NoteInputRead();
  return y;
}

void registermousehandler(int kind, void (*handler)(int x, int y)) {
  WindowData* data = VEK__GetWindowDataPtr();
  const int k = KindIndex(kind);
  if (k < 0) return;
  std::lock_guard<std::mutex> hold(data->mouseLock);
  data->mouseHandler[k] = handler;
}

void setmousequeuestatus(int kind, bool status) {
  WindowData* data = VEK__GetWindowDataPtr();
  const int k = KindIndex(kind);
  if (k < 0) return;
  std::lock_guard<std::mutex> hold(data->mouseLock);
  data->mouseQueueAll[k] = status;
  // Keeping only the newest holds from now on, for what is queued already too.
  auto& queue = data->mouseQueue[k];
  while (!status && queue.size() > 1) queue.pop_front();
}
