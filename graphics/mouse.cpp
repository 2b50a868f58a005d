// The mouse functions: read, clear and configure the current window's
// recorded mouse events (one queue per mouse message number), the last
// position, and the per-kind handlers. The window thread records into the
// same queues under WindowData::mouseLock.
// Depends on winvek_internal.h.
#include <mutex>

#include "graphics/winvek_internal.h"

namespace {

// Index of a mouse message number in the record's per-kind arrays, or -1.
int KindIndex(int kind) {
  const unsigned index = static_cast<unsigned>(kind) - platform::WM_MOUSEFIRST;
  return index < static_cast<unsigned>(VEK_MOUSE_KINDS) ? static_cast<int>(index) : -1;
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
