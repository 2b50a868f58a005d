// Threads, events, the re-entrant mutex, waiting and sleeping.
// Events and threads share one process-wide wait lock and condition: they
// change state rarely (a key, a window's readiness, a thread's end), and one
// condition makes "the first of a thread's end and an event" a plain loop.
// The mutex is the hot path (every drawing call) and has a lock of its own.
// Depends on platform/kernel and the standard library.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/no_destructor.h"
#include "platform/kernel/objects.h"

namespace platform {
namespace {

constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD STILL_ACTIVE = 259;

struct WaitState {
  std::mutex lock;
  std::condition_variable changed;
};
WaitState& Waits() {
  static NoDestructor<WaitState> state;
  return *state;
}

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(DWORD ms) {
  return Clock::now() + std::chrono::milliseconds(ms);
}

// Under the wait lock: whether the object is signalled, consuming an
// auto-reset event's signal when it is.
bool TakeIfSignalled(KernelObject* object) {
  if (object->kind == KernelKind::Thread) return static_cast<ThreadObject*>(object)->done;
  auto* event = static_cast<EventObject*>(object);
  if (!event->signalled) return false;
  if (!event->manual_reset) event->signalled = false;
  return true;
}

// The lock is held by another thread: waits up to `ms` for it.
[[gnu::noinline]] DWORD WaitForHeldMutex(MutexObject* mutex, DWORD ms, DWORD me) {
  bool taken = false;
  if (ms == INFINITE) {
    mutex->lock.lock();
    taken = true;
  } else if (ms != 0) {
    // Against the system clock on purpose: the steady-clock wait uses a call
    // that ThreadSanitizer does not see, so it would report the pages as
    // unguarded. A clock step can only lengthen or shorten one bounded wait.
    taken = mutex->lock.try_lock_until(std::chrono::system_clock::now() +
                                       std::chrono::milliseconds(ms));
  }
  if (!taken) return WAIT_TIMEOUT;
  mutex->owner.store(me, std::memory_order_relaxed);
  mutex->depth = 1;
  return WAIT_OBJECT_0;
}

// A free lock is the usual case, and a plain try is its cheapest test; it
// is kept small enough to sit inline in the wait.
DWORD WaitForMutex(MutexObject* mutex, DWORD ms) {
  const DWORD me = GetCurrentThreadId();
  if (mutex->owner.load(std::memory_order_relaxed) == me) {
    ++mutex->depth;
    return WAIT_OBJECT_0;
  }
  if (!mutex->lock.try_lock()) [[unlikely]] {
    return WaitForHeldMutex(mutex, ms, me);
  }
  mutex->owner.store(me, std::memory_order_relaxed);
  mutex->depth = 1;
  return WAIT_OBJECT_0;
}

bool Waitable(HANDLE object) {
  return object != nullptr &&
         (object->kind == KernelKind::Thread || object->kind == KernelKind::Event);
}

// Plain data, so that it can be read while the thread's other thread-local
// objects are being destroyed.
thread_local bool routine_running = false;

struct ThreadEnd {
  ThreadObject* thread = nullptr;
  DWORD code = 0;
  ~ThreadEnd() {
    if (thread == nullptr) return;
    WaitState& w = Waits();
    {
      std::lock_guard<std::mutex> hold(w.lock);
      thread->exit_code = code;
      thread->done = true;
    }
    w.changed.notify_all();
    ReleaseObject(thread);
  }
};

}  // namespace

void RetainObject(KernelObject* object) {
  object->refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseObject(KernelObject* object) {
  if (object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::unique_ptr<KernelObject> last(object);
  }
}

// Asked for on every take and release of a lock: the thread-local starts
// at zero (no initialisation guard on each read) and is numbered on first use.
DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> next{1};
  static thread_local DWORD id = 0;
  if (id == 0) [[unlikely]]
    id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---- Waiting ----------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  if (object != nullptr && object->kind == KernelKind::Mutex) {
    return WaitForMutex(static_cast<MutexObject*>(object), milliseconds);
  }
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all,
                             DWORD milliseconds) {
  if (count == 0 || objects == nullptr || wait_all) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!Waitable(objects[i])) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  WaitState& w = Waits();
  std::unique_lock<std::mutex> hold(w.lock);
  const auto deadline = DeadlineAfter(milliseconds == INFINITE ? 0 : milliseconds);
  for (;;) {
    for (DWORD i = 0; i < count; ++i) {
      if (TakeIfSignalled(objects[i])) return WAIT_OBJECT_0 + i;
    }
    if (milliseconds == INFINITE) {
      w.changed.wait(hold);
    } else if (w.changed.wait_until(hold, deadline) == std::cv_status::timeout) {
      for (DWORD i = 0; i < count; ++i) {
        if (TakeIfSignalled(objects[i])) return WAIT_OBJECT_0 + i;
      }
      return WAIT_TIMEOUT;
    }
  }
}

