// Per-thread message queues and the message loop: post, send and wait,
// quit, get/peek, translate, dispatch; invalidation, the WM_PAINT that is
// made when a queue runs empty, paint device contexts; default handling; the
// services for backends and test drivers; stopping window threads at exit.
// Depends on the core (core.h), the gdi surface core and the kernel.
//
// Sections: 1 thread state  2 the loop  3 posting and sending
//           4 painting  5 default handling  6 inspection  7 process exit
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"
#include "platform/user/core.h"
#include "platform/user/inspect.h"
#include "platform/user/key_state.h"

namespace platform {
namespace {

// ===== 1. Thread state ===========================================================

struct Exit {
  std::mutex lock;
  std::condition_variable parked_changed;
  std::set<std::shared_ptr<ThreadQueue>> queues;  // threads with a window-system link
  std::atomic<bool> exiting{false};
  DWORD exiting_thread = 0;
  int parked = 0;
};
Exit& ExitState() {
  static NoDestructor<Exit> state;
  return *state;
}

// Ends a thread's windows when the thread ends, as the window system does:
// pending senders are released, native windows go, then the link, then the
// window objects. A thread whose routine ends the process with exit() leaves
// them all standing: the exit shows their last pictures, and the program's
// threads may still be using them until the process is gone.
struct ThreadState {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  ~ThreadState() {
    if (ThreadRoutineRunning()) return;
    std::vector<Window*> windows;
    std::unique_ptr<ThreadLink> link;
    {
      std::lock_guard<std::mutex> hold(queue->lock);
      queue->dead = true;
      for (auto& s : queue->sent) s->done = true;
      queue->sent.clear();
      windows = queue->windows;
      link = std::move(queue->link);
      queue->changed.notify_all();
    }
    for (Window* w : windows) ReleaseWindow(w);
    if (link) {
      Exit& e = ExitState();
      std::lock_guard<std::mutex> hold(e.lock);
      e.queues.erase(queue);
    }
    link.reset();
    FreeWindows(queue->made);
  }
};
thread_local ThreadState this_thread;

DWORD Now() {
  using namespace std::chrono;
  return static_cast<DWORD>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (hwnd != nullptr && m.hwnd != hwnd) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}
bool Empty(const RECT& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

[[noreturn]] void Park(std::unique_lock<std::mutex>& queue_hold) {
  queue_hold.unlock();
  Exit& e = ExitState();
  std::unique_lock<std::mutex> hold(e.lock);
  ++e.parked;
  e.parked_changed.notify_all();
  for (;;) e.parked_changed.wait(hold);
}

// Under the queue lock, on the owner thread: paints every window of the
// queue that is due, at once (the process is ending: its last pictures).
void PaintAllDue(ThreadQueue& q, std::unique_lock<std::mutex>& hold) {
  std::vector<Window*> due;
  for (Window* w : q.windows) {
    if (w->invalid && w->visible) due.push_back(w);
  }
  hold.unlock();
  for (Window* w : due) {
    if (w->alive) w->proc(w, WM_PAINT, 0, 0);
  }
  hold.lock();
}

bool ShouldPark(ThreadQueue& q) {
  Exit& e = ExitState();
  if (!q.link || !e.exiting.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> hold(e.lock);
  return e.exiting && e.exiting_thread != GetCurrentThreadId();
}

LRESULT HandleSent(ThreadQueue& q, std::unique_lock<std::mutex>& hold) {
  std::shared_ptr<SentMessage> s = q.sent.front();
  q.sent.pop_front();
  hold.unlock();
  LRESULT result = 0;
  if (s->hwnd != nullptr && s->hwnd->alive) {
    result = s->hwnd->proc(s->hwnd, s->message, s->wparam, s->lparam);
  }
  hold.lock();
  s->result = result;
  s->done = true;
  q.changed.notify_all();
  return result;
}

// A window paints at most this often: a program that draws and refreshes
// in a tight loop gets a paint every few milliseconds (250 a second, more
// than any screen shows), not one per refresh. Each paint holds the drawing
// lock while it copies, so pacing them leaves the drawing thread the lock
// for longer stretches.
constexpr auto kPaintInterval = std::chrono::milliseconds(4);

// Under the queue lock: the next message for the caller, if any, in the
// platform's order: sent ones (handled here), posted, quit, paint. With
// none, `wait_ms` is how long until a held-back paint is due (-1: none).
enum class Next { Message, Quit, None };
Next TakeNext(ThreadQueue& q, std::unique_lock<std::mutex>& hold, MSG* msg, HWND hwnd, UINT first,
              UINT last, bool remove, int* wait_ms = nullptr) {
  while (!q.sent.empty()) HandleSent(q, hold);
  auto it = std::find_if(q.posted.begin(), q.posted.end(),
                         [&](const MSG& m) { return Matches(m, hwnd, first, last); });
  if (it != q.posted.end()) {
    *msg = *it;
    if (remove) q.posted.erase(it);
    return Next::Message;
  }
  if (q.quit) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, Now(), {0, 0}, -1};
    if (remove) q.quit = false;
    return Next::Quit;
  }
  if (wait_ms != nullptr) *wait_ms = -1;
  const auto now = std::chrono::steady_clock::now();
  for (Window* w : q.windows) {
    if (!w->invalid || !w->visible ||
        !Matches(MSG{w, WM_PAINT, 0, 0, 0, {0, 0}, -1}, hwnd, first, last)) {
      continue;
    }
    const auto due = w->last_paint + kPaintInterval;
    if (now >= due) {
      *msg = MSG{w, WM_PAINT, 0, 0, Now(), {0, 0}, -1};
      return Next::Message;
    }
    if (wait_ms != nullptr) {
      const int ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
      *wait_ms = *wait_ms < 0 ? ms : std::min(*wait_ms, ms);
    }
  }
  return Next::None;
}

void BlockForMore(ThreadQueue& q, std::unique_lock<std::mutex>& hold, int timeout_ms) {
  q.idle = true;
  q.changed.notify_all();
  if (q.link) {
    ThreadLink* link = q.link.get();
    hold.unlock();
    link->pump(timeout_ms);
    hold.lock();
  } else if (timeout_ms < 0) {
    q.changed.wait(hold);
  } else {
    q.changed.wait_for(hold, std::chrono::milliseconds(timeout_ms));
  }
  q.idle = false;
}

void Enqueue(ThreadQueue& q, const MSG& msg, bool front) {
  if (front) {
    q.posted.push_front(msg);
  } else {
    q.posted.push_back(msg);
  }
  q.wake_locked();
}

}  // namespace

ThreadQueue& CurrentQueue() {
  return *this_thread.queue;
}
std::shared_ptr<ThreadQueue> CurrentQueueShared() {
  return this_thread.queue;
}

ThreadLink* CurrentLink() {
  ThreadQueue& q = CurrentQueue();
  if (q.link) return q.link.get();
  std::unique_ptr<ThreadLink> link = ActiveBackend().connect();
  if (!link) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NO_DISPLAY);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(q.lock);
    q.link = std::move(link);
  }
  Exit& e = ExitState();
  std::lock_guard<std::mutex> hold(e.lock);
  e.queues.insert(this_thread.queue);
  return q.link.get();
}

