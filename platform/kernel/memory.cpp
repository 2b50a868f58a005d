// Movable memory blocks: one contiguous block per handle, whose address
// GlobalLock gives and GlobalReAlloc may move. Depends on platform/kernel.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/objects.h"

namespace platform {
namespace {

MemoryObject* AsMemory(HGLOBAL block) {
  if (block == nullptr || block->kind != KernelKind::Memory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<MemoryObject*>(block);
}

// A zero-byte block still gets an address, so that a caller that locks it
// and writes nothing is not handed a null pointer.
std::size_t Storage(std::size_t bytes) {
  return bytes == 0 ? 1 : bytes;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  void* raw =
      (flags & GMEM_ZEROINIT) ? std::calloc(Storage(bytes), 1) : std::malloc(Storage(bytes));
  if (raw == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::make_unique<MemoryObject>();
  block->data.reset(static_cast<std::byte*>(raw));
  block->size = bytes;
  return block.release();
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, UINT flags) {
  MemoryObject* block = AsMemory(handle);
  if (block == nullptr) return nullptr;
  void* moved = std::realloc(block->data.get(), Storage(bytes));
  if (moved == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;  // the old block stays as it was
  }
  static_cast<void>(block->data.release());
  block->data.reset(static_cast<std::byte*>(moved));
  if ((flags & GMEM_ZEROINIT) && bytes > block->size) {
    std::memset(block->data.get() + block->size, 0, bytes - block->size);
  }
  block->size = bytes;
  return handle;
}

// From /proc/meminfo: MemAvailable counts reclaimable caches as free, which
// is what an allocation can really get.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (status == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0, total = 0, available = 0;
  std::string unit;
  while (meminfo >> key >> value >> unit) {
    if (key == "MemTotal:") total = value * 1024;
    if (key == "MemAvailable:") available = value * 1024;
  }
  if (total == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  status->ullTotalPhys = total;
  status->ullAvailPhys = available;
  status->dwMemoryLoad = static_cast<DWORD>(100 - available * 100 / total);
  return TRUE;
}

}  // namespace platform

// The block functions programs call too are global (winvek_kernel.h).

void* GlobalLock(HGLOBAL handle) {
  platform::MemoryObject* block = platform::AsMemory(handle);
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->data.get();
}

int GlobalUnlock(HGLOBAL handle) {
  platform::MemoryObject* block = platform::AsMemory(handle);
  if (block == nullptr) return platform::FALSE;
  if (block->locks > 0) --block->locks;
  if (block->locks == 0) {
    platform::SetLastError(platform::ERROR_SUCCESS);
    return platform::FALSE;
  }
  return platform::TRUE;
}

std::size_t GlobalSize(HGLOBAL handle) {
  platform::MemoryObject* block = platform::AsMemory(handle);
  return block == nullptr ? 0 : block->size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (handle == nullptr) return nullptr;
  if (platform::AsMemory(handle) == nullptr) return handle;
  platform::ReleaseObject(handle);
  return nullptr;
}
