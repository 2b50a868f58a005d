// The kernel objects behind HANDLE: threads, events, the drawing-lock mutex
// and movable memory blocks, with their shared reference count. Private to
// platform/kernel. Depends on platform/types.h and the standard library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/types.h"

namespace platform {

enum class KernelKind { Thread, Event, Mutex, Memory, File };

}  // namespace platform

// A handle holds one reference; a running thread holds another on its own
// object, so that closing the handle early leaves the thread running. The
// struct is global because it is what the public HANDLE points at
// (platform::KernelObject in the layer's code).
struct vek_kernel_object {
  explicit vek_kernel_object(platform::KernelKind k) : kind(k) {}
  virtual ~vek_kernel_object() = default;
  platform::KernelKind kind;
  std::atomic<int> refs{1};
};

namespace platform {

struct ThreadObject : KernelObject {
  ThreadObject() : KernelObject(KernelKind::Thread) {}
  bool done = false;  // guarded by the wait lock
  DWORD exit_code = 0;
};

struct EventObject : KernelObject {
  EventObject() : KernelObject(KernelKind::Event) {}
  bool manual_reset = false;
  bool signalled = false;  // guarded by the wait lock
};

// Re-entrant for its owner: `owner` is the id of the thread that holds
// `lock`, and only that thread ever stores its own id there, so a relaxed
// read is enough to tell "me" from "someone else".
struct MutexObject : KernelObject {
  MutexObject() : KernelObject(KernelKind::Mutex) {}
  std::timed_mutex lock;
  std::atomic<DWORD> owner{0};
  unsigned depth = 0;  // touched by the owner only
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

struct MemoryObject : KernelObject {
  MemoryObject() : KernelObject(KernelKind::Memory) {}
  std::unique_ptr<std::byte, FreeDeleter> data;
  std::size_t size = 0;
  unsigned locks = 0;
};

void RetainObject(KernelObject* object);
void ReleaseObject(KernelObject* object);

}  // namespace platform