// ===== 2. The loop ===================================================================

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (msg == nullptr) return -1;
  ThreadQueue& q = CurrentQueue();
  std::unique_lock<std::mutex> hold(q.lock);
  for (;;) {
    if (ShouldPark(q)) {
      PaintAllDue(q, hold);
      Park(hold);
    }
    int wait_ms = -1;
    switch (TakeNext(q, hold, msg, hwnd, first, last, true, &wait_ms)) {
      case Next::Message:
        return TRUE;
      case Next::Quit:
        return FALSE;
      case Next::None:
        BlockForMore(q, hold, wait_ms);
    }
  }
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (msg == nullptr) return FALSE;
  ThreadQueue& q = CurrentQueue();
  std::unique_lock<std::mutex> hold(q.lock);
  if (ShouldPark(q)) {
    PaintAllDue(q, hold);
    Park(hold);
  }
  Next next = TakeNext(q, hold, msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
  if (next == Next::None && q.link) {
    // Let the window system hand over what it has, without waiting.
    BlockForMore(q, hold, 0);
    next = TakeNext(q, hold, msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
  }
  return next == Next::None ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->character < 0) return FALSE;
  UINT made;
  if (msg->message == WM_KEYDOWN) {
    made = WM_CHAR;
  } else if (msg->message == WM_SYSKEYDOWN) {
    made = WM_SYSCHAR;
  } else {
    return FALSE;
  }
  // The character comes next, before anything queued after the key.
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  Enqueue(q,
          MSG{msg->hwnd, made, static_cast<WPARAM>(msg->character & 0xFF), msg->lParam, msg->time,
              msg->pt, -1},
          true);
  return TRUE;
}

// The table of keys held changes here, as the window's thread takes each
// input message in turn, not when the message is queued: a reader never sees
// a button held before the window has recorded where it went down, nor a
// Shift released before the characters typed with it are in the key queue.
LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  NoteInputState(*msg);
  if (msg->hwnd == nullptr || !msg->hwnd->alive) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ===== 3. Posting and sending ===========================================================

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (hwnd != nullptr && (keep == nullptr || !hwnd->alive)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ThreadQueue& q = hwnd ? *hwnd->queue : CurrentQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.dead) return FALSE;
  Enqueue(q, MSG{hwnd, message, wparam, lparam, Now(), {0, 0}, -1}, false);
  return TRUE;
}