// ---- Events -------------------------------------------------------------------

HANDLE CreateEventA(void* security, BOOL manual_reset, BOOL initial_state, const char* name) {
  auto event = std::make_unique<EventObject>();
  event->manual_reset = manual_reset != FALSE;
  event->signalled = initial_state != FALSE;
  return event.release();
}

BOOL SetEvent(HANDLE event) {
  if (event == nullptr || event->kind != KernelKind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  WaitState& w = Waits();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    static_cast<EventObject*>(event)->signalled = true;
  }
  w.changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  if (event == nullptr || event->kind != KernelKind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(Waits().lock);
  static_cast<EventObject*>(event)->signalled = false;
  return TRUE;
}

// ---- Mutex ----------------------------------------------------------------------

HANDLE CreateMutexA(void* security, BOOL initial_owner, const char* name) {
  auto mutex = std::make_unique<MutexObject>();
  if (initial_owner) WaitForMutex(mutex.get(), INFINITE);
  return mutex.release();
}

BOOL ReleaseMutex(HANDLE object) {
  if (object == nullptr || object->kind != KernelKind::Mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* mutex = static_cast<MutexObject*>(object);
  if (mutex->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--mutex->depth == 0) {
    mutex->owner.store(0, std::memory_order_relaxed);
    mutex->lock.unlock();
  }
  return TRUE;
}

// ---- Threads ------------------------------------------------------------------

HANDLE CreateThread(void* security, std::size_t stack_size, ThreadRoutine routine, void* argument,
                    DWORD flags, DWORD* thread_id) {
  if (routine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto owned = std::make_unique<ThreadObject>();
  ThreadObject* thread = owned.get();
  RetainObject(thread);  // the running thread's own reference
  try {
    std::thread([thread, routine, argument] {
      // Made before anything else of the thread's own, so destroyed after
      // everything else: the thread counts as ended only once its other
      // thread-local state (its windows, say) is gone too.
      thread_local ThreadEnd end;
      end.thread = thread;
      routine_running = true;
      end.code = routine(argument);
      routine_running = false;
    }).detach();
  } catch (const std::system_error&) {
    thread->refs.fetch_sub(1, std::memory_order_relaxed);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = 0;
  return owned.release();
}

bool ThreadRoutineRunning() {
  return routine_running;
}

BOOL GetExitCodeThread(HANDLE object, DWORD* code) {
  if (object == nullptr || object->kind != KernelKind::Thread || code == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(Waits().lock);
  auto* thread = static_cast<ThreadObject*>(object);
  *code = thread->done ? thread->exit_code : STILL_ACTIVE;
  return TRUE;
}

}  // namespace platform

// Programs close their files too, so CloseHandle is global (winvek_kernel.h).
int CloseHandle(HANDLE object) {
  if (object == nullptr) {
    platform::SetLastError(platform::ERROR_INVALID_HANDLE);
    return platform::FALSE;
  }
  platform::ReleaseObject(object);
  return platform::TRUE;
}
