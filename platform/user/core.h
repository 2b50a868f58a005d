// Private to the window-services core: the window object behind HWND, the
// per-thread message queue and the system menu. Depends on the user and
// backend headers and the standard library.
//
// Threads. A window belongs to the thread that created it; that thread runs
// its message loop and is the only one to call its window procedure and to
// touch its native window, except for screen reads (native_lock). Other
// threads post, send and invalidate through the owner's ThreadQueue, whose
// lock guards the queues and every window's update region.
// Lifetime. A window object lives until the thread that made it ends: every
// message for it sits in that thread's queue. Other threads that keep a
// handle beyond that (input injection, idle waits, screen reads, posting and
// sending) reach the window through FindWindow, which holds it for the call
// and answers null once it is gone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/backend.h"
#include "platform/user/user.h"

namespace platform {

struct ThreadQueue;

struct Menu {
  std::mutex lock;
  std::vector<MenuItem> items;
};

struct Cursor {
  int id;
};

}  // namespace platform

// Global because the public HWND points at it (platform::Window in the
// layer's code).
struct vek_window {
  // Fixed at creation.
  platform::WNDPROC proc = nullptr;
  platform::UINT class_style = 0;
  std::string title;
  platform::DWORD style = 0;
  int client_width = 0;
  int client_height = 0;
  platform::RECT outer{0, 0, 0, 0};
  int frame_x = 0, frame_y = 0, caption = 0;
  std::shared_ptr<platform::ThreadQueue> queue;

  std::atomic<platform::LONG_PTR> user_data{0};
  std::atomic<bool> alive{true};
  std::atomic<long> paints{0};
  platform::Menu menu;

  // Owner thread; other threads only under native_lock (screen reads).
  std::mutex native_lock;
  std::unique_ptr<platform::NativeWindow> native;

  // Guarded by queue->lock.
  bool visible = false;
  bool invalid = false;
  platform::RECT update{0, 0, 0, 0};

  // The paint in progress, and when the last one began (owner thread).
  std::chrono::steady_clock::time_point last_paint{};
  platform::HBITMAP paint_bitmap = nullptr;
  platform::HGDIOBJ paint_old = nullptr;
};

namespace platform {

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool done = false;  // guarded by the target queue's lock
};

struct ThreadQueue {
  const DWORD owner = GetCurrentThreadId();
  std::mutex lock;
  // Signalled on every change: posts, sends and their completion, idleness,
  // the end of the thread. Waited on by senders, idle watchers, and by the
  // owner itself when it has no window-system link.
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  bool dead = false;  // the owner thread has ended
  bool idle = false;  // the owner is blocked waiting for messages
  std::vector<Window*> windows;      // the owner's windows still alive
  std::vector<Window*> made;         // owner only: every window it made
  std::unique_ptr<ThreadLink> link;  // set and cleared by the owner under lock

  // Under lock: makes the owner look at its queue again.
  void wake_locked() {
    if (link) link->wake();
    changed.notify_all();
  }
};

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueueShared();
// The calling thread's link to the window system, connecting on first use;
// null (with the last error set) when the backend refuses.
ThreadLink* CurrentLink();
// Marks a window dead and lets its native window go (owner thread).
void ReleaseWindow(Window* window);
// The window behind a handle, held for the caller; null when the handle
// names no window (any more).
std::shared_ptr<Window> FindWindow(HWND hwnd);
// Frees windows whose thread has ended (called by that thread, last).
void FreeWindows(const std::vector<Window*>& windows);
// Registers, once per process, the hook that stops window threads at exit.
void RegisterExitHook();

}  // namespace platform