void PostInputMessage(const MSG& msg) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  Enqueue(q, msg, false);
}

BOOL PostInputMessageTo(const MSG& msg) {
  std::shared_ptr<Window> keep = FindWindow(msg.hwnd);
  if (keep == nullptr || !keep->alive) return FALSE;
  ThreadQueue& q = *msg.hwnd->queue;
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.dead) return FALSE;
  MSG copy = msg;
  if (copy.time == 0) copy.time = Now();
  Enqueue(q, copy, false);
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (keep == nullptr || !hwnd->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (hwnd->queue.get() == &CurrentQueue()) return hwnd->proc(hwnd, message, wparam, lparam);
  std::shared_ptr<ThreadQueue> target = hwnd->queue;
  auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wparam, lparam});
  std::unique_lock<std::mutex> hold(target->lock);
  if (target->dead) return 0;
  target->sent.push_back(sent);
  target->wake_locked();
  target->changed.wait(hold, [&] { return sent->done; });
  return sent->result;
}

void PostQuitMessage(int code) {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  q.quit = true;
  q.quit_code = code;
}

// ===== 4. Painting ======================================================================

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd == nullptr || !hwnd->alive) return FALSE;
  const RECT client{0, 0, hwnd->client_width, hwnd->client_height};
  const RECT r = rect ? Intersect(*rect, client) : client;
  if (Empty(r)) return TRUE;
  ThreadQueue& q = *hwnd->queue;
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.dead) return FALSE;
  if (hwnd->invalid) {
    RECT& u = hwnd->update;
    u = RECT{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
             std::max(u.bottom, r.bottom)};
    return TRUE;
  }
  hwnd->update = r;
  hwnd->invalid = true;
  // Only the step from valid to invalid wakes the owner: a burst of
  // invalidations costs one wake and one paint.
  if (hwnd->visible) q.wake_locked();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (hwnd == nullptr || !hwnd->alive) return FALSE;
  ThreadQueue& q = *hwnd->queue;
  std::lock_guard<std::mutex> hold(q.lock);
  const RECT& u = hwnd->update;
  if (rect == nullptr || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
                          rect->bottom >= u.bottom)) {
    hwnd->invalid = false;
    q.changed.notify_all();
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (hwnd == nullptr || ps == nullptr || !hwnd->alive || !hwnd->native) return nullptr;
  RECT update{0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> hold(hwnd->queue->lock);
    if (hwnd->invalid) update = hwnd->update;
    hwnd->invalid = false;
  }
  PixelView screen = hwnd->native->begin_paint();
  hwnd->paints.fetch_add(1, std::memory_order_relaxed);
  hwnd->last_paint = std::chrono::steady_clock::now();
  HDC dc = CreateCompatibleDC(nullptr);
  hwnd->paint_bitmap = nullptr;
  hwnd->paint_old = nullptr;
  if (screen.pixels != nullptr && screen.width > 0 && screen.height > 0) {
    hwnd->paint_bitmap = CreateBitmapOver(screen.pixels, screen.width, screen.height,
                                          static_cast<int>(screen.stride));
    if (dc != nullptr && hwnd->paint_bitmap != nullptr) {
      hwnd->paint_old = SelectObject(dc, hwnd->paint_bitmap);
    }
  }
  ps->hdc = dc;
  ps->fErase = FALSE;
  ps->rcPaint = Intersect(update, RECT{0, 0, screen.width, screen.height});
  if (Empty(ps->rcPaint)) ps->rcPaint = RECT{0, 0, 0, 0};
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (hwnd == nullptr || ps == nullptr) return FALSE;
  if (hwnd->native) hwnd->native->end_paint(ps->rcPaint);
  if (ps->hdc != nullptr) {
    if (hwnd->paint_old != nullptr) SelectObject(ps->hdc, hwnd->paint_old);
    DeleteDC(ps->hdc);
  }
  if (hwnd->paint_bitmap != nullptr) DeleteObject(hwnd->paint_bitmap);
  hwnd->paint_bitmap = nullptr;
  hwnd->paint_old = nullptr;
  // Registered after the first paint, so that it runs at exit before the
  // destructors of whatever painting has brought to life.
  RegisterExitHook();
  return TRUE;
}

// ===== 5. Default handling ==================================================================

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == nullptr || !hwnd->alive) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCHITTEST: {
      constexpr LRESULT HTBORDER = 18;
      RECT outer;
      GetWindowRect(hwnd, &outer);
      const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
      if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) {
        return HTNOWHERE;
      }
      const int cl = outer.left + hwnd->frame_x, ct = outer.top + hwnd->frame_y + hwnd->caption;
      if (x >= cl && x < cl + hwnd->client_width && y >= ct && y < ct + hwnd->client_height) {
        return HTCLIENT;
      }
      if (hwnd->caption > 0 && y >= outer.top + hwnd->frame_y && y < ct) return HTCAPTION;
      return HTBORDER;
    }
    default:
      return 0;
  }
}

