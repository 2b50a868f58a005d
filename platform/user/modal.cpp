// The modal wait of modal.h. A wake is a message of
// its own kind (WM_NULL without a window, marked), so that a thread blocked
// in GetMessageA returns from it; marks left over when a wait ends are
// taken out of the queue again. Depends on the window-services core.
#include "platform/user/modal.h"

#include <algorithm>

#include "platform/user/core.h"

namespace platform {
namespace {

constexpr WPARAM kWakeMark = 0x4D6F64;  // tells our wakes from other WM_NULLs

bool IsWake(const MSG& m) {
  return m.hwnd == nullptr && m.message == WM_NULL && m.wParam == kWakeMark;
}

void DropWakes(ThreadQueue& q) {
  std::lock_guard<std::mutex> hold(q.lock);
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), IsWake), q.posted.end());
}

}  // namespace

void ModalWaker::wake() const {
  std::shared_ptr<ThreadQueue> q = queue_.lock();
  if (!q) return;
  std::lock_guard<std::mutex> hold(q->lock);
  if (q->dead) return;
  q->posted.push_back(MSG{nullptr, WM_NULL, kWakeMark, 0, 0, {0, 0}, -1});
  q->wake_locked();
}

ModalWaker CurrentModalWaker() {
  ModalWaker waker;
  waker.queue_ = CurrentQueueShared();
  return waker;
}

bool ModalWait(const std::function<bool()>& ready) {
  bool ended = true;
  while (!ready()) {
    MSG msg{};
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      ended = false;
      break;
    }
    if (got < 0 || IsWake(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DropWakes(CurrentQueue());
  return ended;
}

}  // namespace platform
