// Input: the window thread's side (characters and special keys into the key
// queue, mouse messages into the per-kind mouse queues and handlers) and the
// program's side (getch, kbhit, delay and the mouse functions). The two
// meet in the record's key and mouse queues, each under its own lock.
// Depends on the hub.
#include <initializer_list>
#include <mutex>

#include "graphics/input_internal.h"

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
  }
  SetEvent(w.keyEvent);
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
    handler = w.mouseHandler[kind];
  }
  // Called outside the lock, so that a handler may use the mouse functions.
  if (handler != nullptr) handler(point.x, point.y);
}

}  // namespace vek

using namespace vek;

// ---- Keyboard and delay ---------------------------------------------------------

// The wait ends on a key or on the window's close; a signal left over from
// keys read earlier only makes the loop look at the empty queue once more.
// When the window closes meanwhile, getch goes on as if called after the
// close: on the current window then, if there is one.
int getch() {
  WindowData* w = VEK__GetWindowDataPtr();
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(w->keyLock);
      if (!w->keyQueue.empty()) {
        const signed char key = w->keyQueue.front();
        w->keyQueue.pop_front();
        return key;
      }
    }
    if (w->closed) {
      UnregisterClosed(*w);
      w = VEK__GetWindowDataPtr();
      continue;
    }
    WaitForSingleObject(w->keyEvent, INFINITE);
  }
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
  std::lock_guard<std::mutex> hold(data->mouseLock);
  return !data->mouseQueue[k].empty();
}

void getmouseclick(int kind, int& x, int& y) {
  WindowData* data = VEK__GetWindowDataPtr();
  x = -1;
  y = -1;
  const int k = KindIndex(kind);
  if (k < 0) return;
  std::lock_guard<std::mutex> hold(data->mouseLock);
  auto& queue = data->mouseQueue[k];
  if (queue.empty()) return;
  x = queue.front().x;
  y = queue.front().y;
  queue.pop_front();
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
  std::lock_guard<std::mutex> hold(data->mouseLock);
  return data->mouseX;
}

int mousey() {
  WindowData* data = VEK__GetWindowDataPtr();
  std::lock_guard<std::mutex> hold(data->mouseLock);
  return data->mouseY;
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