// ===== 6. Inspection ========================================================================

bool WaitWindowIdle(HWND hwnd, int timeout_ms) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (keep == nullptr || !hwnd->alive) return false;
  std::shared_ptr<ThreadQueue> q = hwnd->queue;
  std::unique_lock<std::mutex> hold(q->lock);
  auto settled = [&] {
    if (q->dead || !hwnd->alive) return true;
    if (!q->idle || !q->posted.empty() || !q->sent.empty() || q->quit) return false;
    return std::none_of(q->windows.begin(), q->windows.end(),
                        [](Window* w) { return w->invalid && w->visible; });
  };
  bool done =
      q->changed.wait_for(hold, std::chrono::milliseconds(std::max(0, timeout_ms)), settled);
  return done && !q->dead && hwnd->alive;
}

bool ReadWindowScreen(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  if (keep == nullptr) return false;
  std::lock_guard<std::mutex> hold(hwnd->native_lock);
  if (!hwnd->native) return false;
  return hwnd->native->snapshot(pixels, width, height);
}

long WindowPaintCount(HWND hwnd) {
  std::shared_ptr<Window> keep = FindWindow(hwnd);
  return keep == nullptr ? 0 : keep->paints.load(std::memory_order_relaxed);
}

// ===== 7. Process exit =========================================================================

namespace {
// Runs at exit, before the destructors of globals made after it was
// registered, and when an ending signal comes during a recording. Every
// window shows its visual page once more, whole (the last picture is never
// lost); then window threads still running are stopped in their message
// loops, so none of them meets a destroyed global. The exiting thread's own
// windows (exit() called on a window thread) are painted here. A thread that
// is busy elsewhere (in a handler that blocks) is waited for a short while only.
void ParkWindowThreads() {
  Exit& e = ExitState();
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard<std::mutex> hold(e.lock);
    if (e.exiting) return;
    e.exiting_thread = GetCurrentThreadId();
    e.exiting = true;
    queues.assign(e.queues.begin(), e.queues.end());
  }
  int expected = 0;
  std::vector<std::shared_ptr<Window>> own;
  for (auto& q : queues) {
    std::lock_guard<std::mutex> hold(q->lock);
    if (q->dead) continue;
    for (Window* w : q->windows) {
      w->update = RECT{0, 0, w->client_width, w->client_height};
      w->invalid = true;
      // By id: the exiting thread's own thread-local state may be gone already.
      if (q->owner == GetCurrentThreadId() && w->visible) own.push_back(FindWindow(w));
    }
    if (q->owner == GetCurrentThreadId()) continue;
    ++expected;
    q->wake_locked();
  }
  for (auto& w : own) {
    if (w != nullptr && w->alive) w->proc(w.get(), WM_PAINT, 0, 0);
  }
  std::unique_lock<std::mutex> hold(e.lock);
  e.parked_changed.wait_for(hold, std::chrono::seconds(1), [&] { return e.parked >= expected; });
}

// Ending signals while a recording is on: the handler only writes the
// signal's number to a pipe; a thread of ours does the rest.
int signal_pipe[2] = {-1, -1};
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnEndingSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// Shows the last pictures and stops the window threads as exit does, lets
// `finish` write what it must, then ends the process as the signal would.
void WatchEndingSignals(void (*finish)()) {
  unsigned char byte = 0;
  while (read(signal_pipe[0], &byte, 1) != 1) {
    if (errno != EINTR) return;
  }
  const int sig = byte;
  ParkWindowThreads();
  finish();
  std::fflush(nullptr);
  std::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
}
}  // namespace

void RegisterExitHook() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(ParkWindowThreads); });
}

void EndOnSignals(void (*finish)()) {
  static std::once_flag once;
  std::call_once(once, [finish] {
    if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;
    bool any = false;
    for (int sig : kEndingSignals) {
      // A program that handles or ignores the signal itself keeps it.
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction on {};
      on.sa_handler = OnEndingSignal;
      sigemptyset(&on.sa_mask);
      on.sa_flags = SA_RESTART;
      any = sigaction(sig, &on, nullptr) == 0 || any;
    }
    if (any) std::thread(WatchEndingSignals, finish).detach();
  });
}

void ParkIfExiting() {
  Exit& e = ExitState();
  if (!e.exiting.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> hold(e.lock);
  if (e.exiting_thread == GetCurrentThreadId()) return;
  ++e.parked;
  e.parked_changed.notify_all();
  for (;;) e.parked_changed.wait(hold);
}

}  // namespace platform
